// The main menu and the help screen as the game draws them with the content
// build's own fonts and logo, at 176 x 208 on the headless framework. The
// checksums were taken after looking at the pictures (set SKIMMER_SHOTS to a
// directory to write them again, as PPM files).
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "BitmapFont.h"
#include "GameEngine.h"
#include "MainMenuEntries.h"
#include "TempDirectory.h"
#include "TrackEditorView.h"
#include "framework/headless/HeadlessFramework.h"

namespace {

const char* const ContentDir = SKIMMER_CONTENT_DATA_DIR;

uint64_t frameHash(const Game::Surface* s) {
  uint64_t h = 1469598103934665603ull;
  for (int i = 0; i < s->width * s->height; i++) {
    const uint16_t p = s->pixels[i];
    h = (h ^ (p & 0xff)) * 1099511628211ull;
    h = (h ^ (p >> 8)) * 1099511628211ull;
  }
  return h;
}

void writePpm(const Game::Surface* s, const std::string& file) {
  std::ofstream out(file, std::ios::binary);
  out << "P6\n" << s->width << " " << s->height << "\n255\n";
  for (int i = 0; i < s->width * s->height; i++) {
    const uint16_t p = s->pixels[i];
    const char rgb[3] = {char((p >> 11) << 3), char(((p >> 5) & 63) << 2), char((p & 31) << 3)};
    out.write(rgb, 3);
  }
}

// The screens read only the fonts, the dots and the logo: a copy of those
// keeps the game's settings file out of the build's data directory.
class ContentScreens : public ::testing::Test {
protected:
  TempDirectory data;

  void SetUp() override {
    namespace fs = std::filesystem;
    fs::create_directories(data.path() + "/fonts");
    for (const char* name : {"fonts/default.png", "fonts/big.png", "reddot.png", "bluedot.png", "logo.png"})
      fs::copy_file(std::string(ContentDir) + "/" + name, data.path() + "/" + name);
  }

  void shot(const Game::Surface* s, const char* name) {
    if (const char* dir = getenv("SKIMMER_SHOTS")) writePpm(s, std::string(dir) + "/" + name + ".ppm");
  }
};

TEST_F(ContentScreens, MainMenuAndHelpMatchTheirGoldens) {
  HeadlessFramework host(data.path());
  host.start();
  host.runFrames(120, 16);  // the menu's glide and swoosh come to rest
  shot(host.screen, "content-mainmenu");
  EXPECT_EQ(frameHash(host.screen), 0x502af4c87b4593a3ull) << std::hex << frameHash(host.screen);

  for (int i = 0; i < MainMenuEntries::Help; i++) {
    host.pressAndReleaseKey(GameEngine::KeyDown);
    host.runFrames(1, 16);
  }
  host.pressAndReleaseKey(GameEngine::KeyReturn);
  host.runFrames(120, 16);
  shot(host.screen, "content-help");
  EXPECT_EQ(frameHash(host.screen), 0xa34d186f257c59ebull) << std::hex << frameHash(host.screen);
  host.stop();
}

// The track editor's key lines in the content build's own font: each fits
// the game's width, with the margin it is drawn at, in every mode (one naming
// R once ran off the edge, "R rac").
TEST_F(ContentScreens, TheTrackEditorsKeyLinesFitTheScreen) {
  HeadlessFramework host(data.path());
  Game::PixelFormat format = Game::rgb565Format();
  std::unique_ptr<Game::Surface> image(host.loadImage(host.findResource("fonts/default.png", true), &format));
  ASSERT_TRUE(image);
  BitmapFont font(image.get());
  for (int mode = 0; mode < TrackEditorView::ModeCount; mode++)
    for (const char* line : TrackEditorView::keyLines(static_cast<TrackEditorView::Mode>(mode)))
      EXPECT_LE(static_cast<int>(font.getTextWidth(line)), 176 - 4) << "mode " << mode << ": " << line;
}

}  // namespace
