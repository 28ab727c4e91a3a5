/*
 * Turns a parsed track source into a tile map, gate lines and a list of path nodes. compile runs
 * the steps in a fixed order, as each reads members the earlier ones filled: the sampled centre
 * line gives the lap length, the length turns zone ends into percentages, and each cell near the
 * road is tied to its closest spot on that line before tiles are painted. Lanes go on after the
 * main road because they give way to it, and gates after both because their ends are tested
 * against the tiles. Positions along the lap are in cells, zone and gate positions in percent.
 */
#include "TrackCompiler.h"

#include <algorithm>
#include <cmath>

namespace {

// Catmull-Rom through p1 .. p2 with neighbours p0 and p3.
double spline(double p0, double p1, double p2, double p3, double t) {
  // Gives exactly p1 at t = 0 and p2 at t = 1, so neighbouring segments meet at the author's
  // points.
  return 0.5 * (2 * p1 + (p2 - p0) * t + (2 * p0 - 5 * p1 + 4 * p2 - p3) * t * t +
                (3 * p1 - p0 - 3 * p2 + p3) * t * t * t);
}

// Takes no seed, so a cell gets the same tile variant in every build and in both the road and the
// lane pass.
uint32_t hash(uint32_t x, uint32_t y) {
  uint32_t h = x * 0x85ebca6bu ^ y * 0xc2b2ae35u ^ 0x9e3779b1u;
  h ^= h >> 15;
  h *= 0x2c1b3c6du;
  h ^= h >> 12;
  return h;
}

bool inZone(const TrackSource::Zone& z, double p, double across) {
  // p stays within one lap while a zone across the start ends beyond 100, hence the second test.
  // For a zone from 95 to 105, p = 97 matches directly and p = 3 matches as 103.
  const bool along = (p >= z.from && p < z.to) || (p + 100 >= z.from && p + 100 < z.to);
  return along && (!z.across || (across >= z.acrossFrom && across < z.acrossTo));
}

// Samples an open or closed curve through the points, at most a quarter cell
// apart, with the index of the point each sample follows.
template <class F>
void sampleCurve(const std::vector<double>& xs, const std::vector<double>& ys, bool closed, F emit) {
  const int n = static_cast<int>(xs.size());
  const int segments = closed ? n : n - 1;
  // The spline needs a neighbour on either side: a closed curve wraps round (-1 becomes n - 1), an
  // open one repeats its end point.
  auto at = [&](int i) {
    if (closed) return ((i % n) + n) % n;
    return std::clamp(i, 0, n - 1);
  };
  for (int i = 0; i < segments; i++) {
    const int i0 = at(i - 1), i1 = at(i), i2 = at(i + 1), i3 = at(i + 2);
    const double chord = std::hypot(xs[i2] - xs[i1], ys[i2] - ys[i1]);
    // Four steps per cell of chord: 2.5 cells give 10 steps. Very short chords still get 4, so a
    // tight bend keeps its shape.
    const int steps = std::max(4, static_cast<int>(std::ceil(chord * 4)));
    for (int k = 0; k < steps; k++) {
      // t stops short of 1, because the next segment emits that point as its own t = 0; emitting
      // it twice would give a segment of no length. An open curve has no next segment, so its last
      // point is added after the loop.
      const double t = double(k) / steps;
      emit(spline(xs[i0], xs[i1], xs[i2], xs[i3], t), spline(ys[i0], ys[i1], ys[i2], ys[i3], t), i, t);
    }
  }
  if (!closed) emit(xs[n - 1], ys[n - 1], n - 1, 0.0);
}

// Visits every map cell within margin cells of the bounding box of the
// segment from (ax, ay) to (bx, by), with the point of the segment nearest the
// cell's centre: t along the segment (0..1) and the offset (qx, qy) from that
// point to the centre.
template <class F>
void forCellsNear(double ax, double ay, double bx, double by, int margin, F visit) {
  const double ex = bx - ax, ey = by - ay, len2 = ex * ex + ey * ey;
  // Clamping keeps the visited cells inside the map, so callers can index their arrays unchecked.
  // For a segment far outside, the lower bound passes the upper one and nothing is visited.
  const int x0 = std::max(0, static_cast<int>(std::floor(std::min(ax, bx))) - margin);
  const int x1 = std::min(255, static_cast<int>(std::floor(std::max(ax, bx))) + margin);
  const int y0 = std::max(0, static_cast<int>(std::floor(std::min(ay, by))) - margin);
  const int y1 = std::min(255, static_cast<int>(std::floor(std::max(ay, by))) + margin);
  for (int cy = y0; cy <= y1; cy++) {
    for (int cx = x0; cx <= x1; cx++) {
      const double px = cx + 0.5 - ax, py = cy + 0.5 - ay;
      // A segment of no length counts as its starting point, which avoids dividing by zero.
      const double t = len2 > 0 ? std::clamp((px * ex + py * ey) / len2, 0.0, 1.0) : 0;
      visit(cx, cy, t, px - ex * t, py - ey * t);
    }
  }
}

}  // namespace

bool TrackCompiler::compile(const TrackSource& source, std::string& error) {
  // All per-cell data starts afresh, so one compiler object can compile source after source.
  tiles.assign(Track::MapSize * Track::MapSize, NoTile);
  tileLine.assign(tiles.size(), 0);
  places.assign(tiles.size(), Place());
  sampleCentre(source);
  // Every check walks the lap; a longer one than the map can sensibly hold
  // would keep them (and the player) waiting.
  if (length > MaxLength) {
    error = source.where(source.points.front().line, "the lap is " + std::to_string(int(length)) +
                                                         " cells long, more than " + std::to_string(int(MaxLength)));
    return false;
  }
  if (!placeZones(source, error)) return false;
  placeCells(source);
  layTiles(source);
  layLanes(source);
  placeGates(source);
  placePath();
  return true;
}

void TrackCompiler::sampleCentre(const TrackSource& source) {
  std::vector<double> xs, ys;
  for (const TrackSource::Point& p : source.points) {
    xs.push_back(p.x);
    ys.push_back(p.y);
  }
  const int n = static_cast<int>(xs.size());
  centre.clear();
  std::vector<size_t> pointSample(source.points.size(), 0);
  sampleCurve(xs, ys, true, [&](double x, double y, int i, double t) {
    const TrackSource::Point& a = source.points[i];
    const TrackSource::Point& b = source.points[(i + 1) % n];
    // t is exactly 0 only at a control point, so this remembers which sample each of the source's
    // points became. placeZones relies on it through pointS.
    if (t == 0) pointSample[i] = centre.size();
    centre.push_back(Sample{x, y, a.width + (b.width - a.width) * t, 0, a.line});
  });
  double s = 0;
  // Sums the straight distances between samples. The last step leads back to sample 0, so length
  // covers the closed loop, and the last sample's s does not include that closing step.
  for (size_t k = 0; k < centre.size(); k++) {
    centre[k].s = s;
    const Sample& next = centre[(k + 1) % centre.size()];
    s += std::hypot(next.x - centre[k].x, next.y - centre[k].y);
  }
  length = s;
  pointS.clear();
  for (size_t k : pointSample) pointS.push_back(centre[k].s);
}

bool TrackCompiler::placeZones(const TrackSource& source, std::string& error) {
  zones = source.zones;
  for (TrackSource::Zone& z : zones) {
    // Points are numbered from 1 and 0 means none was given, so a zone set by percentages alone
    // keeps its values.
    if (!z.fromPoint && !z.toPoint) continue;
    if (z.fromPoint) z.from = percent(pointS[size_t(z.fromPoint - 1)]);
    if (z.toPoint) z.to = percent(pointS[size_t(z.toPoint - 1)]);
    // The author cannot add 100 to a point: a zone from a later point to an
    // earlier one wraps past the start.
    if (z.to <= z.from) z.to += 100;
    // Equal points were just turned into a full lap by the wrap above. Testing them before the
    // general span check gives a message that names the point.
    if (z.fromPoint && z.fromPoint == z.toPoint) {
      error = source.where(z.line, "a zone must be shorter than the lap (it starts and ends at point " +
                                       std::to_string(z.fromPoint) + ")");
      return false;
    }
    if (z.to - z.from >= 100) {
      error = source.where(z.line, "a zone must be shorter than the lap");
      return false;
    }
  }
  return true;
}

void TrackCompiler::centreAt(double s, double& x, double& y, double& dx, double& dy, double& width) const {
  // The inner fmod may leave a negative value; adding length and reducing again puts it in the
  // lap. With a length of 200, -5 becomes 195 and 205 becomes 5.
  s = std::fmod(std::fmod(s, length) + length, length);
  // The last sample at or before s (the first lies at 0).
  const auto after = std::upper_bound(centre.begin() + 1, centre.end(), s,
                                      [](double value, const Sample& sample) { return value < sample.s; });
  // The search began at the second sample, so after is at least 1 and k cannot fall below 0.
  const size_t k = size_t(after - centre.begin()) - 1;
  const Sample& a = centre[k];
  const Sample& b = centre[(k + 1) % centre.size()];
  // After the last sample b is sample 0, whose s is 0, so the closing segment is measured up to
  // length instead.
  const double segment = (k + 1 < centre.size() ? b.s : length) - a.s;
  const double t = segment > 0 ? (s - a.s) / segment : 0;
  x = a.x + (b.x - a.x) * t;
  y = a.y + (b.y - a.y) * t;
  width = a.width + (b.width - a.width) * t;
  const double d = std::hypot(b.x - a.x, b.y - a.y);
  // Two samples on the same spot have no direction; (1, 0) stands in so that callers still get a
  // unit vector.
  dx = d > 0 ? (b.x - a.x) / d : 1;
  dy = d > 0 ? (b.y - a.y) / d : 0;
}

void TrackCompiler::placeCells(const TrackSource& source) {
  double widest = 0;
  for (const Sample& c : centre) widest = std::max(widest, c.width);
  // Must reach every cell that layTiles could paint as road or border. A widest road of 6 with a
  // border of 2 gives 5 + 2 = 7 cells.
  const int margin = static_cast<int>(std::ceil(widest / 2 + source.border)) + 2;
  const size_t n = centre.size();
  for (size_t k = 0; k < n; k++) {
    const Sample& a = centre[k];
    const Sample& b = centre[(k + 1) % n];
    const double ex = b.x - a.x, ey = b.y - a.y;
    const double len2 = ex * ex + ey * ey;
    const double len = std::sqrt(len2);
    forCellsNear(a.x, a.y, b.x, b.y, margin, [&](int cx, int cy, double t, double qx, double qy) {
      const double d2 = qx * qx + qy * qy;
      Place& place = places[index(cx, cy)];
      // Where two stretches run close together, the nearer one owns the cell, and on a tie the one
      // visited first. Everything stored below therefore describes a single stretch.
      if (d2 >= place.distance2) return;
      place.distance2 = d2;
      place.s = a.s + len * t;
      // Right of the direction of travel is (-ey, ex): +z (down the map)
      // when driving towards +x.
      const double side = len > 0 ? (qx * -ey + qy * ex) / len : 0;
      // side supplies only the sign, negative being left. At the outside of a corner the nearest
      // point is a segment's end, where side is shorter than the true distance, so the size comes
      // from d2.
      place.across = (side < 0 ? -1 : 1) * std::sqrt(d2);
      place.width = a.width + (b.width - a.width) * t;
      place.line = a.line;
    });
  }
}

void TrackCompiler::set(int cx, int cy, unsigned char tile, int line) {
  tiles[index(cx, cy)] = tile;
  tileLine[index(cx, cy)] = line;
}

// Paints the main road and its border from what placeCells stored. Border stripes change colour
// every 2 cells of lap: s from 0 to 2 is red, from 2 to 4 white.
void TrackCompiler::layTiles(const TrackSource& source) {
  for (int cy = 0; cy < 256; cy++) {
    for (int cx = 0; cx < 256; cx++) {
      const Place& place = places[index(cx, cy)];
      // Skips cells no segment came near; a visited cell lies within a map's breadth or so and
      // cannot reach this value.
      if (place.distance2 > 1e29) continue;
      const double half = place.width / 2;
      const double a = place.across;
      if (std::fabs(a) <= half) {
        const uint32_t h = hash(cx, cy) % 8;
        unsigned char tile = h == 0 ? AsphaltLight : h == 1 ? AsphaltDark : Asphalt;
        int line = place.line;
        if (place.s < 1.0) tile = StartLine;
        const double p = percent(place.s);
        // The loop does not stop at the first match, so of two overlapping zones the later one in
        // the source wins. A zone over the first cell of the lap also replaces the start line.
        for (const TrackSource::Zone& z : zones) {
          if (!inZone(z, p, a)) continue;
          switch (z.kind) {
            case TrackSource::Turbo: tile = TurboTile; break;
            case TrackSource::Recharge: tile = RechargeTile; break;
            case TrackSource::Dirt: tile = hash(cx, cy) % 3 ? DirtTile : DirtDark; break;
            case TrackSource::Bounce: tile = BounceTile; break;
            case TrackSource::Wall: tile = WallTile; break;
          }
          line = z.line;
        }
        set(cx, cy, tile, line);
      } else if (std::fabs(a) <= half + source.border) {
        set(cx, cy, (static_cast<int>(place.s / 2) & 1) ? KerbWhite : KerbRed,
            source.borderLine ? source.borderLine : place.line);
      }
    }
  }
}

void TrackCompiler::layLanes(const TrackSource& source) {
  for (const TrackSource::Lane& lane : source.lanes) {
    struct LanePlace {
      double d2 = 1e30, s = 0;
    };
    // Rebuilt for each lane, so distances to one lane do not affect another. Cells left at 1e30
    // are too far away for either pass below.
    std::vector<LanePlace> near(tiles.size());
    std::vector<Sample> samples;
    sampleCurve(lane.xs, lane.ys, false, [&](double x, double y, int, double) {
      samples.push_back(Sample{x, y, lane.width, 0, lane.line});
    });
    for (size_t k = 1; k < samples.size(); k++)
      samples[k].s = samples[k - 1].s + std::hypot(samples[k].x - samples[k - 1].x, samples[k].y - samples[k - 1].y);
    const int margin = static_cast<int>(std::ceil(lane.width / 2 + source.border)) + 2;
    for (size_t k = 0; k + 1 < samples.size(); k++) {
      const Sample& a = samples[k];
      const Sample& b = samples[k + 1];
      const double ex = b.x - a.x, ey = b.y - a.y;
      const double len = std::sqrt(ex * ex + ey * ey);
      forCellsNear(a.x, a.y, b.x, b.y, margin, [&](int cx, int cy, double t, double qx, double qy) {
        LanePlace& p = near[index(cx, cy)];
        if (qx * qx + qy * qy < p.d2) {
          p.d2 = qx * qx + qy * qy;
          p.s = a.s + len * t;
        }
      });
    }
    const double half = lane.width / 2;
    for (int cy = 0; cy < 256; cy++) {
      for (int cx = 0; cx < 256; cx++) {
        const LanePlace& p = near[index(cx, cy)];
        const unsigned char tile = tileAt(cx, cy);
        // A lane takes empty cells and borders only. That opens the kerb where it joins the road,
        // while the road's own surface, its zones and its start line stay as they were.
        const bool open = tile == NoTile || tile == KerbRed || tile == KerbWhite;
        if (!open) continue;
        const double d = std::sqrt(p.d2);
        if (d <= half) {
          unsigned char t = lane.kind == TrackSource::LaneDirt       ? (hash(cx, cy) % 3 ? DirtTile : DirtDark)
                            : lane.kind == TrackSource::LaneRecharge ? RechargeTile
                                                                     : Asphalt;
          set(cx, cy, t, lane.line);
        }
      }
    }
    // Borders need a second pass, after the lane's whole surface is down. They fill empty cells
    // only, so they cannot close the opening just made in the road's kerb.
    for (int cy = 0; cy < 256; cy++) {
      for (int cx = 0; cx < 256; cx++) {
        const LanePlace& p = near[index(cx, cy)];
        if (tileAt(cx, cy) == NoTile && std::sqrt(p.d2) <= half + source.border)
          set(cx, cy, (static_cast<int>(p.s / 2) & 1) ? KerbWhite : KerbRed, lane.line);
      }
    }
  }
}

void TrackCompiler::placeGates(const TrackSource& source) {
  header.w = Track::MapSize;
  header.h = Track::MapSize;
  gateS[0] = 0;
  // Gate 0 is the start; the others are given in percent, so 25 on a lap of 240 cells lies at 60.
  for (int g = 1; g < Track::GateCount; g++) gateS[g] = source.gateAt[g - 1] * length / 100;
  for (int g = 0; g < Track::GateCount; g++) {
    double x, y, dx, dy, width;
    centreAt(gateS[g], x, y, dx, dy, width);
    // From the driver's left edge to the right one, a cell into the border
    // on each side so that a car anywhere on the road crosses the line.
    // Ends land on cell corners; reach further until both corners fall in
    // cells a car cannot drive on (or the border is used up).
    const double rx = -dy, ry = dx;
    Track::GateEnds& e = header.gate[g];
    // With a width of 6 and a border of 2 this tries 4, 4.25 and so on up to 5; the 0.01 lets the
    // last step in despite rounding. If no reach puts both ends off the drivable tiles, the widest
    // one tried stays.
    for (double reach = width / 2 + 1; reach <= width / 2 + source.border + 0.01; reach += 0.25) {
      e.leftX = static_cast<int16_t>(std::lround(x - rx * reach));
      e.leftY = static_cast<int16_t>(std::lround(y - ry * reach));
      e.rightX = static_cast<int16_t>(std::lround(x + rx * reach));
      e.rightY = static_cast<int16_t>(std::lround(y + ry * reach));
      if (!isDrivable(tileAt(e.leftX, e.leftY)) && !isDrivable(tileAt(e.rightX, e.rightY))) break;
    }
  }
}

void TrackCompiler::placePath() {
  path.clear();
  pathS.clear();
  // Rounding the count and dividing the lap evenly avoids one short step at the end. Even a tiny
  // lap gets three positions to try.
  const int count = std::max(3, static_cast<int>(std::lround(length / PathStep)));
  for (int k = 0; k < count; k++) {
    const double s = length * k / count;
    double x, y, dx, dy, width;
    centreAt(s, x, y, dx, dy, width);
    // A curve may swing past the map's edge; clamping before the cast keeps a negative value from
    // wrapping to a huge unsigned one.
    const Track::AiPathNode node{static_cast<uint16_t>(std::clamp(std::floor(x), 0.0, 255.0)),
                                 static_cast<uint16_t>(std::clamp(std::floor(y), 0.0, 255.0))};
    // Positions that fall in the same cell as the previous node are dropped, so neighbouring nodes
    // differ. path and pathS grow together and share their index.
    if (!path.empty() && path.back().x == node.x && path.back().y == node.y) continue;
    path.push_back(node);
    pathS.push_back(s);
  }
  // The path is a loop, so the last node is also a neighbour of the first and the same rule
  // applies there. Both lists must shrink together.
  if (path.size() > 1 && path.back().x == path.front().x && path.back().y == path.front().y) {
    path.pop_back();
    pathS.pop_back();
  }
}
