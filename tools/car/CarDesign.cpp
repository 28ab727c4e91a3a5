/*
 * Reads a car design from keyword lines and builds from it a fixed-point mesh and a 256 by 256
 * texture. Loading ends in the line parser, which range-checks each value as it stores it and
 * checks the speed profile as a whole once the last line is read. The mesh and texture builders
 * only read the stored fields, so a design has to be parsed before they reflect it. The two share
 * one layout: u runs round the body from the top centre and v runs from tail to nose, so a change
 * to one side of that mapping needs the other changed too.
 */
#include "CarDesign.h"

#include <algorithm>
#include <climits>
#include <cmath>

bool CarDesign::load(const std::string& fileName) {
  SourceText source;
  if (!source.load(fileName)) {
    error = source.getError();
    return false;
  }
  return parse(source);
}

// Values are stored as their lines are read, so after a failure the fields set by earlier lines
// keep their new values. The message is the one the source recorded in fail.
bool CarDesign::parse(SourceText& source) {
  error.clear();
  if (parseLines(source)) return true;
  error = source.getError();
  return false;
}

bool CarDesign::parseLines(SourceText& source) {
  // Stays at the last profile statement, because the whole-profile check runs after the loop and
  // needs a line to blame. It is 0 when there was no such statement.
  int profileLine = 0;
  for (const SourceText::Line& line : source.getLines()) {
    const std::vector<std::string>& w = line.words;
    const std::string& key = w[0];
    auto fail = [&](const std::string& message) { return source.fail(line.number, message); };
    auto real = [&](double lo, double hi, double& out) {
      if (w.size() != 2 || !SourceText::parseReal(w[1], lo, hi, out))
        return fail(key + " takes one number from " + std::to_string(lo).substr(0, 5) + " to " +
                    std::to_string(hi).substr(0, 5));
      return true;
    };
    auto color = [&](unsigned& out) {
      if (w.size() != 2 || !SourceText::parseColor(w[1], out)) return fail(key + " takes a colour #rrggbb");
      return true;
    };
    if (key == "length") {
      if (!real(0.06, 0.25, length)) return false;
    } else if (key == "width") {
      if (!real(0.02, 0.15, width)) return false;
    } else if (key == "height") {
      if (!real(0.01, 0.1, height)) return false;
    } else if (key == "nose") {
      if (!real(0.1, 0.9, nose)) return false;
    } else if (key == "fins") {
      long n;
      if (w.size() != 2 || !SourceText::parseInt(w[1], 0, 2, n)) return fail("fins takes 0, 1 or 2");
      fins = int(n);
    } else if (key == "paint") {
      if (!color(paint)) return false;
    } else if (key == "trim") {
      if (!color(trim)) return false;
    } else if (key == "canopy") {
      if (!color(canopy)) return false;
    } else if (key == "livery") {
      if (w.size() != 2 || (w[1] != "stripes" && w[1] != "checks" && w[1] != "flames" && w[1] != "chevrons" &&
                            w[1] != "band"))
        return fail("livery takes stripes, checks, flames, chevrons or band");
      livery = w[1];
    } else if (key == "profile") {
      long t, a, r;
      if (w.size() != 4 || !SourceText::parseInt(w[1], 0, INT_MAX, t) || !SourceText::parseInt(w[2], 0, 4096, a) ||
          !SourceText::parseInt(w[3], 0, 4096, r))
        return fail("profile takes THRESHOLD (0 to 2147483647) ACC TURN (0 to 4096)");
      // Tested before the push, so a ninth entry is reported at its own line.
      if (profile.size() == 8) return fail("a profile has at most 8 entries");
      profile.push_back(ProfileEntry{t, a, r});
      profileLine = line.number;
    } else {
      return fail("unknown statement \"" + key + "\"");
    }
  }
  const std::string problem = checkProfile(profile);
  if (!problem.empty()) return source.fail(profileLine, problem);
  return true;
}

// Returns an empty string for a good profile, otherwise the first problem found. Thresholds must
// rise strictly, so two equal ones are refused, and the last must be INT_MAX so that no speed lies
// beyond the table.
std::string CarDesign::checkProfile(const std::vector<ProfileEntry>& profile) {
  if (profile.empty()) return "no profile entries";
  if (profile.size() > 8) return "more than 8 profile entries";
  for (size_t i = 1; i < profile.size(); i++)
    if (profile[i].threshold <= profile[i - 1].threshold) return "profile thresholds must rise";
  if (profile.back().threshold != INT_MAX) return "the last profile entry must cover every speed (2147483647)";
  return "";
}

std::string CarDesign::profileText() const {
  std::string text;
  for (const ProfileEntry& e : profile)
    text += std::to_string(e.threshold) + " " + std::to_string(e.acc) + " " + std::to_string(e.turn) + "\n";
  return text;
}

namespace {

// Converts to 16.16 fixed point, rounding to nearest: 0.25 becomes 16384.
scalar fixed(double v) { return scalar(std::lround(v * 65536)); }

struct Builder {
  MeshFile mesh;
  // Adds a triangle wound so that its normal points away from `inside`.
  void triangle(int a, int b, int c, double ix, double iy, double iz) {
    // The sign of the dot product between the edge cross product and the direction from the inside
    // point to the centroid tells which way the face looks; if negative, swapping two corners
    // turns it round. Callers can therefore list corners in either direction. The inside point
    // comes in plain units and is scaled by 65536 to match the vertices. The products are taken in
    // double because they outgrow 32 bits.
    const MeshFile::VertexRecord &p = mesh.vertices[size_t(a)], &q = mesh.vertices[size_t(b)],
                                 &r = mesh.vertices[size_t(c)];
    const double ux = q.x - p.x, uy = q.y - p.y, uz = q.z - p.z;
    const double vx = r.x - p.x, vy = r.y - p.y, vz = r.z - p.z;
    const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    const double cx = (p.x + q.x + r.x) / 3.0 - ix * 65536, cy = (p.y + q.y + r.y) / 3.0 - iy * 65536,
                 cz = (p.z + q.z + r.z) / 3.0 - iz * 65536;
    if (nx * cx + ny * cy + nz * cz >= 0)
      mesh.addTriangle(a, b, c);
    else
      mesh.addTriangle(a, c, b);
  }
};

}  // namespace

MeshFile CarDesign::makeMesh() const {
  Builder b;
  const int segments = 8, rings = 8;
  // Rings from tail (t = 0) to nose (t = 1); the cross-section swells to
  // full size at `nose` and closes to a point at each end.
  std::vector<int> ringStart;
  // Scale of the cross-section at t. With nose 0.5 the first ring, t = 0.0625, gets sqrt(sin(11.25
  // degrees)), about 0.44, while the last, t = 0.9375, would get 0.195 and is held at 0.3. Both
  // divisions need nose strictly between 0 and 1, which the parser's 0.1 to 0.9 ensures.
  auto profileAt = [&](double t) {
    const double k = t < nose ? std::sqrt(std::sin(M_PI / 2 * t / nose)) : std::cos(M_PI / 2 * (t - nose) / (1 - nose));
    return std::max(0.3, k);
  };
  int tail = -1, tip = -1;
  for (int r = 0; r < rings; r++) {
    const double t = (r + 0.5) / rings;
    const double x = (t - 0.5) * length;
    const double k = profileAt(t);
    ringStart.push_back(int(b.mesh.vertices.size()));
    // Nine vertices for eight segments: the last repeats the first one's position but has u = 256
    // instead of 0, so the closing strip doesn't run the whole texture backwards.
    for (int s = 0; s <= segments; s++) {
      // theta 0 at the top centre, running round over the right side.
      const double theta = 2 * M_PI * s / segments;
      const double z = std::sin(theta) * width / 2 * k;
      double y = (1 + std::cos(theta)) / 2 * height * (0.35 + 0.65 * k);
      if (std::cos(theta) < 0) y *= 0.6;  // a flatter belly
      b.mesh.addVertex(fixed(x), fixed(y), fixed(z), fixed(256.0 * s / segments), fixed(256.0 * t));
    }
  }
  // The outer rings stop a sixteenth of the length short of each end; these two points close the
  // gaps with triangle fans.
  tail = b.mesh.addVertex(fixed(-length / 2), fixed(height * 0.35), 0, fixed(128), 0);
  tip = b.mesh.addVertex(fixed(length / 2), fixed(height * 0.2), 0, fixed(128), fixed(255));
  const double cy = height * 0.4;
  for (int r = 0; r + 1 < rings; r++)
    for (int s = 0; s < segments; s++) {
      const int a = ringStart[size_t(r)] + s, c = ringStart[size_t(r) + 1] + s;
      // Rings r and r + 1 lie at (r + 0.5) / 8 and (r + 1.5) / 8, so this is the axis point midway
      // between them, inside the hull.
      const double cx = ((r + 1.0) / rings - 0.5) * length;
      b.triangle(a, a + 1, c, cx, cy, 0);
      b.triangle(a + 1, c + 1, c, cx, cy, 0);
    }
  for (int s = 0; s < segments; s++) {
    b.triangle(tail, ringStart[0] + s, ringStart[0] + s + 1, -length / 2 + 0.01, cy, 0);
    const int last = ringStart[size_t(rings) - 1];
    b.triangle(tip, last + s, last + s + 1, length / 2 - 0.01, cy, 0);
  }
  // Tail fins: thin wedges standing on the rear deck, or two side pods.
  auto fin = [&](double zc, double lean) {
    const double x0 = -length * 0.42, x1 = -length * 0.1, top = height * 1.55;
    const double t = width * 0.04;
    const int base = int(b.mesh.vertices.size());
    const double pts[6][3] = {{x0, height * 0.6, zc - t}, {x1, height * 0.8, zc - t}, {x0 - length * 0.04, top, zc + lean - t},
                              {x0, height * 0.6, zc + t}, {x1, height * 0.8, zc + t}, {x0 - length * 0.04, top, zc + lean + t}};
    // The whole fin uses one texel, in the belly column just past the exhaust rows. No livery
    // reaches it, so fins show darkened paint.
    for (const auto& p : pts) b.mesh.addVertex(fixed(p[0]), fixed(p[1]), fixed(p[2]), fixed(128), fixed(16));
    const double ix = (x0 + x1) / 2 - length * 0.01, iy = height * 0.9, iz = zc + lean / 2;
    b.triangle(base, base + 1, base + 2, ix, iy, iz);
    b.triangle(base + 3, base + 4, base + 5, ix, iy, iz);
    b.triangle(base, base + 1, base + 4, ix, iy, iz);
    b.triangle(base, base + 4, base + 3, ix, iy, iz);
    b.triangle(base + 1, base + 2, base + 5, ix, iy, iz);
    b.triangle(base + 1, base + 5, base + 4, ix, iy, iz);
    b.triangle(base + 2, base, base + 3, ix, iy, iz);
    b.triangle(base + 2, base + 3, base + 5, ix, iy, iz);
  };
  if (fins == 1) fin(0, 0);
  if (fins == 2) {
    fin(-width * 0.3, -width * 0.08);
    fin(width * 0.3, width * 0.08);
  }
  // Side pods: two flat boxes low on each flank, the hover engines.
  for (int side = -1; side <= 1; side += 2) {
    const double x0 = -length * 0.38, x1 = length * 0.12, z0 = side * width * 0.42, z1 = side * width * 0.62;
    const double y0 = height * 0.05, y1 = height * 0.42;
    const int base = int(b.mesh.vertices.size());
    // The bits of i choose the corner: 1 for x, 2 for y, 4 for z. Corner 5 is thus x1, y0, z1.
    for (int i = 0; i < 8; i++)
      b.mesh.addVertex(fixed(i & 1 ? x1 : x0), fixed(i & 2 ? y1 : y0), fixed(i & 4 ? z1 : z0), fixed(64 + 128 * (side > 0)),
                       fixed(i & 1 ? 160 : 40));
    const double ix = (x0 + x1) / 2, iy = (y0 + y1) / 2, iz = (z0 + z1) / 2;
    // Corners go round each face's edge, so cutting from the first to the third gives two
    // triangles that cover it.
    const int faces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
    for (const auto& f : faces) {
      b.triangle(base + f[0], base + f[1], base + f[2], ix, iy, iz);
      b.triangle(base + f[0], base + f[2], base + f[3], ix, iy, iz);
    }
  }
  return b.mesh;
}

RgbImage CarDesign::makeTexture() const {
  RgbImage image(256, 256);
  // The floor of 12 keeps texels from turning black, which the game draws as transparent.
  auto channel = [](int v) { return uint32_t(std::clamp(v, 12, 255)); };
  auto shade = [&](unsigned rgb, int d) {
    return channel(int(rgb >> 16) + d) << 16 | channel(int((rgb >> 8) & 255) + d) << 8 | channel(int(rgb & 255) + d);
  };
  for (int v = 0; v < 256; v++) {
    for (int u = 0; u < 256; u++) {
      // u: 0 top centre, 64 right flank, 128 belly, 192 left flank.
      const int fromTop = u < 128 ? u : 256 - u;
      // Folds u about the top centre, so u = 200 gives 56 and patterns based on it mirror across
      // the car.
      unsigned c = paint;
      bool trimmed = false;
      // An unmatched livery leaves plain paint. Flames widen from 30 texels off the top: at v =
      // 100 the limit is 60 + 50 - 40 = 70, so fromTop 31 to 47 is trimmed. Chevrons colour one
      // 24-texel band in three, slanted two rows per texel.
      if (livery == "stripes") trimmed = (fromTop >= 6 && fromTop < 14) || (fromTop >= 54 && fromTop < 60);
      else if (livery == "checks") trimmed = v >= 96 && v < 160 && ((u / 16 + v / 16) & 1);
      else if (livery == "flames") trimmed = fromTop > 30 && fromTop < 80 && (fromTop - 30) * 4 < ((v * 7) % 64) + (v < 200 ? v / 2 : 0) - 40;
      else if (livery == "chevrons") trimmed = ((v + fromTop * 2) / 24) % 3 == 0 && fromTop < 70;
      else if (livery == "band") trimmed = (v >= 40 && v < 70) || (fromTop >= 40 && fromTop < 48);
      if (trimmed) c = trim;
      // The canopy: a dark glass bubble on the top, ahead of the middle.
      if (fromTop < 20 && v >= 130 && v < 200) c = shade(canopy, (v - 130) / 2 - fromTop);
      // From here on the order matters: shading applies over livery and canopy, while the exhaust
      // replaces whatever was chosen before it.
      if (fromTop > 96) c = shade(c, -70);                // the shadowed belly
      if (v > 240) c = shade(c, 30);                       // nose tip
      if (v < 14) c = 0x3c3c44 + 0x101010u * uint32_t(v & 1);  // exhaust
      // Grain of -4 to 4 from a fixed formula, so a design gives the same texture every time. This
      // last shade also applies the floor to each texel.
      image.set(u, v, shade(c, int((u * 7 + v * 13) % 9) - 4));
    }
  }
  return image;
}
