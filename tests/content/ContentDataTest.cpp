// The generated data directory, read exactly as the game reads it: images
// through the host's loadImage into the screen's 5:6:5 layout (fonts cut by
// BitmapFont), sounds through loadSample with no format imposed, songs through
// the packed module reader and played by the game's own mixer and player.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "BitmapFont.h"
#include "Mixer.h"
#include "ModPlayer.h"
#include "ScreenText.h"
#include "framework/sdl/SDLFramework.h"

using Game::PixelFormat;
using Game::SampleChunk;
using Game::Surface;

namespace {

constexpr int W = 176, H = 208;
PixelFormat Screen565 = Game::rgb565Format();

std::string dataPath(const char* name) { return std::string(SKIMMER_CONTENT_DATA_DIR) + "/" + name; }

class ContentData : public ::testing::Test {
protected:
  std::unique_ptr<Surface> image(const char* name) {
    return std::unique_ptr<Surface>(host.loadImage(dataPath(name).c_str(), &Screen565));
  }
  std::unique_ptr<SampleChunk> sound(const char* name) {
    return std::unique_ptr<SampleChunk>(host.loadSample(dataPath(name).c_str(), nullptr));
  }
  SDLFramework host;
};

int glyphCount(const BitmapFont& font) {
  int n = 0;
  for (int i = 1; i < font.maxGlyph - font.minGlyph; ++i) n += font.glyph[i].pixels != nullptr;
  return n;
}

// Columns of the image that belong to no glyph: the separators.
int separatorCount(const Surface& s) {
  int n = 0;
  for (int x = 0; x < s.width; ++x) n += s.pixels[x] != 0;
  return n;
}

struct FontCase {
  const char* file;
  int height;      // image rows: separator row, art, shadow row
  int widthOfI;    // also the space
  int widthOfM;
};

void PrintTo(const FontCase& c, std::ostream* os) { *os << c.file; }

// "fonts/big.png" -> "big"
std::string baseName(const char* file) {
  std::string n = file;
  n = n.substr(n.find('/') + 1);
  return n.substr(0, n.find('.'));
}

class ContentFont : public ContentData, public ::testing::WithParamInterface<FontCase> {};

TEST_P(ContentFont, CutsAll95GlyphsWithShadowAndWhiteInk) {
  const FontCase& c = GetParam();
  auto img = image(c.file);
  ASSERT_NE(img, nullptr) << c.file;
  BitmapFont font(img.get());
  ASSERT_NE(font.glyph, nullptr);
  EXPECT_EQ(glyphCount(font), 95);
  EXPECT_EQ(separatorCount(*img), 95);
  EXPECT_EQ(int(font.getHeight()), c.height);
  EXPECT_EQ(font.glyph['I' - 32].width, c.widthOfI);
  EXPECT_EQ(font.glyph[0].width, c.widthOfI);
  EXPECT_EQ(font.getTextWidth("M"), c.widthOfM);
  // Glyph widths and separators account for every column exactly.
  int columns = 0;
  for (int i = 1; i < 96; ++i) columns += font.glyph[i].width + 1;
  EXPECT_EQ(columns, img->width);
  for (int i = 1; i < 96; ++i) {
    const BitmapFont::Glyph& g = font.glyph[i];
    const int x0 = int(g.pixels - img->pixels);
    bool ink = false;
    for (int x = 0; x < g.width; ++x) {
      EXPECT_EQ(img->pixels[x0 + x], 0) << "row 0 of glyph " << i + 32 << " must stay transparent";
      for (int y = 1; y < img->height; ++y) {
        const uint16_t p = img->pixels[y * img->width + x0 + x];
        // White ink (tinted red by the emphasis mask) or the dark shadow.
        EXPECT_TRUE(p == 0 || p == 0xFFFF || p < 0x2000) << "glyph " << i + 32 << " pixel " << std::hex << p;
        ink |= p == 0xFFFF;
      }
    }
    EXPECT_TRUE(ink) << "glyph " << i + 32 << " draws nothing";
  }
}

INSTANTIATE_TEST_SUITE_P(Fonts, ContentFont,
                         ::testing::Values(FontCase{"fonts/default.png", 10, 4, 6}, FontCase{"fonts/big.png", 18, 7, 11}),
                         [](const ::testing::TestParamInfo<FontCase>& info) { return baseName(info.param.file); });

// The screens' fixed positions must hold the texts they draw.
TEST_F(ContentData, TextsFitTheScreensAt176x208) {
  auto normalImage = image("fonts/default.png");
  auto bigImage = image("fonts/big.png");
  ASSERT_TRUE(normalImage && bigImage);
  BitmapFont font(normalImage.get()), big(bigImage.get());
  const int h = int(font.getHeight()), hb = int(big.getHeight());
  // The menu's selection tint covers at most 16 rows.
  EXPECT_LE(h, 16);
  // Help and credits: eight lines h + 2 apart from y = 48.
  EXPECT_LE(48 + 8 * (h + 2), H);
  auto fit = [&](const auto& lines) {
    for (const ScreenText::Line& line : lines)
      EXPECT_LE((line.detail ? 16 : 8) + font.getTextWidth(line.text), W) << line.text;
  };
  fit(ScreenText::Help);
  fit(ScreenText::HelpSelfDriving);
  fit(ScreenText::Credits);
  // Results: labels at x = 4, times at x = 108, two lines from y = 64 under the title band.
  EXPECT_LE(4 + font.getTextWidth("Best race:"), 108);
  EXPECT_LE(108 + font.getTextWidth("59:59'99"), W);
  EXPECT_LE(108 + font.getTextWidth("ABCDEFGH"), W + 8) << "a record holder's name";
  EXPECT_LE(2 + font.getTextWidth("New Record! Enter name:"), W);
  EXPECT_LE(8 * (font.getTextWidth("M") + 1), W);
  EXPECT_LE(4 + font.getTextWidth("Effects Volume: 100%"), W);
  // Titles at (4, 2) in the big font, inside their dimmed band of hb + 2 rows.
  for (const char* title : {"Choose Track", "Choose Car", "Settings", "Finished 3rd!", "Wrecked!", "Credits"})
    EXPECT_LE(4 + big.getTextWidth(title), W) << title;
  EXPECT_LE(2 + hb, 48) << "titles stay clear of the first help line";
  EXPECT_LE(4 + font.getTextWidth("Best lap:"), 108);
}

TEST_F(ContentData, LogoFitsAboveTheMenuAndInTheCreditsTexture) {
  auto logo = image("logo.png");
  ASSERT_NE(logo, nullptr);
  EXPECT_LE(logo->width, W);
  EXPECT_LE(logo->height, H / 3);
  EXPECT_GE(logo->width, W / 2) << "the title should be prominent";
  // Transparent corners: it is drawn over the menu's black and over the 3D
  // credits scene.
  EXPECT_EQ(logo->pixels[0], 0);
  EXPECT_EQ(logo->pixels[logo->width * logo->height - 1], 0);
  int opaque = 0;
  for (int i = 0; i < logo->width * logo->height; ++i) opaque += logo->pixels[i] != 0;
  EXPECT_GT(opaque, logo->width * logo->height / 4);
}

TEST_F(ContentData, MapDotsAreSmallTransparentAroundAndDistinct) {
  auto red = image("reddot.png");
  auto blue = image("bluedot.png");
  ASSERT_TRUE(red && blue);
  // The game places both dots by the red one's size.
  EXPECT_EQ(red->width, blue->width);
  EXPECT_EQ(red->height, blue->height);
  EXPECT_LE(red->width, 8);
  for (const Surface* s : {red.get(), blue.get()}) {
    const int w = s->width, h = s->height;
    EXPECT_EQ(s->pixels[0], 0);
    EXPECT_EQ(s->pixels[w - 1], 0);
    EXPECT_EQ(s->pixels[(h - 1) * w], 0);
    EXPECT_EQ(s->pixels[h * w - 1], 0);
  }
  const uint16_t r = red->pixels[(red->height / 2) * red->width + red->width / 2 + 1];
  const uint16_t b = blue->pixels[(blue->height / 2) * blue->width + blue->width / 2 + 1];
  EXPECT_GT(r >> 11, (r & 31)) << "the player's dot is red";
  EXPECT_GT(b & 31, (b >> 11)) << "the others' dots are blue";
}

struct SoundCase {
  const char* file;
  int rate;
  int minFrames, maxFrames;
};

void PrintTo(const SoundCase& c, std::ostream* os) { *os << c.file; }

class ContentSound : public ContentData, public ::testing::WithParamInterface<SoundCase> {};

// One-shot effects: 8-bit mono at the rate the game plays them, starting and
// ending in silence (no click when restarted), loud but with headroom.
TEST_P(ContentSound, LoadsAsShortCleanOneShot) {
  const SoundCase& c = GetParam();
  auto s = sound(c.file);
  ASSERT_NE(s, nullptr) << c.file;
  EXPECT_EQ(s->format.bits, 8);
  EXPECT_EQ(s->format.channels, 1);
  EXPECT_EQ(s->rate, c.rate);
  EXPECT_GE(s->length, c.minFrames);
  EXPECT_LE(s->length, c.maxFrames);
  const int8_t* d = reinterpret_cast<const int8_t*>(s->data);
  EXPECT_EQ(d[0], 0);
  EXPECT_LE(std::abs(d[s->length - 1]), 2);
  int peak = 0;
  long sum = 0;
  for (int i = 0; i < s->length; ++i) {
    peak = std::max(peak, std::abs(int(d[i])));
    sum += d[i];
  }
  EXPECT_GE(peak, 64);
  EXPECT_LE(peak, 115) << "headroom against the mixer's ceiling";
  EXPECT_LE(std::abs(sum / s->length), 4) << "no offset";
  // The first step (1/128 s) already sounds: the game restarts the sound
  // every step while the car stays on the tile.
  int early = 0;
  for (int i = 0; i < c.rate / 128; ++i) early = std::max(early, std::abs(int(d[i])));
  EXPECT_GE(early, 16);
}

INSTANTIATE_TEST_SUITE_P(Effects, ContentSound,
                         ::testing::Values(SoundCase{"sound/damage.wav", 8192, 2000, 4096},
                                           SoundCase{"sound/recharge.wav", 11025, 3000, 5512}),
                         [](const ::testing::TestParamInfo<SoundCase>& info) { return baseName(info.param.file); });

TEST_F(ContentData, EngineLoopJoinsSeamlesslyAndSitsInTheEngineRange) {
  auto s = sound("sound/engine-example.wav");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->format.bits, 8);
  EXPECT_EQ(s->format.channels, 1);
  // Four firings of 24 samples: 42 Hz at the game's idle 1000 Hz, 167 Hz at 4000 Hz.
  ASSERT_EQ(s->length, 96);
  const int8_t* d = reinterpret_cast<const int8_t*>(s->data);
  int peak = 0, maxStep = 0;
  long sum = 0;
  for (int i = 0; i < s->length; ++i) {
    peak = std::max(peak, std::abs(int(d[i])));
    sum += d[i];
    maxStep = std::max(maxStep, std::abs(d[(i + 1) % s->length] - d[i]));
  }
  EXPECT_LE(peak, 115);
  EXPECT_LE(std::abs(sum / s->length), 4);
  // The step from the last sample back to the first is no bigger than the
  // steps inside the loop: no click at the join.
  EXPECT_LE(std::abs(d[0] - d[s->length - 1]), maxStep);
}

// Each song: four channels, speed 6 and an explicit tempo on row 0 of every
// pattern, only effects that do not lean on effect memory, at least 60 s
// before it starts over, and back at its first row when it does.
class ContentSong : public ContentData, public ::testing::WithParamInterface<const char*> {};

TEST_P(ContentSong, PlaysAMinuteAndLoopsToItsStart) {
  Mixer mixer(22050, 6);
  ModPlayer player(&mixer);
  ASSERT_TRUE(player.loadTagFile(dataPath(GetParam()).c_str()));
  EXPECT_EQ(player.song.channels, 4);
  EXPECT_EQ(player.song.songSpeed, 6);
  for (int p = 0; p < player.song.patternCount; ++p) {
    bool speed = false, tempo = false;
    for (int c = 0; c < 4; ++c) {
      const ModPlayer::ModNote& n = player.song.note[size_t(p * 64 * 4 + c)];
      speed |= n.effectNumber == 15 && n.effectParameter == 6;
      tempo |= n.effectNumber == 15 && n.effectParameter >= 32;
    }
    EXPECT_TRUE(speed && tempo) << "pattern " << p;
    for (int i = 0; i < 64 * 4; ++i) {
      const ModPlayer::ModNote& n = player.song.note[size_t(p * 64 * 4 + i)];
      const int e = n.effectNumber, x = n.effectParameter;
      const bool allowed = (e == 0) || (e == 4 && (x >> 4) && (x & 15)) || (e == 12 && x == 0) || e == 15;
      EXPECT_TRUE(allowed) << "pattern " << p << " cell " << i << ": effect " << e << " " << x;
      if (n.amigaPeriod) {
        EXPECT_NE(n.note, -1) << "pattern " << p << " cell " << i;
        EXPECT_NE(n.sampleNumber, 0) << "every note names its instrument";
      }
    }
  }
  for (int i = 0; i < player.song.songLength; ++i) EXPECT_LT(player.song.order[i], player.song.patternCount);

  // Play it through the mixer, a tick at a time, until the order list wraps.
  player.play();
  Game::SampleFormat format(16, 1);
  Game::SampleChunk buffer(&format, 1, 22050);
  long frames = 0;
  int lastOrder = 0;
  bool wrapped = false;
  while (frames < 22050L * 600) {
    mixer.render(&buffer);
    ++frames;
    if (player.currentOrder < lastOrder) {
      wrapped = true;
      break;
    }
    lastOrder = player.currentOrder;
  }
  ASSERT_TRUE(wrapped);
  EXPECT_EQ(lastOrder, player.song.songLength - 1) << "every order entry played before the wrap";
  EXPECT_EQ(player.currentOrder, 0);
  EXPECT_EQ(player.currentRow, 0);
  EXPECT_GE(frames, 60L * 22050) << "at least a minute before the song starts over";
  EXPECT_LE(frames, 180L * 22050);
}

// Music at full volume, the engine loop at its top pitch and an effect, all
// at full volume: the sum stays inside what even an 8-bit output can hold
// (the mixer's 16-bit output is the sum shifted by 2, the 8-bit one by 8).
TEST_P(ContentSong, LeavesHeadroomForEngineAndEffectsAtFullVolume) {
  Mixer mixer(22050, 6);
  ModPlayer player(&mixer);
  ASSERT_TRUE(player.loadTagFile(dataPath(GetParam()).c_str()));
  auto engine = sound("sound/engine-example.wav");
  auto damage = sound("sound/damage.wav");
  ASSERT_TRUE(engine && damage);
  player.setVolume(64);
  player.play();
  mixer.getChannel(4)->setVolume(64);
  mixer.getChannel(5)->setVolume(64);
  mixer.getChannel(4)->playSample(engine.get(), 4000, true);
  Game::SampleFormat format(16, 1);
  Game::SampleChunk buffer(&format, 256, 22050);
  int peak = 0;
  for (long done = 0; done < 22050L * 70; done += 256) {
    if (done % 2048 == 0) mixer.getChannel(5)->playSample(damage.get(), 8192, false);
    mixer.render(&buffer);
    const int16_t* s = reinterpret_cast<const int16_t*>(buffer.data);
    for (int i = 0; i < 256; ++i) peak = std::max(peak, std::abs(int(s[i])));
  }
  EXPECT_LT(peak, 8192);
  EXPECT_GT(peak, 2048) << "the music is not too quiet";
}

INSTANTIATE_TEST_SUITE_P(Songs, ContentSong,
                         ::testing::Values("music/menu.mod.tag", "music/meadow.mod.tag", "music/desert.mod.tag",
                                           "music/night.mod.tag", "music/snow.mod.tag", "music/industrial.mod.tag"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return baseName(info.param); });

// The results jingle: heard for a few seconds at full volume without
// wrapping an 8-bit output, then silent for good, never starting over (its
// last pattern jumps to itself). Rendered in the host's 2048-frame buffers.
TEST_F(ContentData, ResultsJinglePlaysOnceThenStaysSilent) {
  Mixer mixer(22050, 6);
  ModPlayer player(&mixer);
  ASSERT_TRUE(player.loadTagFile(dataPath("music/results.mod.tag").c_str()));
  EXPECT_EQ(player.song.channels, 4);
  player.setVolume(64);
  player.play();
  Game::SampleFormat format(16, 1);
  Game::SampleChunk buffer(&format, 2048, 22050);
  long lastSound = -1, frames = 0;
  int peak = 0;
  bool leftStart = false, backAtStart = false;
  while (frames < 22050L * 30) {
    mixer.render(&buffer);
    const int16_t* s = reinterpret_cast<const int16_t*>(buffer.data);
    for (int i = 0; i < 2048; ++i) {
      peak = std::max(peak, std::abs(int(s[i])));
      if (s[i] != 0) lastSound = frames + i;
    }
    frames += 2048;
    leftStart |= player.currentOrder != 0;
    backAtStart |= leftStart && player.currentOrder == 0;
  }
  EXPECT_TRUE(player.playing);
  EXPECT_FALSE(backAtStart) << "the jingle started over";
  EXPECT_GT(lastSound, 22050L * 2) << "a jingle, not a blip";
  EXPECT_LT(lastSound, 22050L * 8) << "short, then silent";
  EXPECT_GT(peak, 2048);
  EXPECT_LT(peak, 8192);
}

}  // namespace
