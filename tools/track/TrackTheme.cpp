/*
 * Paints tiles, ground and sky texel by texel from a theme's palette. Each picture hands a colour
 * function to one shared painting loop, which clamps and packs the result, so the functions may
 * add and subtract brightness freely without checking ranges. Variation comes from hashes and
 * noise of the texel position with fixed seeds, not from a random generator, so changing a seed or
 * an offset changes the picture.
 */
#include "TrackTheme.h"

#include <algorithm>
#include <cstdint>

#include "TextureNoise.h"
#include "TrackCompiler.h"

namespace {

using TextureNoise::hash;
using TextureNoise::mix;
using TextureNoise::noise;
using TextureNoise::Rgb;

struct Palette {
  Rgb ground, groundDark;    // the land around the track
  Rgb skyLow, skyHigh;       // haze at the horizon, colour overhead
  Rgb cloud;
  bool stars;
  Rgb asphalt;
  Rgb kerbA, kerbB;
  Rgb dirt;
  Rgb turboA, turboB;
  Rgb recharge, rechargeMark;
  Rgb bounceA, bounceB;
  Rgb wall;
};

const Palette meadow{{70, 130, 45},  {45, 100, 35},  {210, 225, 235}, {45, 95, 185}, {250, 250, 250}, false,
                     {96, 96, 100},  {205, 35, 35},  {235, 235, 235}, {135, 95, 50}, {250, 205, 40},
                     {215, 90, 25},  {35, 150, 215}, {225, 250, 255}, {240, 210, 30}, {40, 40, 48},
                     {150, 150, 140}};
const Palette desert{{215, 175, 110}, {185, 140, 85}, {250, 215, 165}, {215, 120, 70}, {255, 235, 200}, false,
                     {120, 104, 92},  {230, 110, 30}, {245, 240, 225}, {165, 90, 50},  {255, 225, 60},
                     {230, 70, 40},   {40, 170, 170}, {230, 255, 245}, {250, 200, 40}, {70, 45, 35},
                     {185, 150, 110}};
const Palette night{{24, 28, 56},   {16, 16, 40},   {70, 40, 110},  {10, 12, 40},   {160, 150, 220}, true,
                    {58, 54, 78},   {230, 40, 200}, {40, 220, 235}, {90, 70, 80},   {120, 255, 120},
                    {20, 150, 60},  {40, 80, 230},  {190, 240, 255}, {250, 230, 60}, {60, 20, 90},
                    {110, 100, 150}};

// An unknown name gets the meadow colours instead of an error, so callers that must reject one
// have to ask exists() first.
const Palette& paletteOf(const std::string& theme) {
  if (theme == "desert") return desert;
  if (theme == "night") return night;
  return meadow;
}

// Channels stay at 12 or more: black is the game's transparent colour, and
// the screen's 5-bit channels turn anything darker into it.
int channel(int v) { return std::clamp(v, 12, 255); }

// Clamping happens only here, after all shading: night's groundDark shaded by -20 is (-4, -4, 20)
// and packs as (12, 12, 20).
uint32_t pack(Rgb c) {
  return uint32_t(channel(c.r)) << 16 | uint32_t(channel(c.g)) << 8 | uint32_t(channel(c.b));
}

Rgb shade(Rgb c, int d) { return {c.r + d, c.g + d, c.b + d}; }

template <class F>
RgbImage paint(int w, int h, F colorAt) {
  RgbImage image(w, h);
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) image.set(x, y, pack(colorAt(x, y)));
  return image;
}

// Adds one offset to all three channels, so the brightness varies but not the balance of colours.
// An amount of 24 gives offsets from -12 to 11; the amount must not be 0, since it is a divisor.
Rgb grain(Rgb base, int x, int y, uint32_t seed, int amount) {
  return shade(base, int(hash(x, y, seed) % unsigned(amount)) - amount / 2);
}

}  // namespace

bool TrackTheme::exists(const std::string& theme) {
  return theme == "meadow" || theme == "desert" || theme == "night";
}

RgbImage TrackTheme::tile(const std::string& theme, int id) {
  const Palette& p = paletteOf(theme);
  switch (id) {
    case TrackCompiler::AsphaltLight:
      return paint(32, 32, [&](int x, int y) { return grain(shade(p.asphalt, 8), x, y, 4, 24); });
    case TrackCompiler::AsphaltDark:
      return paint(32, 32, [&](int x, int y) { return grain(shade(p.asphalt, -8), x, y, 5, 24); });
    case TrackCompiler::DirtTile:
    case TrackCompiler::DirtDark:
      return paint(32, 32, [&, id](int x, int y) {
        // The id is part of the seed, so the two dirt tiles differ in their blotches as well as in
        // the 14 levels of brightness below.
        const int n = noise(x * 8, y * 8, 64, 6 + id) / 4;
        return grain(shade(p.dirt, n - 32 - (id == TrackCompiler::DirtDark ? 14 : 0)), x, y, 7, 30);
      });
    case TrackCompiler::TurboTile:
      // Chevrons along both axes read as "go" from any direction.
      return paint(32, 32, [&](int x, int y) {
        // Distance from the middle of the tile: rows 15 and 16 give 0, rows 0 and 31 give 15. The
        // stripes therefore bend at the middle and meet again where two tiles touch.
        const int dy = y < 16 ? 15 - y : y - 16;
        return ((x + dy) / 4) & 1 ? p.turboA : p.turboB;
      });
    case TrackCompiler::RechargeTile:
      return paint(32, 32, [&](int x, int y) {
        // Two bars 6 texels thick and 20 long form a centred cross, with a margin of 6 on every
        // side.
        const bool mark = (x >= 13 && x < 19 && y >= 6 && y < 26) || (y >= 13 && y < 19 && x >= 6 && x < 26);
        return mark ? p.rechargeMark : grain(p.recharge, x, y, 8, 16);
      });
    case TrackCompiler::BounceTile:
      return paint(32, 32, [&](int x, int y) { return ((x + y) / 6) & 1 ? p.bounceA : p.bounceB; });
    case TrackCompiler::KerbRed:
      return paint(32, 32, [&](int x, int y) { return grain(p.kerbA, x, y, 9, 12); });
    case TrackCompiler::KerbWhite:
      return paint(32, 32, [&](int x, int y) { return grain(p.kerbB, x, y, 10, 12); });
    case TrackCompiler::WallTile:
      return paint(32, 32, [&](int x, int y) {
        // Courses are 16 rows high and the lower one is shifted by 8: upright joints fall at x = 0
        // and 16 above, 8 and 24 below. Both patterns repeat within 32, so bricks continue across
        // tiles.
        const bool joint = y % 16 == 0 || (x + (y / 16) * 8) % 16 == 0;
        return joint ? shade(p.wall, -50) : grain(p.wall, x, y, 11, 20);
      });
    case TrackCompiler::StartLine:
      return paint(32, 32, [&](int x, int y) {
        return ((x / 8) + (y / 8)) & 1 ? Rgb{240, 240, 240} : Rgb{24, 24, 28};
      });
    // Any id without a case of its own gets plain asphalt, midway between the light and dark
    // shades.
    default:
      return paint(32, 32, [&](int x, int y) { return grain(p.asphalt, x, y, 3, 24); });
  }
}

RgbImage TrackTheme::ground(const std::string& theme) {
  const Palette& p = paletteOf(theme);
  if (theme == "night") {
    // A dark plain with a glowing grid, one line every 32 texels.
    return paint(256, 256, [&](int x, int y) {
      const int n = noise(x, y, 32, 21) / 8;
      const bool line = x % 32 == 0 || y % 32 == 0;
      return line ? Rgb{90, 50, 160} : shade(mix(p.groundDark, p.ground, n * 8), n - 16);
    });
  }
  if (theme == "desert") {
    // Sand with ripples that bend with a large noise.
    return paint(256, 256, [&](int x, int y) {
      // The noise shifts the row before it is cut into bands 6 high, which is what makes the
      // ripples wavy instead of straight.
      const int bend = noise(x, y, 64, 22) / 8;
      const int ripple = ((y + bend) / 6) & 1 ? 10 : -6;
      const int n = noise(x, y, 16, 23) / 6;
      return shade(mix(p.groundDark, p.ground, 128 + n), ripple + n / 4);
    });
  }
  return paint(256, 256, [&](int x, int y) {
    // Finer noise counts for less: the weights 1/2, 1/4 and 1/8 add up to 7/8, so the sum stays
    // below the noise's own peak.
    const int n = noise(x, y, 32, 1) / 2 + noise(x, y, 8, 2) / 4 + noise(x, y, 4, 7) / 8;
    // Bands are 16 rows high, an even 16 of them in the picture, so light and dark still alternate
    // where it repeats.
    const int band = ((y >> 4) & 1) ? 8 : -6;
    return shade(mix(p.groundDark, p.ground, n), band);
  });
}

RgbImage TrackTheme::sky(const std::string& theme) {
  const Palette& p = paletteOf(theme);
  return paint(256, 256, [&](int x, int y) {
    // Height wraps around the picture: row 64 is 0, row 0 is 64, row 255 is 65 and row 224 is 96,
    // where the fade to skyHigh is complete.
    const int above = (64 - y) & 255;  // rows above the horizon
    const int t = above >= 96 ? 256 : above * 256 / 96;
    Rgb c = mix(p.skyLow, p.skyHigh, t);
    if (p.stars) {
      // About one texel in 97 is a star, at least half blended towards the cloud colour so that
      // brightness varies; the lowest rows stay free of them.
      if (above > 6 && hash(x, y, 31) % 97 == 0) c = mix(c, p.cloud, 128 + int(hash(x, y, 32) & 127));
    } else {
      // Doubling y squeezes the clouds to half their height. Subtracting 120 leaves only the noise
      // peaks, which reach full cloud colour at 64 above that threshold.
      const int cloud = noise(x, (y * 2) & 255, 32, 11) * 2 / 3 + noise(x, (y * 2) & 255, 8, 12) / 3 - 120;
      if (above > 4 && cloud > 0) c = mix(c, p.cloud, std::min(256, cloud * 4));
    }
    // A low skyline of hills (meadow), mesas (desert) or towers (night).
    const int hill = theme == "night"    ? ((hash(x / 12, 0, 33) % 7) * 3 + 2) * ((x % 12) < 10)
                     : theme == "desert" ? noise(x, 0, 64, 34) / 12 + ((noise(x, 0, 32, 35) > 150) ? 10 : 0)
                                         : noise(x, 0, 64, 36) / 10 + noise(x, 0, 16, 37) / 40;
    // The skyline height depends on x alone. Night towers are 2 to 20 rows high and 10 columns
    // wide; the 2 columns after each have height 0, so this test fails there and the sky shows
    // through.
    if (above < hill) {
      c = mix(p.groundDark, shade(p.groundDark, -20), above * 256 / (hill + 1));
      // Halving both coordinates makes windows of 2 x 2 texels, about one in nine of them lit.
      if (theme == "night" && (hash(x / 2, y / 2, 38) % 9) == 0) c = Rgb{240, 220, 120};
    }
    return c;
  });
}
