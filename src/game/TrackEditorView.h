// TrackEditorView: what the track editor draws. The map from above, the
// road as the compiler lays it (width, border, zones in their tiles' colours,
// the start line), the centre line and its points, the gates, the grid, each
// problem marked at its cell; above it a status line (mode, selection, lap
// length, turbo), below it the selected problem's message in one line and the
// key lines, which name every control of the mode.
//
// Two zoom levels: the whole map at two cells a pixel, and a close view at
// two pixels a cell that scrolls with the selection. A larger screen shows
// more of the map. The view remembers where it drew the map, so that a
// pointer's position can be turned into a cell.
#pragma once

#include <string>

#include "engine/Video.h"

class Environment;
class TrackEditor;

class TrackEditorView {
public:
  void renderOpenPage(const TrackEditor& editor, Environment* env, Game::Surface* screen);
  void render(const TrackEditor& editor, Environment* env, Game::Surface* screen, int selectedProblem);
  void renderNamePage(const TrackEditor& editor, Environment* env, Game::Surface* screen);

  // The cell under a screen position of the last frame; false off the map.
  bool cellAt(int x, int y, int& cx, int& cy) const;
  // The point drawn within `reach` pixels of a screen position, -1 if none.
  int pointNear(const TrackEditor& editor, int x, int y, int reach) const;

  // The map's place on the last frame: cell (0, 0) at (originX, originY),
  // num / den pixels a cell.
  int originX = 0, originY = 0, num = 1, den = 2;
  int areaX = 0, areaY = 0, areaW = 0, areaH = 0;

  static constexpr int TopRows = 10;   // the status line
  static constexpr int FootLines = 4;  // the message and three key lines

private:
  int toScreenX(double cell) const;
  int toScreenY(double cell) const;
  void layOut(const TrackEditor& editor, Game::Surface* screen, int lineHeight);
  void renderMap(const TrackEditor& editor, Game::Surface* screen);
  void renderMarks(const TrackEditor& editor, Game::Surface* screen, int selectedProblem, bool blink);
  void renderText(const TrackEditor& editor, Environment* env, Game::Surface* screen, int selectedProblem);
  // A line of text that scrolls sideways when it is wider than the screen.
  static void renderTicker(Environment* env, Game::Surface* screen, const std::string& text, int y,
                           Game::Surface::Pixel color);
};
