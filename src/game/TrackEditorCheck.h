// TrackEditorCheck: the editor's track compiled and checked as the track
// tool checks its source (TrackBuild), after every change. The problems are the
// validator's own sentences (without the file and line, which the player
// does not see), each placed at the cell it is about: the cell a message
// names, or the point, zone or gate its source line holds.
#pragma once

#include <string>
#include <vector>

#include "TrackBuild.h"
#include "TrackCompiler.h"
#include "TrackEditorModel.h"
#include "TrackSource.h"

class TrackEditorCheck {
public:
  struct Problem {
    std::string message;
    bool placed = false;  // false: about the whole track
    int cx = 0, cy = 0;
  };

  std::vector<Problem> problems;
  TrackCompiler compiled;  // the tiles and gates, for drawing
  double turboCells = 0;   // the most a line along the lap meets
  struct Cell {
    int x, y;
  };
  std::vector<Cell> grid;  // the starting grid's slots, pole first

  // Checks the model's track under `name` (the file name without
  // ".track"), its song looked for in the data directory `data`, and hands
  // the model the compiled lap.
  void run(TrackEditorModel& model, const std::string& name, const std::string& data);
  bool ok() const { return problems.empty(); }
  double lapLength() const { return compiled.length; }
  const TrackSource& getSource() const { return source; }

private:
  TrackSource source;
  TrackBuild::Result result;
  bool compile(const std::string& text, const std::string& fileName, const std::string& data);
  void place(Problem& problem, int line) const;
  void placeGrid();
};
