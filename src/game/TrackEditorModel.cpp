/*
 * Holds the map being edited as one Layout value, so that undo and redo are stacks of whole
 * copies. An edit first checks that it would change something, then calls keep(), then writes; a
 * refused edit leaves no undo step. Zones hang on points, by an anchor and an offset in cells, so
 * they follow the road when it is reshaped. Turning them into percent needs the lap's measure,
 * which setLap() brings in after a compile. source() writes the layout as track text and read()
 * builds one from such text.
 */
#include "TrackEditorModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "SourceText.h"
#include "TrackCompiler.h"
#include "TrackSource.h"

namespace {

// Indexed by ZoneKind, so the order must match that enum. The names are also the words source()
// writes.
const char* const ZoneNames[TrackEditorModel::ZoneKindCount] = {"turbo", "recharge", "dirt", "bounce", "wall"};

// Percent as an author writes it: whole numbers bare, else one decimal.
std::string percentText(double p) {
  // 12.0 gives "12" and 12.34 gives "12.3". A tiny negative such as -0.04 rounds to "-0.0", is cut
  // to "-0", and comes out as "0".
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", std::round(p * 10) / 10);
  std::string s = text;
  if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
  return s == "-0" ? "0" : s;
}

}  // namespace

const char* TrackEditorModel::zoneKindName(ZoneKind kind) { return ZoneNames[kind]; }

TrackEditorModel::TrackEditorModel() { newTrack(); }

void TrackEditorModel::newTrack() {
  current = Layout();
  // An oval in the middle of the map, started on its bottom straight so
  // that the grid behind the line lies on the straight too.
  const int xy[][2] = {{128, 168}, {168, 166}, {188, 128}, {168, 90}, {128, 88}, {88, 90}, {68, 128}, {88, 166}};
  for (const auto& p : xy) current.points.push_back(Point{p[0], p[1], DefaultWidth});
  undoStack.clear();
  redoStack.clear();
  lapS.clear();
  lapCells = 0;
}

// Must run before the change, since it stores the layout as it stands. During a drag it does
// nothing, so the whole drag is undone in one step. Past UndoDepth the oldest copy is dropped, and
// a new edit ends what could be redone.
void TrackEditorModel::keep() {
  if (dragging) return;
  undoStack.push_back(current);
  if (static_cast<int>(undoStack.size()) > UndoDepth) undoStack.erase(undoStack.begin());
  redoStack.clear();
}

bool TrackEditorModel::movePoint(int i, int dx, int dy) {
  if (i < 0 || i >= pointCount()) return false;
  const Point& p = current.points[i];
  // Each axis stops at the map's edge by itself, so a diagonal move along an edge still slides.
  const int x = std::clamp(p.x + dx, 0, MapCells - 1), y = std::clamp(p.y + dy, 0, MapCells - 1);
  if (x == p.x && y == p.y) return false;
  keep();
  current.points[i].x = x;
  current.points[i].y = y;
  return true;
}

void TrackEditorModel::beginDrag() {
  // The flag is cleared first because keep() stores nothing while it is set.
  dragging = false;
  keep();
  dragging = true;
}

// Unlike movePoint(), a target outside the map is refused, not clamped.
bool TrackEditorModel::setPoint(int i, int x, int y) {
  if (i < 0 || i >= pointCount() || !inside(x, y)) return false;
  Point& p = current.points[i];
  if (p.x == x && p.y == y) return false;
  if (!dragging) keep();
  p.x = x;
  p.y = y;
  return true;
}

bool TrackEditorModel::insertAfter(int i) {
  const int n = pointCount();
  if (i < 0 || i >= n) return false;
  const Point& a = current.points[i];
  const Point& b = current.points[(i + 1) % n];
  // A copy, because the insertion below can move the points that a and b refer to.
  const Point mid{(a.x + b.x) / 2, (a.y + b.y) / 2, (a.width + b.width) / 2};
  if (mid.x == a.x && mid.y == a.y) return false;
  keep();
  current.points.insert(current.points.begin() + i + 1, mid);
  if (lapS.size() == static_cast<size_t>(n)) {
    // The new point's lap place is estimated halfway to the next point, or to the lap's end after
    // the last one: 180 on a 200-cell lap gives 190. It holds until the next setLap().
    const double next = i + 1 < n ? lapS[i + 1] : lapCells;
    lapS.insert(lapS.begin() + i + 1, (lapS[i] + next) / 2);
  }
  // Zones on later points follow their shifted index, and a zone that began beyond the new point
  // is then anchored to it.
  reanchor(i + 1, 1);
  return true;
}

bool TrackEditorModel::deletePoint(int i) {
  const int n = pointCount();
  if (i < 0 || i >= n || n <= MinPoints) return false;
  keep();
  // Zones measured from the point that goes are measured from the one
  // before it, at the same place along the lap.
  const int before = (i + n - 1) % n;
  const bool lapKnown = lapS.size() == static_cast<size_t>(n);
  for (Zone& z : current.zones) {
    // Has to come before the erase, while the lap place of the point that goes can still be read.
    if (z.endAnchor == i) measureZone(z);
    if (z.anchor != i) continue;
    z.anchor = before;
    // With the point at 50 and the one before at 30, an offset of 5 becomes 25. Adding the lap
    // covers the first point, whose predecessor is the last: 0 - 180 + 200 is 20.
    if (lapKnown) z.offset += std::fmod(lapS[i] - lapS[before] + lapCells, lapCells);
  }
  current.points.erase(current.points.begin() + i);
  if (lapKnown) lapS.erase(lapS.begin() + i);
  for (Zone& z : current.zones) {
    if (z.anchor > i) z.anchor--;
    if (z.endAnchor > i) z.endAnchor--;
  }
  if (i == 0) {
    // The first point goes: the lap starts at the next one.
    for (Zone& z : current.zones)
      if (z.anchor == n - 1) z.anchor = n - 2;
  }
  return true;
}

void TrackEditorModel::reanchor(int fromPoint, int shift) {
  for (Zone& z : current.zones) {
    if (z.anchor >= fromPoint) z.anchor += shift;
    if (z.endAnchor >= fromPoint) z.endAnchor += shift;
  }
  for (Zone& z : current.zones) settleZone(z);
}

// Cells from point i to the next; the last point's stretch runs to the end of the lap. Needs a lap
// place for each point, which the callers check.
double TrackEditorModel::segment(int i) const {
  const int n = pointCount();
  return i + 1 < n ? lapS[i + 1] - lapS[i] : lapCells - lapS[i];
}

// Turns an end held at a point into a plain length, so that the zone can be moved or resized
// freely. On a 200-cell lap, a start at 190 and an end at 10 give 10 - 190 + 400 = 220, so 20
// cells. With no lap known, the stored length stands.
void TrackEditorModel::measureZone(Zone& z) const {
  if (z.endAnchor < 0) return;
  if (lapS.size() == static_cast<size_t>(pointCount()) && lapCells > 0) {
    const double start = pointLap(z.anchor) + z.offset;
    z.length = std::fmod(pointLap(z.endAnchor) - start + 2 * lapCells, lapCells);
  }
  z.endAnchor = -1;
}

bool TrackEditorModel::changeWidth(int i, int delta) {
  if (i < 0 || i >= pointCount()) return false;
  const int w = std::clamp(current.points[i].width + delta, MinWidth, MaxWidth);
  if (w == current.points[i].width) return false;
  keep();
  current.points[i].width = w;
  return true;
}

int TrackEditorModel::addZone(ZoneKind kind, int anchor) {
  if (anchor < 0 || anchor >= pointCount()) return -1;
  keep();
  Zone z{kind, anchor, 0, 8, true, -4, 4};
  if (kind == Dirt || kind == Wall) {
    // Beside the centre line, where the computer drivers do not go, and on
    // the road all along.
    z.acrossFrom = 2;
    // A width of 12 gives 5; narrow roads get at least 3, so that the strip keeps some breadth.
    z.acrossTo = std::max(3, current.points[anchor].width / 2 - 1);
  }
  current.zones.push_back(z);
  return zoneCount() - 1;
}

bool TrackEditorModel::deleteZone(int z) {
  if (z < 0 || z >= zoneCount()) return false;
  keep();
  current.zones.erase(current.zones.begin() + z);
  return true;
}

// Moves the anchor until the offset lies within the stretch after it: 23 cells on a 20-cell
// stretch become 3 from the next point, and a negative offset steps back. The guards bound both
// loops at two rounds of the track. Without a lap that fits the points, nothing changes.
void TrackEditorModel::settleZone(Zone& z) const {
  const int n = pointCount();
  if (lapS.size() != static_cast<size_t>(n) || lapCells <= 0) return;
  for (int guard = 0; guard < 2 * n && z.offset < 0; guard++) {
    z.anchor = (z.anchor + n - 1) % n;
    z.offset += segment(z.anchor);
  }
  for (int guard = 0; guard < 2 * n && z.offset >= segment(z.anchor) && segment(z.anchor) > 0; guard++) {
    z.offset -= segment(z.anchor);
    z.anchor = (z.anchor + 1) % n;
  }
}

bool TrackEditorModel::moveZone(int z, int cells) {
  if (z < 0 || z >= zoneCount() || cells == 0) return false;
  keep();
  // Fixes the length first, so that the end travels with the start and does not stay at its point.
  measureZone(current.zones[z]);
  current.zones[z].offset += cells;
  settleZone(current.zones[z]);
  return true;
}

bool TrackEditorModel::resizeZone(int z, int cells) {
  if (z < 0 || z >= zoneCount()) return false;
  // Works on a copy, so that a refused change leaves an end held at a point as it was.
  Zone measured = current.zones[z];
  measureZone(measured);
  const double length = std::clamp(measured.length + cells, 1.0, 200.0);
  if (length == measured.length) return false;
  keep();
  current.zones[z] = measured;
  current.zones[z].length = length;
  return true;
}

bool TrackEditorModel::setZoneKind(int z, ZoneKind kind) {
  if (z < 0 || z >= zoneCount() || current.zones[z].kind == kind) return false;
  keep();
  current.zones[z].kind = kind;
  return true;
}

bool TrackEditorModel::setTheme(const std::string& theme) {
  if (theme == current.theme) return false;
  keep();
  current.theme = theme;
  return true;
}

bool TrackEditorModel::setMusic(const std::string& music) {
  if (music == current.music) return false;
  keep();
  current.music = music;
  return true;
}

bool TrackEditorModel::moveGate(int g, int delta) {
  if (g < 0 || g > 2) return false;
  // The gates stay in order, at least 1 apart and within 1 to 99: between gates at 25 and 75, the
  // middle one can go from 26 to 74.
  const int lo = g == 0 ? 1 : current.gates[g - 1] + 1;
  const int hi = g == 2 ? 99 : current.gates[g + 1] - 1;
  const int at = std::clamp(current.gates[g] + delta, lo, hi);
  if (at == current.gates[g]) return false;
  keep();
  current.gates[g] = at;
  return true;
}

bool TrackEditorModel::undo() { return travel(undoStack, redoStack); }

bool TrackEditorModel::redo() { return travel(redoStack, undoStack); }

// Serves both directions: the current layout goes onto one stack and is replaced by the top of the
// other. It also ends a drag, so that the next edit is kept again.
bool TrackEditorModel::travel(std::vector<Layout>& from, std::vector<Layout>& to) {
  dragging = false;
  if (from.empty()) return false;
  to.push_back(current);
  current = from.back();
  from.pop_back();
  // The lap is measured again for the track as it was.
  lapS.clear();
  return true;
}

void TrackEditorModel::setLap(const std::vector<double>& pointS, double length) {
  lapS = pointS;
  lapCells = length;
}

// Gives 0 for a point with no known place. After an undo that makes TrackEditorCheck::run see the
// points as moved, and the zones are written again.
double TrackEditorModel::pointLap(int i) const {
  return i >= 0 && static_cast<size_t>(i) < lapS.size() ? lapS[i] : 0;
}

// The start is wrapped into the lap but the end may pass 100: on a 200-cell lap, 20 cells from 190
// run from 95 to 105. The length is capped at 99 percent, so that the end never comes round to the
// start.
void TrackEditorModel::zonePercent(const Zone& z, double& from, double& to) const {
  if (lapCells <= 0) {
    from = to = 0;
    return;
  }
  const double start = std::fmod(pointLap(z.anchor) + z.offset + lapCells, lapCells);
  from = start * 100 / lapCells;
  double length = z.length;
  if (z.endAnchor >= 0) length = std::fmod(pointLap(z.endAnchor) - start + 2 * lapCells, lapCells);
  to = from + std::min(length * 100 / lapCells, 99.0);
}

std::string TrackEditorModel::source(const std::string& name) const {
  const Layout& t = current;
  std::string out = "; " + name + ": drawn in the track editor.\n";
  out += "theme " + t.theme + "\n";
  if (t.seed) out += "seed " + std::to_string(t.seed) + "\n";
  if (t.dusk) out += "light dusk\n";
  out += "music " + t.music + "\n";
  // The first point's width becomes the track's default, and only points that differ from it state
  // their own.
  const int width = t.points.empty() ? DefaultWidth : t.points.front().width;
  out += "width " + std::to_string(width) + "\n";
  out += "border " + std::to_string(t.border) + "\n\n";
  for (const Point& p : t.points) {
    out += "point " + std::to_string(p.x) + " " + std::to_string(p.y);
    if (p.width != width) out += " width " + std::to_string(p.width);
    out += "\n";
  }
  out += "\ngates " + std::to_string(t.gates[0]) + " " + std::to_string(t.gates[1]) + " " +
         std::to_string(t.gates[2]) + "\n";
  for (const Zone& z : t.zones) {
    double from, to;
    zonePercent(z, from, to);
    std::string fromText = percentText(from), toText = percentText(to);
    // Short zones can round to the same text at both ends: 12.31 and 12.34 are both "12.3", so the
    // end becomes "12.4". A zone written before the lap is known comes out as 0 to 0.1.
    if (fromText == toText) toText = percentText(to + 0.1);
    // A start of 99.97 rounds to "100", which is the start line again, so both ends go back one
    // lap: an end of 104.97 becomes "5".
    if (fromText == "100") fromText = "0", toText = percentText(to - 100);
    // Ends at points are written as the points, which keep them there.
    if (z.offset == 0) fromText = "point " + std::to_string(z.anchor + 1);
    if (z.endAnchor >= 0) toText = "point " + std::to_string(z.endAnchor + 1);
    out += std::string(zoneKindName(z.kind)) + " " + fromText + " " + toText;
    if (z.across) out += " across " + std::to_string(z.acrossFrom) + " " + std::to_string(z.acrossTo);
    out += "\n";
  }
  for (const std::string& lane : t.lanes) out += lane + "\n";
  return out;
}

// Builds the new layout aside and puts it in place only after both the parse and the compile have
// succeeded; on failure the current map and its undo steps stay, and error says why.
bool TrackEditorModel::read(const std::string& fileName, const std::string& text, std::string& error) {
  SourceText lines;
  lines.setText(fileName, text);
  TrackSource source;
  if (!source.parse(lines)) {
    error = source.getError();
    return false;
  }
  TrackCompiler compiled;
  if (!compiled.compile(source, error)) return false;
  Layout t;
  t.theme = source.theme;
  t.music = source.music;
  t.seed = source.seed;
  t.dusk = source.dusk;
  t.border = static_cast<int>(std::lround(source.border));
  for (int g = 0; g < 3; g++) t.gates[g] = static_cast<int>(std::lround(source.gateAt[g]));
  for (const TrackSource::Point& p : source.points)
    t.points.push_back(Point{static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y)),
                             std::clamp(static_cast<int>(std::lround(p.width)), MinWidth, MaxWidth)});
  const std::vector<double>& s = compiled.pointS;
  // The compiled zones hold both ends in percent, whatever the source named.
  for (size_t k = 0; k < source.zones.size() && k < compiled.zones.size(); k++) {
    const TrackSource::Zone& written = source.zones[k];
    const TrackSource::Zone& from = compiled.zones[k];
    const double at = from.from * compiled.length / 100;
    // Picks the last point at or before the zone's start: with points at 0, 40 and 90, a start at
    // 50 is anchored to the second with offset 10.
    int anchor = 0;
    for (size_t i = 0; i < s.size(); i++)
      if (s[i] <= at) anchor = static_cast<int>(i);
    Zone z{static_cast<ZoneKind>(from.kind), anchor, at - s[anchor], (from.to - from.from) * compiled.length / 100,
           from.across, static_cast<int>(std::lround(from.acrossFrom)), static_cast<int>(std::lround(from.acrossTo))};
    // Point numbers count from 1 in the source, and 0 means none was named. The offset is set to
    // exactly 0 because source() tests for that to write the point again; the computed one could
    // hold a rounding remainder.
    if (written.fromPoint) {
      z.anchor = written.fromPoint - 1;
      z.offset = 0;
    }
    if (written.toPoint) z.endAnchor = written.toPoint - 1;
    t.zones.push_back(z);
  }
  // These lines are carried as raw text, and source() puts them back at the end.
  for (const SourceText::Line& line : lines.getLines())
    if (line.words[0] == "lane" || line.words[0] == "medals") t.lanes.push_back(line.text);
  current = t;
  undoStack.clear();
  redoStack.clear();
  setLap(s, compiled.length);
  return true;
}
