#include "TrackValidator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string at(double percent) {
  char text[32];
  std::snprintf(text, sizeof text, "%.0f%%", percent);
  return text;
}

const char* tileName(unsigned char tile) {
  if (tile == 0) return "off the road";
  if (Track::tileIsDirt(tile)) return "over dirt";
  if (Track::tileIsDamaging(tile)) return "over a border";
  return "over the road";
}

int cellOf(double v) { return static_cast<int>(std::floor(v)); }

bool insideMap(double x, double y) { return x >= 1 && y >= 1 && x < 255 && y < 255; }

struct Checker {
  const TrackSource& source;
  const TrackCompiler& track;
  std::vector<std::string> errors;
  std::vector<TrackValidator::Cell> cells;  // beside errors
  std::vector<char> gateCell;  // by storage index: part of some gate's line
  int firstLine;
  int gatesLine;

  Checker(const TrackSource& s, const TrackCompiler& t)
      : source(s), track(t), gateCell(Track::MapSize * Track::MapSize, 0),
        firstLine(s.points.front().line), gatesLine(s.gatesLine ? s.gatesLine : s.points.front().line) {}

  void error(int line, const std::string& message, double x = -1, double y = -1) {
    errors.push_back(source.where(line, message));
    cells.push_back(x < 0 ? TrackValidator::Cell{} : TrackValidator::Cell{cellOf(x), cellOf(y)});
  }

  int gateLine(int g) const { return g == 0 ? firstLine : gatesLine; }

  // "after point N (line L)": the stretch of road a sample or cell follows.
  std::string afterPoint(int line) const {
    for (size_t k = 0; k < source.points.size(); k++)
      if (source.points[k].line == line)
        return "after point " + std::to_string(k + 1) + " (line " + std::to_string(line) + ")";
    return "after line " + std::to_string(line);
  }

  std::string meeting(const char* how, int cx, int cy, int line1, double s1, int line2, double s2) const {
    if (s2 < s1) {
      std::swap(s1, s2);
      std::swap(line1, line2);
    }
    return std::string("the road ") + how + " itself at cell " + std::to_string(cx) + "," + std::to_string(cy) +
           ": the stretch " + afterPoint(line1) + " at " + at(track.percent(s1)) + " of the lap meets the one " +
           afterPoint(line2) + " at " + at(track.percent(s2)) + "; a lap must not cross or touch its own road";
  }

  // A zone across the road must lie on it all along: a band beyond the edge
  // would lay no tiles there, and the track raced would not be the one
  // written.
  void checkZones() {
    for (const TrackSource::Zone& z : track.zones) {
      if (!z.across) continue;
      const double from = z.from * track.length / 100, to = z.to * track.length / 100;
      for (double s = from; s < to; s += 0.25) {
        double x, y, dx, dy, w;
        track.centreAt(s, x, y, dx, dy, w);
        if (z.acrossFrom >= -w / 2 && z.acrossTo <= w / 2) continue;
        char text[200];
        std::snprintf(text, sizeof text,
                      "a zone must lie on the road: across %g to %g at %s, where the road's edges are %g cells either "
                      "side of its centre",
                      z.acrossFrom, z.acrossTo, at(track.percent(s)).c_str(), std::floor(w / 2 * 10) / 10);
        error(z.line, text, x, y);
        break;
      }
    }
  }

  void checkMap() {
    for (const TrackSource::Point& p : source.points) {
      const double reach = p.width / 2 + source.border;
      if (!insideMap(p.x - reach, p.y - reach) || !insideMap(p.x + reach, p.y + reach))
        error(p.line, "the road runs off the map here (keep road and border within cells 1 to 254)",
              std::clamp(p.x, 0.0, 255.0), std::clamp(p.y, 0.0, 255.0));
    }
    for (const TrackSource::Lane& lane : source.lanes) {
      const double reach = lane.width / 2 + source.border;
      for (size_t i = 0; i < lane.xs.size(); i++)
        if (!insideMap(lane.xs[i] - reach, lane.ys[i] - reach) || !insideMap(lane.xs[i] + reach, lane.ys[i] + reach)) {
          error(lane.line, "the lane runs off the map", std::clamp(lane.xs[i], 0.0, 255.0),
                std::clamp(lane.ys[i], 0.0, 255.0));
          break;
        }
    }
    for (const TrackCompiler::Sample& c : track.centre) {
      const double reach = c.width / 2 + source.border;
      if (!insideMap(c.x - reach, c.y - reach) || !insideMap(c.x + reach, c.y + reach)) {
        error(c.line, "the curve after this point swings off the map", std::clamp(c.x, 0.0, 255.0),
              std::clamp(c.y, 0.0, 255.0));
        break;
      }
    }
  }

  void gateEnds(int g, double& lx, double& ly, double& rx, double& ry) const {
    const Track::GateEnds& e = track.header.gate[g];
    lx = e.leftX;
    ly = e.leftY;
    rx = e.rightX;
    ry = e.rightY;
  }

  void checkGates() {
    for (int g = 0; g < Track::GateCount; g++) {
      double lx, ly, rx, ry;
      gateEnds(g, lx, ly, rx, ry);
      const double len = std::hypot(rx - lx, ry - ly);
      const std::string name = "gate " + std::to_string(g) + " at " + at(track.percent(track.gateS[g]));
      if (len < 2) {
        error(gateLine(g), name + " has no length");
        continue;
      }
      const int steps = static_cast<int>(len * 8);
      bool leaves = false;
      for (int k = 0; k <= steps; k++) {
        const double t = double(k) / steps;
        const double x = lx + (rx - lx) * t, y = ly + (ry - ly) * t;
        const int cx = cellOf(x), cy = cellOf(y);
        if (cx < 0 || cy < 0 || cx > 255 || cy > 255) continue;
        // Mark the line's cells, thick enough that a walk from cell to
        // neighbouring cell cannot slip between them.
        for (int oy = -1; oy <= 1; oy++)
          for (int ox = -1; ox <= 1; ox++) {
            const double dx = cx + ox + 0.5 - x, dy = cy + oy + 0.5 - y;
            if (dx * dx + dy * dy <= 0.75 * 0.75) gateCell[TrackCompiler::index(cx + ox, cy + oy)] = 1;
          }
        const double fromEnd = std::min(t, 1 - t) * len;
        if (fromEnd > 1.5 && !TrackCompiler::isDrivable(track.tileAt(cx, cy)) && !leaves) {
          leaves = true;
          error(gateLine(g), name + " leaves the road at cell " + std::to_string(cx) + "," + std::to_string(cy), cx,
                cy);
        }
      }
      if (TrackCompiler::isDrivable(track.tileAt(cellOf(lx), cellOf(ly))))
        error(gateLine(g), name + " does not reach the road's left edge", std::clamp(lx, 0.0, 255.0),
              std::clamp(ly, 0.0, 255.0));
      if (TrackCompiler::isDrivable(track.tileAt(cellOf(rx), cellOf(ry))))
        error(gateLine(g), name + " does not reach the road's right edge", std::clamp(rx, 0.0, 255.0),
              std::clamp(ry, 0.0, 255.0));
    }
  }

  // A drivable cell near lap position s, not on a gate's line.
  bool seed(double s, int& cx, int& cy) const {
    for (double ds = 0; ds < 8; ds += 0.25) {
      double x, y, dx, dy, w;
      track.centreAt(s + ds, x, y, dx, dy, w);
      for (double a = 0; a <= w / 2; a += 0.5) {
        for (int side = -1; side <= 1; side += 2) {
          cx = cellOf(x - dy * a * side);
          cy = cellOf(y + dx * a * side);
          const int i = TrackCompiler::index(cx, cy);
          if (TrackCompiler::isDrivable(track.tiles[i]) && !gateCell[i]) return true;
        }
      }
    }
    return false;
  }

  void checkSections() {
    for (int g = 0; g < Track::GateCount; g++) {
      const int next = (g + 1) % Track::GateCount;
      int cx, cy;
      if (!seed(track.gateS[g] + 2, cx, cy)) {
        error(gateLine(g), "no road after gate " + std::to_string(g));
        continue;
      }
      // Flood the road from just after gate g without crossing any gate.
      std::vector<char> seen(track.tiles.size(), 0);
      std::vector<int> todo{TrackCompiler::index(cx, cy)};
      seen[todo[0]] = 1;
      bool touches[Track::GateCount] = {};
      std::vector<double> lineX[Track::GateCount], lineY[Track::GateCount];
      while (!todo.empty()) {
        const int i = todo.back();
        todo.pop_back();
        const int col = i % 256, row = i / 256;
        const int nb[4][2] = {{col + 1, row}, {col - 1, row}, {col, row + 1}, {col, row - 1}};
        for (const auto& n : nb) {
          const int j = ((n[1] & 255) * 256) + (n[0] & 255);
          if (seen[j] || !TrackCompiler::isDrivable(track.tiles[j])) continue;
          seen[j] = 1;
          if (gateCell[j]) {
            // Which gate: the one whose line passes nearest.
            const double x = ((n[0] & 255) - 128) & 255, y = ((n[1] & 255) - 128) & 255;
            int best = 0;
            double bestD = 1e30;
            for (int k = 0; k < Track::GateCount; k++) {
              double lx, ly, rx, ry;
              gateEnds(k, lx, ly, rx, ry);
              const double ex = rx - lx, ey = ry - ly, l2 = ex * ex + ey * ey;
              const double t = l2 > 0 ? std::clamp(((x + 0.5 - lx) * ex + (y + 0.5 - ly) * ey) / l2, 0.0, 1.0) : 0;
              const double d = std::hypot(lx + ex * t - x - 0.5, ly + ey * t - y - 0.5);
              if (d < bestD) bestD = d, best = k;
            }
            touches[best] = true;
            continue;
          }
          todo.push_back(j);
        }
      }
      if (!touches[next]) {
        error(gateLine(next), "the road is not closed: no way from gate " + std::to_string(g) + " to gate " +
                                  std::to_string(next));
      }
      for (int k = 0; k < Track::GateCount; k++) {
        if (k == g || k == next || !touches[k]) continue;
        error(gateLine(k), "gate " + std::to_string(k) + " is not the only way on: the road between gates " +
                               std::to_string(g) + " and " + std::to_string(next) + " reaches it");
      }
    }
  }

  // Whether the centre line crosses itself (a figure of eight): the gates
  // then cannot cut the road into sections, and every section error after it
  // would only be its echo. Reported once, where it crosses.
  bool checkCrossing() {
    const std::vector<TrackCompiler::Sample>& c = track.centre;
    const size_t n = c.size();
    auto side = [](const TrackCompiler::Sample& p, const TrackCompiler::Sample& q, const TrackCompiler::Sample& r) {
      const double v = (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
      return (v > 0) - (v < 0);
    };
    for (size_t i = 0; i < n; i++) {
      const TrackCompiler::Sample& a = c[i];
      const TrackCompiler::Sample& b = c[(i + 1) % n];
      // Segments that share an end, or lie a few samples apart along the
      // lap, meet by being neighbours.
      for (size_t j = i + 3; j < n; j++) {
        if (i == 0 && j + 3 > n) continue;
        const TrackCompiler::Sample& p = c[j];
        const TrackCompiler::Sample& q = c[(j + 1) % n];
        if (std::max(a.x, b.x) < std::min(p.x, q.x) || std::max(p.x, q.x) < std::min(a.x, b.x) ||
            std::max(a.y, b.y) < std::min(p.y, q.y) || std::max(p.y, q.y) < std::min(a.y, b.y))
          continue;
        // Touching counts: a figure of eight drawn through one point twice
        // meets itself there exactly.
        const int s1 = side(a, b, p), s2 = side(a, b, q), s3 = side(p, q, a), s4 = side(p, q, b);
        if (s1 * s2 <= 0 && s3 * s4 <= 0 && (s1 | s2 | s3 | s4) != 0) {
          // Named by the control point nearest the crossing.
          int line = p.line;
          double nearest = 1e30;
          for (const TrackSource::Point& point : source.points) {
            const double d = std::hypot(point.x - p.x, point.y - p.y);
            if (d < nearest) nearest = d, line = point.line;
          }
          error(line, meeting("crosses", cellOf(p.x), cellOf(p.y), a.line, a.s, p.line, p.s), p.x, p.y);
          return true;
        }
      }
    }
    return false;
  }

  // Whether two stretches of road that are not neighbours along the lap lie
  // side by side with less than their two borders between them: cells of
  // road or border next to each other whose nearest points on the centre
  // line lie further apart along it than a bend of the road's width can take
  // them. A car would cross from one stretch onto the other over a kerb.
  // Reported once, like a crossing.
  bool checkTouch() {
    double widest = 0;
    for (const TrackCompiler::Sample& c : track.centre) widest = std::max(widest, c.width);
    const double apart = 3.1416 * (widest / 2 + source.border) + 2;
    auto onRoad = [&](const TrackCompiler::Place& p) {
      return p.distance2 < 1e29 && std::fabs(p.across) <= p.width / 2 + source.border;
    };
    // Named where the two stretches lie furthest apart along the lap: the
    // middle of a run of cells that touch rather than its end by a bend.
    double furthest = apart;
    int where[2] = {-1, -1};
    const TrackCompiler::Place* pair[2] = {};
    for (int cy = 0; cy < 256; cy++)
      for (int cx = 0; cx < 256; cx++) {
        const TrackCompiler::Place& here = track.placeAt(cx, cy);
        if (!onRoad(here)) continue;
        for (const auto& n : {std::pair{cx + 1, cy}, std::pair{cx, cy + 1}}) {
          if (n.first > 255 || n.second > 255) continue;
          const TrackCompiler::Place& there = track.placeAt(n.first, n.second);
          if (!onRoad(there)) continue;
          const double d = std::fabs(here.s - there.s);
          if (std::min(d, track.length - d) <= furthest) continue;
          furthest = std::min(d, track.length - d);
          where[0] = cx;
          where[1] = cy;
          pair[0] = &here;
          pair[1] = &there;
        }
      }
    if (!pair[0]) return false;
    error(pair[0]->line, meeting("touches", where[0], where[1], pair[0]->line, pair[0]->s, pair[1]->line, pair[1]->s),
          where[0], where[1]);
    return true;
  }

  void checkPath() {
    const size_t n = track.path.size();
    if (n < 3) {
      error(firstLine, "the AI path has fewer than three nodes");
      return;
    }
    int crossings[Track::GateCount] = {};
    bool reported = false;
    for (size_t k = 0; k < n; k++) {
      const Track::AiPathNode& a = track.path[k];
      const Track::AiPathNode& b = track.path[(k + 1) % n];
      const double ax = a.x + 0.5, ay = a.y + 0.5, bx = b.x + 0.5, by = b.y + 0.5;
      const double len = std::hypot(bx - ax, by - ay);
      const int steps = std::max(1, static_cast<int>(len * 8));
      for (int i = 0; i <= steps && !reported; i++) {
        const double x = ax + (bx - ax) * i / steps, y = ay + (by - ay) * i / steps;
        const unsigned char tile = track.tileAt(cellOf(x), cellOf(y));
        if (Track::shouldAiAvoidTile(tile)) {
          reported = true;
          error(track.lineAt(cellOf(x), cellOf(y)) ? track.lineAt(cellOf(x), cellOf(y)) : firstLine,
                std::string("the AI path runs ") + tileName(tile) + " at " + at(track.percent(track.pathS[k])),
                std::clamp(x, 0.0, 255.0), std::clamp(y, 0.0, 255.0));
        }
      }
      for (int g = 0; g < Track::GateCount; g++) {
        double lx, ly, rx, ry;
        gateEnds(g, lx, ly, rx, ry);
        auto side = [](double px, double py, double qx, double qy, double x, double y) {
          return (qx - px) * (y - py) - (qy - py) * (x - px);
        };
        const double s1 = side(lx, ly, rx, ry, ax, ay), s2 = side(lx, ly, rx, ry, bx, by);
        const double s3 = side(ax, ay, bx, by, lx, ly), s4 = side(ax, ay, bx, by, rx, ry);
        if (((s1 < 0) != (s2 < 0)) && ((s3 < 0) != (s4 < 0))) crossings[g]++;
      }
    }
    for (int g = 0; g < Track::GateCount; g++)
      if (crossings[g] != 1)
        error(gateLine(g), "the AI path crosses gate " + std::to_string(g) + " " + std::to_string(crossings[g]) +
                               " times instead of once");
  }

  void checkTurbo() {
    const double cells = TrackValidator::longestTurboLine(track);
    if (cells <= TrackValidator::MaxTurboCells) return;
    int line = firstLine;
    for (const TrackSource::Zone& z : source.zones)
      if (z.kind == TrackSource::Turbo) line = z.line;
    char text[160];
    std::snprintf(text, sizeof text,
                  "a car can drive over %.1f turbo cells in a lap, more than %.0f: it would leave the road too fast "
                  "to turn or to pass a gate",
                  cells, TrackValidator::MaxTurboCells);
    error(line, text);
  }

  void checkGrid() {
    for (int slot = 0; slot < TrackValidator::GridSlots; slot++) {
      int cx, cy;
      unsigned char x, y;
      TrackValidator::gridSlot(track, slot, cx, cy, x, y);
      const unsigned char tile = track.tiles[y * 256 + x];
      if (!TrackCompiler::isDrivable(tile) || Track::tileIsDirt(tile))
        error(firstLine, "grid slot " + std::to_string(slot) + " behind the start line lies " + tileName(tile),
              (x - 128) & 255, (y - 128) & 255);
    }
  }
};

}  // namespace

std::vector<std::string> TrackValidator::check(const TrackSource& source, const TrackCompiler& track,
                                               std::vector<Cell>* cells) {
  Checker c(source, track);
  c.checkMap();
  if (cells) *cells = c.cells;
  if (!c.errors.empty()) return c.errors;
  c.checkZones();
  c.checkGates();
  if (!c.checkCrossing() && !c.checkTouch()) c.checkSections();
  c.checkPath();
  c.checkGrid();
  c.checkTurbo();
  if (cells) *cells = c.cells;
  return c.errors;
}

void TrackValidator::gridSlot(const TrackCompiler& track, int slot, int& cx, int& cy, unsigned char& column,
                              unsigned char& row) {
  Track probe(nullptr, nullptr);
  const Track::GateEnds& e = track.header.gate[0];
  probe.gate[0].set(probe.unproject(static_cast<unsigned char>(e.leftX), static_cast<unsigned char>(e.leftY)),
                    probe.unproject(static_cast<unsigned char>(e.rightX), static_cast<unsigned char>(e.rightY)));
  // project gives the storage column and row.
  probe.project(probe.getStartingPosition(slot), column, row);
  cx = (column + 128) & 255;
  cy = (row + 128) & 255;
}

double TrackValidator::longestTurboLine(const TrackCompiler& track) {
  if (track.length <= 0) return 0;
  double longest = 0;
  double widest = 0;
  for (const TrackCompiler::Sample& c : track.centre) widest = std::max(widest, c.width);
  // Lines a quarter cell apart across the road, each followed round the lap
  // in steps of a quarter cell along the centre line.
  const double step = 0.25;
  for (double across = -widest / 2; across <= widest / 2; across += 0.25) {
    double total = 0, lastX = 0, lastY = 0;
    bool lastTurbo = false;
    for (double s = 0; s <= track.length; s += step) {
      double x, y, dx, dy, w;
      track.centreAt(s, x, y, dx, dy, w);
      const double px = x - dy * across, py = y + dx * across;
      const unsigned char tile = track.tileAt(cellOf(px), cellOf(py));
      const bool turbo = tile != 0 && Track::tileIsTurbo(tile) && !Track::tileGivesEnergy(tile);
      if (turbo && lastTurbo) total += std::hypot(px - lastX, py - lastY);
      lastTurbo = turbo;
      lastX = px;
      lastY = py;
    }
    longest = std::max(longest, total);
  }
  return longest;
}
