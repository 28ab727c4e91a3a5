#include "TrackTheme.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "ContentFiles.h"
#include "TextureNoise.h"
#include "TrackTiles.h"

namespace {

using TextureNoise::hash;
using TextureNoise::mix;
using TextureNoise::noise;
using TextureNoise::Rgb;

struct Palette {
  Rgb ground, groundDark;    // the land around the track
  Rgb skyLow, skyHigh;       // haze at the horizon, colour overhead
  Rgb cloud;
  Rgb hills;                 // the skyline nearest the track
  Rgb asphalt;
  Rgb kerbA, kerbB;          // chosen to stand out against the ground
  Rgb dirt;
  Rgb turboA, turboB;
  Rgb recharge, rechargeMark;
  Rgb bounceA, bounceB;
  Rgb wall;
};

const Palette meadow{{70, 130, 45},   {45, 100, 35},   {210, 225, 235}, {45, 95, 185},  {250, 250, 250},
                     {40, 90, 40},    {96, 96, 100},   {205, 35, 35},   {235, 235, 235}, {135, 95, 50},
                     {250, 205, 40},  {215, 90, 25},   {35, 150, 215},  {225, 250, 255}, {240, 210, 30},
                     {40, 40, 48},    {150, 150, 140}};
// The desert's road is a cool grey and its kerbs red and white: sand is
// brown-yellow, and a brown road or orange kerbs melt into it.
const Palette desert{{215, 175, 110}, {185, 140, 85},  {250, 215, 165}, {215, 120, 70}, {255, 235, 200},
                     {150, 85, 55},   {88, 88, 96},    {200, 30, 35},   {250, 250, 250}, {165, 90, 50},
                     {255, 225, 60},  {230, 70, 40},   {40, 170, 170},  {230, 255, 245}, {250, 200, 40},
                     {70, 45, 35},    {120, 70, 60}};
const Palette night{{24, 28, 56},     {16, 16, 40},    {80, 40, 115},   {10, 12, 40},   {160, 150, 220},
                    {20, 18, 48},     {58, 54, 78},    {230, 40, 200},  {40, 220, 235}, {90, 70, 80},
                    {120, 255, 120},  {20, 150, 60},   {40, 80, 230},   {190, 240, 255}, {250, 230, 60},
                    {60, 20, 90},     {110, 100, 150}};
// Snow is nearly white, so the kerbs are red and a deep blue, never white.
const Palette snow{{232, 238, 246},   {190, 202, 222}, {225, 232, 242}, {80, 125, 190},  {250, 252, 255},
                   {105, 120, 150},   {72, 74, 84},    {210, 30, 40},   {30, 50, 130},   {135, 120, 110},
                   {255, 170, 30},    {220, 60, 20},   {30, 170, 200},  {225, 255, 255}, {250, 210, 40},
                   {40, 50, 90},      {150, 185, 215}};
// Concrete and rust: a near-black road between yellow and black hazard kerbs.
const Palette industrial{{128, 126, 120}, {96, 94, 92},   {205, 160, 115}, {90, 95, 110},  {170, 165, 160},
                         {60, 58, 62},    {48, 48, 54},   {245, 200, 20},  {28, 28, 30},   {110, 85, 60},
                         {255, 120, 20},  {40, 40, 40},   {60, 200, 90},   {230, 255, 230}, {255, 220, 0},
                         {30, 30, 30},    {150, 80, 45}};

Palette paletteOf(const TrackTheme::Look& look) {
  Palette p = look.theme == "desert"       ? desert
              : look.theme == "night"      ? night
              : look.theme == "snow"       ? snow
              : look.theme == "industrial" ? industrial
                                           : meadow;
  if (look.dusk) {
    // A low sun: a warm horizon under a violet sky, the land and skyline in
    // shadow. The road and its tiles keep their colours so that the kerbs
    // still stand out.
    p.skyLow = mix(p.skyLow, {250, 140, 70}, 190);
    p.skyHigh = mix(p.skyHigh, {60, 45, 120}, 190);
    p.cloud = mix(p.cloud, {250, 165, 130}, 160);
    p.ground = mix(p.ground, {60, 40, 70}, 80);
    p.groundDark = mix(p.groundDark, {40, 25, 55}, 80);
    p.hills = mix(p.hills, {40, 25, 50}, 110);
  }
  return p;
}

// Channels stay at 12 or more: black is the game's transparent colour, and
// the screen's 5-bit channels turn anything darker into it.
int channel(int v) { return std::clamp(v, 12, 255); }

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

Rgb grain(Rgb base, int x, int y, uint32_t seed, int amount) {
  return shade(base, int(hash(x, y, seed) % unsigned(amount)) - amount / 2);
}

// Distance between two columns of a picture that wraps every 256 texels.
int wrapDistance(int a, int b) {
  const int d = std::abs(a - b) & 255;
  return std::min(d, 256 - d);
}

// How much of the sky texel `above` rows over the horizon a shape of the
// given height covers, 0 .. 256; heights are in 1/256 texel, so a slope's
// edge is blended over one texel instead of stepping.
int cover(int above, int height256) { return std::clamp(height256 - above * 256, 0, 256); }

// Colour c laid over what is there by coverage k (0 .. 256).
Rgb over(Rgb under, Rgb c, int k) { return k <= 0 ? under : mix(under, c, k); }

// A soft disc (sun or moon) of radius r at column cx, `ca` rows up; the
// sky is stretched twice as much across as down, so the disc is drawn
// half as wide in texels to look round.
int disc(int x, int above, int cx, int ca, int r) {
  const int dx = wrapDistance(x, cx) * 2, dy = above - ca;
  const int d2 = dx * dx + dy * dy, r2 = r * r;
  if (d2 >= r2 + 2 * r) return 0;
  if (d2 <= r2 - 2 * r) return 256;
  return (r2 + 2 * r - d2) * 256 / (4 * r);
}

uint32_t seedOf(const TrackTheme::Look& look, uint32_t base) { return base + uint32_t(look.seed) * 101u; }

// The skyline of each theme, drawn over the sky gradient at column x,
// `above` rows over the horizon.
Rgb meadowSkyline(const TrackTheme::Look& look, const Palette& p, Rgb c, int x, int above) {
  const int far = 6 * 256 + noise(x, 0, 64, seedOf(look, 36)) * 10 + noise(x, 0, 32, seedOf(look, 37)) * 3;
  c = over(c, mix(p.hills, p.skyLow, 150), cover(above, far));
  const int near = 2 * 256 + noise(x, 0, 32, seedOf(look, 38)) * 7;
  return over(c, mix(p.hills, shade(p.hills, 30), above * 256 / 10 > 256 ? 256 : above * 256 / 10), cover(above, near));
}

Rgb desertSkyline(const TrackTheme::Look& look, const Palette& p, Rgb c, int x, int above) {
  const int dunes = 2 * 256 + noise(x, 0, 64, seedOf(look, 34)) * 5;
  // Mesas: flat tops where the noise is high, steep sides where it rises.
  const int rise = std::clamp((noise(x, 0, 64, seedOf(look, 35)) - 115) * 6, 0, 256);
  const int mesa = rise * 16;
  c = over(c, mix(p.hills, p.skyLow, 110), cover(above, dunes));
  const Rgb rock = mix(p.hills, shade(p.hills, 25), ((above / 3) & 1) ? 70 : 0);
  return over(c, rock, cover(above, mesa));
}

Rgb nightSkyline(const TrackTheme::Look& look, const Palette& p, Rgb c, int x, int above) {
  // A far row of dim towers, then the near towers with lit windows; every
  // edge is straight and every window two texels square.
  // The far towers are two near ones wide and their gaps fall inside near
  // towers, so no sliver of sky one texel wide shows between the rows.
  const uint32_t farBlock = uint32_t(x + 5) / 20;
  const int farHeight = 8 + int(hash(farBlock, 1, seedOf(look, 33)) % 14);
  if ((x + 5) % 20 < 17 && above < farHeight) c = mix(p.hills, p.skyLow, 90);
  const uint32_t block = uint32_t(x) / 10;
  const int height = 4 + int(hash(block, 0, seedOf(look, 33)) % 8) * 2;
  if (x % 10 >= 8 || above >= height) return c;
  c = p.hills;
  const int column = x % 10, row = above % 4;
  if (column >= 2 && column < 6 && (row == 1 || row == 2) && above + 1 < height &&
      hash(block * 2 + uint32_t(column / 4), uint32_t(above / 4), seedOf(look, 38)) % 3 == 0)
    c = Rgb{240, 220, 120};
  return c;
}

Rgb snowSkyline(const TrackTheme::Look& look, const Palette& p, Rgb c, int x, int above) {
  // Peaks as straight-sided cones with snow caps; a far range pale in the
  // haze, a near one in blue rock.
  for (int layer = 0; layer < 2; layer++) {
    int top = -4096;
    const int count = layer == 0 ? 7 : 10;
    for (int i = 0; i < count; i++) {
      const uint32_t h = hash(uint32_t(i), uint32_t(layer), seedOf(look, 40));
      const int cx = i * 256 / count + int(h % 17);
      const int height = (layer == 0 ? 18 : 8) + int((h >> 8) % (layer == 0 ? 16 : 12));
      const int slope = layer == 0 ? 300 : 360;  // 1/256 texel a column
      // Rounded over the top three columns, and ridges meeting in a
      // rounded valley: a sharp tip or notch would be a lone texel.
      const int d = wrapDistance(x, cx);
      const int here = height * 256 - (d <= 3 ? slope * d * d / 6 : slope * (2 * d - 3) / 2);
      const int gap = std::abs(here - top), soft = 1536;
      top = std::max(top, here) + (gap < soft ? (soft - gap) * (soft - gap) / (4 * soft) : 0);
    }
    top += noise(x, layer * 64, 16, seedOf(look, 41)) * 2;
    const Rgb rock = layer == 0 ? mix(p.hills, p.skyLow, 170) : p.hills;  // the far range in haze
    const Rgb ice = layer == 0 ? mix(Rgb{245, 248, 255}, p.skyLow, 60) : Rgb{240, 244, 250};
    // A snow line at a height of its own for each range, waving gently;
    // blended over two texels so that a peak just reaching it gets a soft
    // cap, not a lone white texel.
    const int snowLine = (layer == 0 ? 15 : 9) * 256 + noise(x, 128 + layer, 64, seedOf(look, 42)) * 3;
    const int snowy = std::clamp((above * 256 - snowLine) / 2, 0, 256);
    c = over(c, mix(rock, ice, snowy), cover(above, top));
  }
  return c;
}

Rgb industrialSkyline(const TrackTheme::Look& look, const Palette& p, Rgb c, int x, int above) {
  // Sheds with saw-tooth roofs, and chimneys trailing smoke.
  const uint32_t block = uint32_t(x) / 24;
  const uint32_t h = hash(block, 0, seedOf(look, 45));
  const int base = (5 + int(h % 6)) * 256;
  const int tooth = (h & 64) ? (x % 8) * 64 : 0;
  int height = base + tooth;
  const int inBlock = x % 24;
  const bool chimney = (h & 128) && inBlock >= 14 && inBlock < 17;
  const int stack = (18 + int((h >> 8) % 12)) * 256;
  if (chimney) height = stack;
  // Smoke: a soft plume leaning east from the top of each chimney, fading
  // towards its edges and as it rises.
  if (h & 128) {
    const int up = above - stack / 256;
    if (up > 0) {
      const int centre = 15 + up / 6, halfWidth = 2 + up / 4;
      const int side = std::max(0, 256 - std::abs(inBlock - centre) * 256 / halfWidth);
      const int puff = 128 + noise((x * 2) & 255, (above * 3) & 255, 32, seedOf(look, 46)) / 2;
      const int fade = std::max(0, 256 - up * 13);  // gone before the next shed
      c = over(c, p.cloud, side * puff / 256 * fade / 256 * 3 / 4);
    }
  }
  Rgb wall = mix(p.hills, shade(p.hills, 20), int(h >> 16) & 127);
  if (chimney && above * 256 >= stack - 3 * 256 && above * 256 < stack - 256) wall = Rgb{170, 50, 40};
  return over(c, wall, cover(above, height));
}

}  // namespace

const char* const TrackTheme::Names[] = {"meadow", "desert", "night", "snow", "industrial", nullptr};

bool TrackTheme::exists(const std::string& theme) {
  for (int i = 0; Names[i]; i++)
    if (theme == Names[i]) return true;
  return false;
}

RgbImage TrackTheme::tile(const Look& look, int id) {
  const Palette p = paletteOf(look);
  switch (id) {
    case TrackTiles::AsphaltLight:
      return paint(32, 32, [&](int x, int y) { return grain(shade(p.asphalt, 8), x, y, 4, 24); });
    case TrackTiles::AsphaltDark:
      return paint(32, 32, [&](int x, int y) { return grain(shade(p.asphalt, -8), x, y, 5, 24); });
    case TrackTiles::DirtTile:
    case TrackTiles::DirtDark:
      return paint(32, 32, [&, id](int x, int y) {
        const int n = noise(x * 8, y * 8, 64, 6 + id) / 4;
        return grain(shade(p.dirt, n - 32 - (id == TrackTiles::DirtDark ? 14 : 0)), x, y, 7, 30);
      });
    case TrackTiles::TurboTile:
      // Chevrons along both axes read as "go" from any direction.
      return paint(32, 32, [&](int x, int y) {
        const int dy = y < 16 ? 15 - y : y - 16;
        return ((x + dy) / 4) & 1 ? p.turboA : p.turboB;
      });
    case TrackTiles::RechargeTile:
      return paint(32, 32, [&](int x, int y) {
        const bool mark = (x >= 13 && x < 19 && y >= 6 && y < 26) || (y >= 13 && y < 19 && x >= 6 && x < 26);
        return mark ? p.rechargeMark : grain(p.recharge, x, y, 8, 16);
      });
    case TrackTiles::BounceTile:
      return paint(32, 32, [&](int x, int y) { return ((x + y) / 6) & 1 ? p.bounceA : p.bounceB; });
    case TrackTiles::KerbRed:
      return paint(32, 32, [&](int x, int y) { return grain(p.kerbA, x, y, 9, 12); });
    case TrackTiles::KerbWhite:
      return paint(32, 32, [&](int x, int y) { return grain(p.kerbB, x, y, 10, 12); });
    case TrackTiles::WallTile:
      return paint(32, 32, [&](int x, int y) {
        const bool joint = y % 16 == 0 || (x + (y / 16) * 8) % 16 == 0;
        return joint ? shade(p.wall, -50) : grain(p.wall, x, y, 11, 20);
      });
    case TrackTiles::StartLine:
      return paint(32, 32, [&](int x, int y) {
        return ((x / 8) + (y / 8)) & 1 ? Rgb{240, 240, 240} : Rgb{24, 24, 28};
      });
    default:
      return paint(32, 32, [&](int x, int y) { return grain(p.asphalt, x, y, 3, 24); });
  }
}

RgbImage TrackTheme::ground(const Look& look) {
  const Palette p = paletteOf(look);
  if (look.theme == "night") {
    // A dark plain with a glowing grid, one line every 32 texels.
    return paint(256, 256, [&](int x, int y) {
      const int n = noise(x, y, 32, seedOf(look, 21)) / 8;
      const bool line = x % 32 == 0 || y % 32 == 0;
      return line ? Rgb{90, 50, 160} : shade(mix(p.groundDark, p.ground, n * 8), n - 16);
    });
  }
  if (look.theme == "desert") {
    // Sand with ripples that bend with a large noise.
    return paint(256, 256, [&](int x, int y) {
      const int bend = noise(x, y, 64, seedOf(look, 22)) / 8;
      const int ripple = ((y + bend) / 6) & 1 ? 10 : -6;
      const int n = noise(x, y, 16, seedOf(look, 23)) / 6;
      return shade(mix(p.groundDark, p.ground, 128 + n), ripple + n / 4);
    });
  }
  if (look.theme == "snow") {
    // Drifts in blue shadow, and a dark pine here and there.
    return paint(256, 256, [&](int x, int y) {
      const int n = noise(x, y, 64, seedOf(look, 24)) / 2 + noise(x, y, 16, seedOf(look, 25)) / 3 +
                    noise(x, y, 4, seedOf(look, 26)) / 8;
      Rgb c = mix(p.groundDark, p.ground, std::min(256, n * 3 / 2));
      const uint32_t cell = hash(uint32_t(x / 16), uint32_t(y / 16), seedOf(look, 27));
      if (cell % 5 == 0) {
        const int cx = x / 16 * 16 + 4 + int(cell >> 8) % 8, cy = y / 16 * 16 + 4 + int(cell >> 12) % 8;
        const int d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
        if (d2 <= 5) c = Rgb{30, 70, 45};
        else if (d2 <= 9) c = mix(c, Rgb{60, 80, 110}, 120);
      }
      return c;
    });
  }
  if (look.theme == "industrial") {
    // Concrete slabs of differing wear, dark joints and oil stains.
    return paint(256, 256, [&](int x, int y) {
      if (x % 32 == 0 || y % 32 == 0) return shade(p.groundDark, -30);
      const int slab = int(hash(uint32_t(x / 32), uint32_t(y / 32), seedOf(look, 28)) % 40) - 20;
      const int stain = std::max(0, noise(x, y, 32, seedOf(look, 29)) - 170);
      const Rgb c = grain(shade(p.ground, slab), x, y, seedOf(look, 30), 14);
      return mix(c, Rgb{40, 38, 40}, std::min(200, stain * 3));
    });
  }
  return paint(256, 256, [&](int x, int y) {
    const int n = noise(x, y, 32, seedOf(look, 1)) / 2 + noise(x, y, 8, seedOf(look, 2)) / 4 +
                  noise(x, y, 4, seedOf(look, 7)) / 8;
    const int band = ((y >> 4) & 1) ? 8 : -6;
    return shade(mix(p.groundDark, p.ground, n), band);
  });
}

RgbImage TrackTheme::sky(const Look& look) {
  const Palette p = paletteOf(look);
  const int sunX = int(hash(1, 2, seedOf(look, 50)) & 255);
  return paint(256, 256, [&](int x, int y) {
    const int above = (64 - y) & 255;  // rows above the horizon
    if (y > 64) return p.hills;        // below the horizon: never shown
    const int t = above >= 96 ? 256 : above * 256 / 96;
    Rgb c = mix(p.skyLow, p.skyHigh, t);
    if (look.theme == "night") {
      c = over(c, Rgb{235, 235, 215}, disc(x, above, sunX, 44, 7));
    } else if (look.theme == "desert" || look.dusk) {
      // The sun, with a glow around it.
      const int ca = look.dusk ? 14 : 46;
      c = over(c, mix(p.skyLow, Rgb{255, 250, 220}, 128), disc(x, above, sunX, ca, 22) / 3);
      c = over(c, Rgb{255, 245, 200}, disc(x, above, sunX, ca, 9));
    }
    if (look.theme != "night") {
      // Broad, soft clouds, flatter than they are wide.
      const int v = (y * 3) & 255;
      const int cloud = noise(x, v, 64, seedOf(look, 11)) * 2 / 3 + noise(x, v, 32, seedOf(look, 12)) / 3 - 135;
      const int fadeIn = std::min(256, std::max(0, (above - 6) * 32));
      if (cloud > 0) c = over(c, p.cloud, std::min(220, cloud * 3) * fadeIn / 256);
    }
    if (look.theme == "night") return nightSkyline(look, p, c, x, above);
    if (look.theme == "desert") return desertSkyline(look, p, c, x, above);
    if (look.theme == "snow") return snowSkyline(look, p, c, x, above);
    if (look.theme == "industrial") return industrialSkyline(look, p, c, x, above);
    return meadowSkyline(look, p, c, x, above);
  });
}

bool TrackTheme::writeTiles(const Look& look, const std::vector<unsigned char>& tiles, const std::string& directory,
                            std::string& error) {
  bool used[256] = {};
  for (unsigned char t : tiles) used[t] = true;
  for (int id = 1; id < 256; id++)
    if (used[id] &&
        !ContentFiles::writePng(directory + "/tile" + std::to_string(id) + ".png", toScreenDepth(tile(look, id)), error))
      return false;
  return true;
}

RgbImage TrackTheme::toScreenDepth(RgbImage image) {
  for (uint32_t& p : image.pixels) p &= 0xF8FCF8;
  return image;
}
