/*
 * Turns the model into track text, has it built, and keeps what the screen draws: problems with
 * their cells, the laid track and the starting grid. Data flows both ways: run() takes the text
 * from the model and hands the measured lap back, which the model needs to write its zones in
 * percent. Each run replaces the results of the one before, and the placing steps read the track
 * it compiled.
 */
#include "TrackEditorCheck.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "Track.h"
#include "TrackBuild.h"
#include "TrackValidator.h"

// Starts from an empty source and compiler, so that nothing of the last track remains when this
// one fails.
bool TrackEditorCheck::compile(const std::string& text, const std::string& fileName, const std::string& data) {
  source = TrackSource();
  compiled = TrackCompiler();
  result = TrackBuild::checkText(fileName, text, data, source, compiled);
  // A source the parser refused, or one the compiler could not lay, has no
  // lap to measure.
  return compiled.length > 0;
}

void TrackEditorCheck::run(TrackEditorModel& model, const std::string& name, const std::string& data) {
  problems.clear();
  grid.clear();
  turboCells = 0;
  const std::string fileName = name + ".track";
  if (compile(model.source(name), fileName, data)) {
    const std::vector<double>& s = compiled.pointS;
    // The zones' percentages hang on the lap: when it has changed, they are
    // written again for the new one and the track compiled once more.
    bool moved = std::fabs(compiled.length - model.lapLength()) > 1e-6;
    // A point can shift along the lap while the total stays the same, so the points are compared
    // too.
    for (size_t i = 0; i < s.size() && !moved; i++)
      moved = std::fabs(s[i] - model.pointLap(static_cast<int>(i))) > 1e-6;
    model.setLap(s, compiled.length);
    if (moved && model.zoneCount() > 0) compile(model.source(name), fileName, data);
  }

  const std::string prefix = fileName + ":";
  for (size_t k = 0; k < result.problems.size(); k++) {
    const std::string& error = result.problems[k];
    Problem p;
    int line = 0;
    p.message = error;
    if (error.compare(0, prefix.size(), prefix) == 0) {
      const char* rest = error.c_str() + prefix.size();
      char* end = nullptr;
      line = static_cast<int>(std::strtol(rest, &end, 10));
      if (end && end[0] == ':' && end[1] == ' ') p.message = end + 2;
      else if (rest[0] == ' ') p.message = rest + 1;
    }
    // The cell the build names; else the one its line or its words point to.
    if (k < result.cells.size() && result.cells[k].known()) {
      p.placed = true;
      p.cx = result.cells[k].x;
      p.cy = result.cells[k].y;
    } else if (compiled.length > 0) {
      place(p, line);
    }
    problems.push_back(p);
  }
  // With no lap laid, the grid stays empty and turboCells 0.
  if (compiled.length <= 0) return;
  turboCells = result.turboCells;
  placeGrid();
}

// Tries a cell named in the words, then a gate number, then the line of a point, then that of a
// zone. When none fits, the problem stays unplaced.
void TrackEditorCheck::place(Problem& p, int line) const {
  int x = 0, y = 0;
  const size_t at = p.message.find("cell ");
  if (at != std::string::npos && std::sscanf(p.message.c_str() + at, "cell %d,%d", &x, &y) == 2) {
    p.placed = true;
    p.cx = x;
    p.cy = y;
    return;
  }
  auto onCentre = [&](double s) {
    double cx, cy, dx, dy, w;
    compiled.centreAt(s, cx, cy, dx, dy, w);
    p.placed = true;
    p.cx = static_cast<int>(std::floor(cx));
    p.cy = static_cast<int>(std::floor(cy));
  };
  int gate = -1;
  if (std::sscanf(p.message.c_str(), "gate %d", &gate) == 1 && gate >= 0 && gate < Track::GateCount) {
    onCentre(compiled.gateS[gate]);
    return;
  }
  for (const TrackSource::Point& point : source.points)
    if (point.line == line) {
      p.placed = true;
      p.cx = static_cast<int>(point.x);
      p.cy = static_cast<int>(point.y);
      return;
    }
  for (const TrackSource::Zone& z : compiled.zones)
    if (z.line == line) {
      // Marks the middle: a zone from 40 to 50 percent of a 200-cell lap is placed at 90 cells.
      onCentre((z.from + z.to) / 2 * compiled.length / 100);
      return;
    }
}

void TrackEditorCheck::placeGrid() {
  for (int slot = 0; slot < TrackValidator::GridSlots; slot++) {
    Cell c;
    unsigned char column, row;
    TrackValidator::gridSlot(compiled, slot, c.x, c.y, column, row);
    grid.push_back(c);
  }
}
