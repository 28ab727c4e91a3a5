#include "TrackBuilder.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "ContentFiles.h"
#include "FixedPointMath.h"

namespace {

// The largest r with r * r <= v, by bisection.
int isqrt(int64_t v) {
  int64_t low = 0, high = 1 << 16;
  while (low < high) {
    const int64_t mid = (low + high + 1) / 2;
    if (mid * mid <= v) {
      low = mid;
    } else {
      high = mid - 1;
    }
  }
  return static_cast<int>(low);
}

// A cell-unit coordinate (16.16) to the cell that contains it.
int cellOf(scalar c) {
  return c >> 16;
}

}  // namespace

TrackBuilder::TrackBuilder() : TrackBuilder(Options()) {}

TrackBuilder::TrackBuilder(const Options& _options) : options(_options), tiles(Track::MapSize * Track::MapSize, 0) {
  build();
}

unsigned char& TrackBuilder::at(int cx, int cy) {
  // The map is stored shifted by half its size against cell coordinates.
  return tiles[((cy + 128) & 255) * Track::MapSize + ((cx + 128) & 255)];
}

void TrackBuilder::build() {
  std::memset(&header, 0, sizeof header);
  header.w = Track::MapSize;
  header.h = Track::MapSize;
  buildTiles();
  buildGates();
  buildPath();
}

void TrackBuilder::buildTiles() {
  const int L = options.straight, R = options.radius, W = options.halfWidth;
  for (int cy = 0; cy < 256; cy++) {
    for (int cx = 0; cx < 256; cx++) {
      // Half-cell units measured from the world origin to the cell's centre.
      const int x2 = 2 * (cx - 128) + 1, z2 = 2 * (cy - 128) + 1;
      const int ex2 = x2 < -2 * L ? x2 + 2 * L : x2 > 2 * L ? x2 - 2 * L : 0;
      const int d2 = isqrt(int64_t(ex2) * ex2 + int64_t(z2) * z2) - 2 * R;  // from the centre line, outwards
      unsigned char tile = 0;
      if (d2 >= -2 * W && d2 <= 2 * W) {
        tile = 1;
        if (options.specials) {
          const int dx = cx - 128, dz = cy - 128;
          if (dz < 0 && dx >= -L + 4 && dx <= -L + 6) tile = 8;             // turbo out of the left curve
          if (dz > 0 && d2 > 2 * 3 && dx >= -10 && dx <= 10) tile = 18;     // recharge on the outer lane
          if (dx > L && d2 < -2 * 4) tile = 4;                              // dirt inside the right curve
          if (dz > 0 && dx >= L - 8 && dx <= L - 8) tile = 24;              // a bounce row
        }
      } else if (d2 >= -2 * (W + options.border) && d2 <= 2 * (W + options.border)) {
        tile = 32;
      }
      at(cx, cy) = tile;
    }
  }
}

void TrackBuilder::buildGates() {
  const int L = options.straight, R = options.radius, W = options.halfWidth;
  // Each gate's left-to-right direction is its crossing direction turned a
  // quarter turn, so that cars facing along the road see the line's normal
  // pointing back at them.
  const int gate[4][4] = {
      {128, 128 - R - W, 128, 128 - R + W},                  // start line, bottom straight, driving +x
      {128 + L + R + W, 128, 128 + L + R - W, 128},          // right curve, driving +z
      {128, 128 + R + W, 128, 128 + R - W},                  // top straight, driving -x
      {128 - L - R - W, 128, 128 - L - R + W, 128},          // left curve, driving -z
  };
  for (int n = 0; n < 4; n++) {
    header.gate[n].leftX = static_cast<int16_t>(gate[n][0]);
    header.gate[n].leftY = static_cast<int16_t>(gate[n][1]);
    header.gate[n].rightX = static_cast<int16_t>(gate[n][2]);
    header.gate[n].rightY = static_cast<int16_t>(gate[n][3]);
  }
}

void TrackBuilder::buildPath() {
  const scalar L = FPInt(options.straight), R = FPInt(options.radius);
  const scalar64 straight = 2 * scalar64(L);
  const scalar64 arc = scalar64(R) * PI >> 16;
  const scalar64 perimeter = 2 * straight + 2 * arc;
  path.clear();
  for (int k = 0; k < options.nodes; k++) {
    scalar64 s = perimeter * k / options.nodes;
    scalar x, z;
    if (s < straight) {
      x = scalar(-L + s);
      z = -R;
    } else if ((s -= straight) < arc) {
      const scalar phi = scalar((s << 16) / R);
      x = L + FPMul(R, FPSin(phi));
      z = -FPMul(R, FPCos(phi));
    } else if ((s -= arc) < straight) {
      x = scalar(L - s);
      z = R;
    } else {
      s -= straight;
      const scalar phi = scalar((s << 16) / R);
      x = -L - FPMul(R, FPSin(phi));
      z = FPMul(R, FPCos(phi));
    }
    path.push_back(Track::AiPathNode{static_cast<uint16_t>(128 + cellOf(x)), static_cast<uint16_t>(128 + cellOf(z))});
  }
}

bool TrackBuilder::makeDirectories(const std::string& path) {
  for (size_t i = 1; i <= path.size(); i++) {
    if (i == path.size() || path[i] == '/') {
      const std::string part = path.substr(0, i);
      if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return false;
    }
  }
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool TrackBuilder::writeImage(const std::string& path, int r, int g, int b) {
  RgbImage image(8, 8);
  for (uint32_t& p : image.pixels) p = uint32_t(r & 0xff) << 16 | uint32_t(g & 0xff) << 8 | uint32_t(b & 0xff);
  std::string error;
  return ContentFiles::writePng(path, image, error);
}

bool TrackBuilder::write(const std::string& dataDirectory, const std::string& name) const {
  const std::string directory = dataDirectory + "/tracks/" + name;
  if (!makeDirectories(directory)) return false;
  bool ok = Track::writeTrackFile((directory + "/track.trk").c_str(), header, tiles.data(), path.data(),
                                  static_cast<int>(path.size()));
  bool used[256] = {};
  for (unsigned char t : tiles) used[t] = true;
  for (int t = 1; t < 256; t++) {
    if (!used[t]) continue;
    const std::string image = dataDirectory + "/tracks/tile" + std::to_string(t) + ".png";
    ok = writeImage(image, (t * 73) & 255, (t * 151) & 255, (t * 29) & 255) && ok;
  }
  return ok;
}
