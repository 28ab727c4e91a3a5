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

#include <array>
#include <string>

#include "TrackEditorCheck.h"
#include "TrackEditorModel.h"
#include "engine/Video.h"

class Environment;

class TrackEditorView {
public:
  // What the keys edit.
  enum Mode { PointMode, ZoneMode, GateMode, LookMode };
  static constexpr int ModeCount = 4;

  // What a frame shows: the editor's track and its state.
  struct Scene {
    const TrackEditorModel& model;
    const TrackEditorCheck& check;
    Mode mode;
    int selectedPoint, selectedZone, selectedGate, lookRow, selectedProblem, zoom;
    bool changed, dragging;
    const std::string& notice;
    const std::string& typed;
    // The computer drivers' test races of the saved track: what they found.
    const std::string& drivers;
    bool driversFinish;

    const TrackEditorModel& getModel() const { return model; }
    const TrackEditorCheck& getCheck() const { return check; }
    Mode getMode() const { return mode; }
    int getSelectedPoint() const { return selectedPoint; }
    int getSelectedZone() const { return selectedZone; }
    int getSelectedGate() const { return selectedGate; }
    int getLookRow() const { return lookRow; }
    int getZoom() const { return zoom; }
    bool isChanged() const { return changed; }
    bool isDragging() const { return dragging; }
    const std::string& getNotice() const { return notice; }
    const std::string& getTypedName() const { return typed; }
  };

  void renderOpenPage(const Scene& editor, Environment* env, Game::Surface* screen);
  void render(const Scene& editor, Environment* env, Game::Surface* screen);
  void renderNamePage(const Scene& editor, Environment* env, Game::Surface* screen);

  // The key lines under the map in a mode, top to bottom.
  static std::array<const char*, 4> keyLines(Mode mode);

  // The cell under a screen position of the last frame; false off the map.
  bool cellAt(int x, int y, int& cx, int& cy) const;
  // The point drawn within `reach` pixels of a screen position, -1 if none.
  int pointNear(const Scene& editor, int x, int y, int reach) const;

  // The map's place on the last frame: cell (0, 0) at (originX, originY),
  // num / den pixels a cell.
  int originX = 0, originY = 0, num = 1, den = 2;
  int areaX = 0, areaY = 0, areaW = 0, areaH = 0;

  static constexpr int TopRows = 10;   // the status line
  static constexpr int FootLines = 5;  // the message and four key lines

private:
  int toScreenX(double cell) const;
  int toScreenY(double cell) const;
  void layOut(const Scene& editor, Game::Surface* screen, int lineHeight);
  void renderMap(const Scene& editor, Game::Surface* screen);
  void renderMarks(const Scene& editor, Game::Surface* screen, bool blink);
  void renderText(const Scene& editor, Environment* env, Game::Surface* screen);
  // A line of text that scrolls sideways when it is wider than the screen.
  static void renderTicker(Environment* env, Game::Surface* screen, const std::string& text, int y,
                           Game::Surface::Pixel color);
};
