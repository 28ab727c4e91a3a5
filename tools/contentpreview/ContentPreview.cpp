// skimmer_content_preview DATA_DIR OUT_DIR
//
// Loads the data directory's fonts, logo and dots exactly as the game does
// (the host's loadImage into a 5:6:5 screen format, BitmapFont on top) and
// lays them out the way the screens do at 176 x 208: the title with its menu,
// the help and credits lines, race results with name entry over a busy
// background, and every glyph of both fonts. Writes one PNG per screen.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BitmapFont.h"
#include "ContentFiles.h"
#include "ScreenText.h"
#include "SurfaceImage.h"
#include "framework/sdl/SDLFramework.h"

using Game::PixelFormat;
using Game::Surface;

namespace {

constexpr int W = 176, H = 208;
PixelFormat Screen565 = Game::rgb565Format();
constexpr uint16_t White = Game::rgb565(255, 255, 255), Red = Game::rgb565(255, 0, 0);

bool writePng(const Surface& s, const std::string& name) {
  std::string error;
  if (ContentFiles::writePng(name, surfaceImage(s), error)) return true;
  std::fprintf(stderr, "%s\n", error.c_str());
  return false;
}

// Halves every channel, as the menu's dimming does.
void dim(Surface& s, int y0, int y1) {
  for (int y = y0 < 0 ? 0 : y0; y < y1 && y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) s.pixels[y * s.width + x] = uint16_t((s.pixels[y * s.width + x] >> 1) & 0x7BEF);
}

// A stand-in for the 3D view: sky, horizon and a striped ground.
void busyBackground(Surface& s) {
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) {
      uint16_t p = y < 70 ? uint16_t(((8 + y / 6) << 11) | ((30 + y / 3) << 5) | 31)
                          : (((x + y) / 6) & 1) ? 0x7BEF : ((y / 10) & 1) ? 0xC618 : 0x4A49;
      if (y > 120 && x > 60 && x < 116) p = 0xFFE0;
      s.pixels[y * s.width + x] = p;
    }
}

template <typename Lines>
void lines(Surface& s, BitmapFont& font, const Lines& text) {
  int y = 48;
  for (const ScreenText::Line& line : text) {
    font.renderText(&s, line.text, line.detail ? 16 : 8, y, line.detail ? Red : White);
    y += int(font.getHeight()) + 2;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: skimmer_content_preview DATA_DIR OUT_DIR\n");
    return 2;
  }
  const std::string data = std::string(argv[1]) + "/", out = std::string(argv[2]) + "/";
  SDLFramework host;
  std::unique_ptr<Surface> normalImage(host.loadImage((data + "fonts/default.png").c_str(), &Screen565));
  std::unique_ptr<Surface> bigImage(host.loadImage((data + "fonts/big.png").c_str(), &Screen565));
  std::unique_ptr<Surface> logo(host.loadImage((data + "logo.png").c_str(), &Screen565));
  std::unique_ptr<Surface> red(host.loadImage((data + "reddot.png").c_str(), &Screen565));
  std::unique_ptr<Surface> blue(host.loadImage((data + "bluedot.png").c_str(), &Screen565));
  if (!normalImage || !bigImage || !logo || !red || !blue) {
    std::fprintf(stderr, "skimmer_content_preview: missing images in %s\n", data.c_str());
    return 1;
  }
  BitmapFont font(normalImage.get()), big(bigImage.get());
  const int h = int(font.getHeight()), hb = int(big.getHeight());
  Surface s(&Screen565, W, H);
  bool ok = true;

  // Title and main menu: logo at H/3 - its height, menu centred below the clip line.
  s.clear(0);
  s.renderTransparentSurface(logo.get(), W / 2 - logo->width / 2, H / 3 - logo->height, White);
  const char* items[] = {"Single Race", "Settings", "Help", "Credits", "Quit"};
  const int clip = H - 128, total = 5 * (h + 2);
  // The menu scrolls its first item down to the clip line, as it does in the game.
  int y = (H - clip) / 2 - total / 2;
  const int offset = y < clip ? clip - y : 0;
  dim(s, y - 4 < clip ? clip : y - 4, y - 4 + total + 8);
  for (int i = 0; i < 5; ++i, y += h + 2)
    font.renderText(&s, items[i], W / 2 - font.getTextWidth(items[i]) / 2, y + offset, White);
  ok &= writePng(s, out + "menu.png");

  s.clear(0);
  lines(s, font, ScreenText::Help);
  big.renderText(&s, "Help", 4, 2, White);
  ok &= writePng(s, out + "help.png");

  s.clear(0);
  lines(s, font, ScreenText::Credits);
  big.renderText(&s, "Credits", 4, 2, White);
  ok &= writePng(s, out + "credits.png");

  // Results with name entry over a stand-in race view, plus the race display.
  busyBackground(s);
  font.renderText(&s, "01:02'34", 4, 4, White);
  font.renderText(&s, "race", 4 + font.getTextWidth("01:02'34") + 4, 4, Red);
  font.renderText(&s, "00:21'07", 4, h + 4, White);
  font.renderText(&s, "lap", 4 + font.getTextWidth("00:21'07") + 4, h + 4, Red);
  font.renderText(&s, "lap 3 of 5", 4, H - 2 * h, White);
  font.renderText(&s, "187 km/h", 4, H - h - 2, White);
  s.renderTransparentSurface(red.get(), 150, 180, White);
  s.renderTransparentSurface(blue.get(), 160, 186, White);
  s.renderTransparentSurface(blue.get(), 142, 192, White);
  dim(s, 62, 2 * h + 70);
  font.renderText(&s, "Best lap:", 4, 64, White);
  font.renderText(&s, "00:20'95", 108, 64, Red);
  font.renderText(&s, "Total:", 4, h + 66, White);
  font.renderText(&s, "01:47'60", 108, h + 66, White);
  dim(s, 0, hb + 2);
  big.renderText(&s, "Finished 1st!", 4, 2, White);
  const int ey = 2 * H / 3, pitch = font.getTextWidth("M") + 1, x0 = W / 2 - 8 * pitch / 2;
  dim(s, ey - 2, ey + 2 * h + 6);
  font.renderText(&s, "New Record! Enter name:", 2, ey, White);
  const char name[9] = "SKIMMER.";
  for (int i = 0; i < 8; ++i) {
    char c[2] = {name[i], 0};
    font.renderText(&s, c, x0 + i * pitch, ey + h + 2, i == 3 ? Red : White);
  }
  // The countdown: the title font doubled, centred.
  {
    const int w = big.getTextWidth("3");
    Surface digit(&Screen565, w, hb);
    big.renderText(&digit, "3", 0, 0, White);
    for (int y = 0; y < 2 * hb; ++y)
      for (int x = 0; x < 2 * w; ++x)
        if (uint16_t p = digit.pixels[(y / 2) * w + x / 2]) s.pixels[(H / 2 - hb + y) * W + W / 2 - w + x] = p;
  }
  ok &= writePng(s, out + "race.png");

  // Every glyph of both fonts, white and emphasised.
  s.clear(0x2104);
  std::string all;
  for (int c = 33; c < 128; ++c) all += char(c);
  y = 2;
  for (size_t i = 0; i < all.size(); i += 26, y += h + 1) {
    font.renderText(&s, all.substr(i, 26).c_str(), 2, y, White);
    font.renderText(&s, all.substr(i, 26).c_str(), 2, y + 4 * (h + 1), Red);
  }
  y += 4 * (h + 1) + 2;
  for (size_t i = 0; i < all.size() && y < H; i += 13, y += hb + 1) big.renderText(&s, all.substr(i, 13).c_str(), 2, y, White);
  ok &= writePng(s, out + "glyphs.png");

  // The logo as the credits screen's texture sees it: centred in 256 x 256.
  Surface tex(&Screen565, 256, 256);
  tex.renderTransparentSurface(logo.get(), 128 - logo->width / 2, 128 - logo->height / 2, White);
  ok &= writePng(tex, out + "logo-texture.png");

  std::printf("font height %d, big font height %d, logo %dx%d, dots %dx%d\n", h, hb, logo->width, logo->height,
              red->width, red->height);
  return ok ? 0 : 1;
}
