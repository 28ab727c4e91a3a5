// The painted looks of the tracks: kerbs that stand out from the land around
// them, skies with no lone texels (the game magnifies every sky texel into a
// block), and a seed and a light that make two tracks of one theme differ.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "TrackCompiler.h"
#include "TrackTheme.h"

namespace {

struct Mean {
  int r, g, b;
};

Mean meanOf(const RgbImage& image) {
  int64_t r = 0, g = 0, b = 0;
  for (uint32_t p : image.pixels) {
    r += p >> 16 & 255;
    g += p >> 8 & 255;
    b += p & 255;
  }
  const int64_t n = int64_t(image.pixels.size());
  return {int(r / n), int(g / n), int(b / n)};
}

int distance(uint32_t a, uint32_t b) {
  return std::abs(int(a >> 16 & 255) - int(b >> 16 & 255)) + std::abs(int(a >> 8 & 255) - int(b >> 8 & 255)) +
         std::abs(int(a & 255) - int(b & 255));
}

int distance(Mean a, Mean b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b); }

// Signed brightness step from a to b, for telling a spike from a slope.
int step(uint32_t a, uint32_t b) {
  return int(b >> 16 & 255) + int(b >> 8 & 255) + int(b & 255) - int(a >> 16 & 255) - int(a >> 8 & 255) -
         int(a & 255);
}

std::vector<TrackTheme::Look> everyLook() {
  std::vector<TrackTheme::Look> looks;
  for (int i = 0; TrackTheme::Names[i]; i++)
    for (bool dusk : {false, true})
      for (int seed : {0, 7}) looks.push_back({TrackTheme::Names[i], seed, dusk});
  return looks;
}

std::string nameOf(const TrackTheme::Look& look) {
  return look.theme + (look.dusk ? " at dusk" : "") + " seed " + std::to_string(look.seed);
}

// Both kerb colours differ from the ground's average by at least 160 in the
// sum of the channel differences: an orange kerb on sand (about 140) or a
// white one on snow would not.
TEST(TrackTheme, KerbsStandOutFromTheGround) {
  for (const TrackTheme::Look& look : everyLook()) {
    const Mean ground = meanOf(TrackTheme::ground(look));
    for (int id : {int(TrackCompiler::KerbRed), int(TrackCompiler::KerbWhite)})
      EXPECT_GE(distance(meanOf(TrackTheme::tile(look, id)), ground), 160) << nameOf(look) << " kerb " << id;
  }
}

// No texel of the rows the game shows (up to 70 above the horizon) sticks
// out from both neighbours across and both neighbours down, all in the same
// direction: a star or a one-texel window would, and shows as a square
// block in the game.
TEST(TrackTheme, SkiesHaveNoLoneTexels) {
  for (const TrackTheme::Look& look : everyLook()) {
    const RgbImage sky = TrackTheme::sky(look);
    ASSERT_EQ(sky.width, 256);
    ASSERT_EQ(sky.height, 256);
    int lone = 0;
    std::string first;
    for (int above = 1; above < 70; above++) {
      const int y = (64 - above) & 255;
      for (int x = 0; x < 256; x++) {
        const uint32_t c = sky.get(x, y);
        const uint32_t l = sky.get((x + 255) & 255, y), r = sky.get((x + 1) & 255, y);
        const uint32_t u = sky.get(x, (y + 255) & 255), d = sky.get(x, (y + 1) & 255);
        const bool brighter = step(l, c) > 0;
        const bool across = distance(c, l) > 60 && distance(c, r) > 60 && (step(r, c) > 0) == brighter;
        const bool down = distance(c, u) > 60 && distance(c, d) > 60 && (step(u, c) > 0) == brighter &&
                          (step(d, c) > 0) == brighter;
        if (across && down && lone++ == 0) first = std::to_string(x) + "," + std::to_string(y);
      }
    }
    EXPECT_EQ(lone, 0) << nameOf(look) << ", first at texel " << first;
  }
}

// Two tracks of a theme differ by seed or by light; the same look always
// paints the same texels, so builds agree.
TEST(TrackTheme, SeedAndLightMakeEachLookItsOwn) {
  for (int i = 0; TrackTheme::Names[i]; i++) {
    const TrackTheme::Look plain{TrackTheme::Names[i], 0, false};
    const TrackTheme::Look seeded{TrackTheme::Names[i], 1, false};
    const TrackTheme::Look dusk{TrackTheme::Names[i], 0, true};
    EXPECT_EQ(TrackTheme::sky(plain).pixels, TrackTheme::sky(plain).pixels) << plain.theme;
    EXPECT_EQ(TrackTheme::ground(plain).pixels, TrackTheme::ground(plain).pixels) << plain.theme;
    EXPECT_NE(TrackTheme::sky(plain).pixels, TrackTheme::sky(seeded).pixels) << plain.theme;
    EXPECT_NE(TrackTheme::ground(plain).pixels, TrackTheme::ground(seeded).pixels) << plain.theme;
    EXPECT_NE(TrackTheme::sky(plain).pixels, TrackTheme::sky(dusk).pixels) << plain.theme;
    EXPECT_NE(TrackTheme::ground(plain).pixels, TrackTheme::ground(dusk).pixels) << plain.theme;
    // Themes differ from each other too.
    if (i > 0) {
      const TrackTheme::Look previous{TrackTheme::Names[i - 1], 0, false};
      EXPECT_NE(TrackTheme::sky(plain).pixels, TrackTheme::sky(previous).pixels) << plain.theme;
    }
  }
}

// No painted texel is black: the game draws black as transparent.
TEST(TrackTheme, NothingIsTransparent) {
  for (const TrackTheme::Look& look : everyLook()) {
    for (const RgbImage& image : {TrackTheme::ground(look), TrackTheme::sky(look),
                                  TrackTheme::tile(look, TrackCompiler::KerbWhite),
                                  TrackTheme::tile(look, TrackCompiler::Asphalt)})
      for (uint32_t p : image.pixels) ASSERT_NE(p, 0u) << nameOf(look);
  }
}

}  // namespace
