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

bool CarDesign::parse(SourceText& source) {
  error.clear();
  if (parseLines(source)) return true;
  error = source.getError();
  return false;
}

bool CarDesign::parseLines(SourceText& source) {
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
    } else if (key == "about") {
      // The words as written, one blank between them.
      about.clear();
      for (size_t i = 1; i < w.size(); i++) about += (i > 1 ? " " : "") + w[i];
      if (about.empty()) return fail("about takes a line of text");
      if (about.size() > MaxAboutLength)
        return fail("about takes at most " + std::to_string(MaxAboutLength) + " characters");
      for (char c : about)
        if (c < 32 || c > 126) return fail("about takes printable ASCII only");
    } else if (key == "profile") {
      long t, a, r;
      if (w.size() != 4 || !SourceText::parseInt(w[1], 0, INT_MAX, t) || !SourceText::parseInt(w[2], 0, 4096, a) ||
          !SourceText::parseInt(w[3], 0, 4096, r))
        return fail("profile takes THRESHOLD (0 to 2147483647) ACC TURN (0 to 4096)");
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

scalar fixed(double v) { return scalar(std::lround(v * 65536)); }

struct Builder {
  MeshFile mesh;
  // Adds a triangle wound so that its normal points away from `inside`.
  void triangle(int a, int b, int c, double ix, double iy, double iz) {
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
  // The renderer has no lighting and no depth buffer: it culls faces turned
  // away and paints the rest farthest first. A convex hull is therefore drawn
  // right from every side, so the body is one: an octagonal section (deck,
  // shoulders, flanks, a flat belly) swept along the length, widest low down
  // where the hover engines sit, tapering to a blunt nose and ending in a flat
  // tail. Only the fins stand out of it.
  Builder b;
  constexpr int segments = 8, rings = 12;
  // The half section from the top centre round the right flank to the belly
  // centre, as (across, up) fractions of the half width and the height.
  const double section[5][2] = {{0, 1}, {0.62, 0.9}, {1, 0.5}, {0.8, 0.06}, {0, 0}};
  // Along the length, t from the tail (0) to the nose (1): the width swells to
  // full at `nose` and narrows to a third at the tip, the deck falls towards
  // the nose; both are concave, so the hull stays convex.
  auto widthAt = [&](double t) {
    return t < nose ? 0.78 + 0.22 * std::sin(M_PI / 2 * t / nose) : 0.34 + 0.66 * std::cos(M_PI / 2 * (t - nose) / (1 - nose));
  };
  auto heightAt = [&](double t) { return t < 0.45 ? 0.88 + 0.12 * std::sin(M_PI / 2 * t / 0.45) : 0.28 + 0.72 * std::cos(M_PI / 2 * (t - 0.45) / 0.55); };
  std::vector<int> ringStart;
  for (int r = 0; r < rings; r++) {
    const double t = double(r) / (rings - 1);
    const double x = (t - 0.5) * length;
    const double halfWidth = width / 2 * widthAt(t), top = height * heightAt(t);
    ringStart.push_back(int(b.mesh.vertices.size()));
    for (int s = 0; s <= segments; s++) {
      // s = 0 .. 4 the right half (z > 0), 4 .. 8 the left, mirrored.
      const int k = s <= 4 ? s : segments - s;
      const double z = (s <= 4 ? 1 : -1) * section[k][0] * halfWidth;
      const double y = section[k][1] * top;
      b.mesh.addVertex(fixed(x), fixed(y), fixed(z), fixed(256.0 * s / segments), fixed(255.0 * t));
    }
  }
  // Any point inside a convex hull tells its faces' outside.
  const double ix = 0, iy = height * 0.4, iz = 0;
  for (int r = 0; r + 1 < rings; r++)
    for (int s = 0; s < segments; s++) {
      const int a = ringStart[size_t(r)] + s, c = ringStart[size_t(r) + 1] + s;
      b.triangle(a, a + 1, c, ix, iy, iz);
      b.triangle(a + 1, c + 1, c, ix, iy, iz);
    }
  // The flat tail and the blunt nose: fans round each end ring's middle.
  for (int end = 0; end < 2; end++) {
    const int ring = ringStart[end ? size_t(rings) - 1 : 0];
    const double t = end ? 1.0 : 0.0;
    const int centre = b.mesh.addVertex(fixed((t - 0.5) * length), fixed(height * heightAt(t) * 0.45), 0, fixed(128),
                                        fixed(end ? 255 : 4));
    for (int s = 0; s < segments; s++) b.triangle(centre, ring + s, ring + s + 1, ix, iy, iz);
  }
  // Tail fins: thin wedges standing on the rear deck, their feet sunk into it.
  auto fin = [&](double zc, double lean) {
    const double x0 = -length * 0.46, x1 = -length * 0.16, top = height * 1.6;
    const double foot = height * 0.8;
    const double t = width * 0.035;
    const int base = int(b.mesh.vertices.size());
    const double pts[6][3] = {{x0, foot, zc - t}, {x1, foot, zc - t}, {x0 - length * 0.03, top, zc + lean - t},
                              {x0, foot, zc + t}, {x1, foot, zc + t}, {x0 - length * 0.03, top, zc + lean + t}};
    for (const auto& p : pts) b.mesh.addVertex(fixed(p[0]), fixed(p[1]), fixed(p[2]), fixed(128), fixed(16));
    const double fx = (x0 + x1) / 2 - length * 0.01, fy = (foot + top) / 2 - height * 0.2, fz = zc + lean / 2;
    b.triangle(base, base + 1, base + 2, fx, fy, fz);
    b.triangle(base + 3, base + 4, base + 5, fx, fy, fz);
    b.triangle(base, base + 1, base + 4, fx, fy, fz);
    b.triangle(base, base + 4, base + 3, fx, fy, fz);
    b.triangle(base + 1, base + 2, base + 5, fx, fy, fz);
    b.triangle(base + 1, base + 5, base + 4, fx, fy, fz);
    b.triangle(base + 2, base, base + 3, fx, fy, fz);
    b.triangle(base + 2, base + 3, base + 5, fx, fy, fz);
  };
  if (fins == 1) fin(0, 0);
  if (fins == 2) {
    fin(-width * 0.28, -width * 0.06);
    fin(width * 0.28, width * 0.06);
  }
  return b.mesh;
}

RgbImage CarDesign::makeTexture() const {
  RgbImage image(256, 256);
  auto channel = [](int v) { return uint32_t(std::clamp(v, 12, 255)); };
  auto shade = [&](unsigned rgb, int d) {
    return channel(int(rgb >> 16) + d) << 16 | channel(int((rgb >> 8) & 255) + d) << 8 | channel(int(rgb & 255) + d);
  };
  for (int v = 0; v < 256; v++) {
    for (int u = 0; u < 256; u++) {
      // u: 0 top centre, 64 right flank, 128 belly, 192 left flank.
      const int fromTop = u < 128 ? u : 256 - u;
      unsigned c = paint;
      bool trimmed = false;
      if (livery == "stripes") trimmed = (fromTop >= 6 && fromTop < 14) || (fromTop >= 54 && fromTop < 60);
      else if (livery == "checks") trimmed = v >= 96 && v < 160 && ((u / 16 + v / 16) & 1);
      else if (livery == "flames") trimmed = fromTop > 30 && fromTop < 80 && (fromTop - 30) * 4 < ((v * 7) % 64) + (v < 200 ? v / 2 : 0) - 40;
      else if (livery == "chevrons") trimmed = ((v + fromTop * 2) / 24) % 3 == 0 && fromTop < 70;
      else if (livery == "band") trimmed = (v >= 40 && v < 70) || (fromTop >= 40 && fromTop < 48);
      if (trimmed) c = trim;
      // The canopy: a dark glass bubble on the top, ahead of the middle.
      if (fromTop < 20 && v >= 130 && v < 200) c = shade(canopy, (v - 130) / 2 - fromTop);
      // No lighting in the renderer: each panel of the section carries its
      // own light, brightest on the deck, darkest under the belly, with
      // sharp changes at the edges so the shape reads from any side.
      if (fromTop >= 96) c = shade(c, -80);
      else if (fromTop >= 64) c = shade(c, -38);
      else if (fromTop >= 32) c = shade(c, -6);
      else c = shade(c, 22);
      if (v > 240) c = shade(c, 30);                       // nose tip
      if (v < 14) c = 0x3c3c44 + 0x101010u * uint32_t(v & 1);  // exhaust
      image.set(u, v, shade(c, int((u * 7 + v * 13) % 9) - 4));
    }
  }
  return image;
}
