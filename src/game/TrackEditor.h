// TrackEditor: the track editor's screen, reached from the main menu. It owns
// all of its state; the engine hands it its events, its fixed steps and its
// frames (TrackEditorState) and asks it where to go next.
//
// Its pages: the opening list (a new track, the player's own tracks from the
// add-on folder, a copy of a shipped track), the map being edited, and the
// name entry that saves it. The map is edited by keys in four modes (points,
// zones, gates, the theme and song), and by pointer: a point is dragged with
// the mouse or a finger. After every change the track is checked
// (TrackEditorCheck) and its problems are drawn at their cells.
//
// Saving writes NAME.track into the player's add-on folder ("tracks/" for
// writing), through a temporary that replaces the file only once it is
// whole, so that a failed save leaves the old one as it was. Test Drive
// saves the track and asks the engine for a time trial on it (the add-on
// built as any other); the engine comes back here after it, to the map as
// the player left it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Menu.h"
#include "TrackEditorCheck.h"
#include "TrackEditorModel.h"
#include "TrackEditorView.h"
#include "TrackRaces.h"
#include "engine/Engine.h"

class Environment;

class TrackEditor {
public:
  enum Page { OpenPage, EditPage, NamePage };
  using Mode = TrackEditorView::Mode;
  static constexpr Mode PointMode = TrackEditorView::PointMode, ZoneMode = TrackEditorView::ZoneMode,
                        GateMode = TrackEditorView::GateMode, LookMode = TrackEditorView::LookMode;
  static constexpr int ModeCount = TrackEditorView::ModeCount;
  // What the editor asks of the engine.
  enum Request { NoRequest, LeaveRequest, TestDriveRequest, RaceItRequest };
  static constexpr int MaxNameLength = 24;
  // A held arrow moves once, then after HoldDelay steps every HoldRepeat
  // steps, by HoldFastCells after HoldFastAfter steps.
  static constexpr int HoldDelay = 32, HoldRepeat = 4, HoldFastAfter = 128, HoldFastCells = 2;
  // A pointer press this near a point (in screen pixels) takes it.
  static constexpr int PointerReach = 6;

  TrackEditor(Game::Framework* framework, Environment* env);
  ~TrackEditor();
  TrackEditor(const TrackEditor&) = delete;
  TrackEditor& operator=(const TrackEditor&) = delete;

  // The opening list, on the engine's menu; back from a test drive, the
  // map as it was left.
  void enter();
  // The engine could not start the test drive asked for: why, on screen.
  void refuseTestDrive(const std::string& why);
  void menuAction(Menu::Action action);
  void handleEvent(const Game::Event& event);
  void step();
  void render(Game::Surface* screen);
  Request takeRequest();

  // What a test or the view may read.
  Page getPage() const { return page; }
  Mode getMode() const { return mode; }
  const TrackEditorModel& getModel() const { return model; }
  const TrackEditorCheck& getCheck() const { return check; }
  const std::string& getName() const { return name; }
  const std::string& getTypedName() const { return typed; }
  int getSelectedPoint() const { return selectedPoint; }
  int getSelectedZone() const { return selectedZone; }
  int getSelectedGate() const { return selectedGate; }
  int getLookRow() const { return lookRow; }
  int getZoom() const { return zoom; }
  const TrackEditorView& getView() const { return *view; }
  bool isChanged() const { return changed; }
  bool isDragging() const { return drag.dragging; }
  const std::string& getNotice() const { return notice; }
  // The computer drivers' test races of the saved track, run a few steps at
  // each of the editor's steps once it is saved: none yet, running, passed
  // (Race It offered) or failed (the sentence why, as the track tool says it).
  enum Drivers { DriversUnchecked, DriversChecking, DriversFinish, DriversRefused };
  Drivers getDrivers() const { return driverCheck.state; }
  const std::string& getDriversText() const { return driverCheck.text; }
  // Race steps run at each editor step while they check.
  static constexpr int DriverStepsPerStep = 96;
  // The path a track of this name is saved to.
  std::string savePath(const std::string& trackName) const;

private:
  Game::Framework* framework;
  Environment* env;
  TrackEditorModel model;
  TrackEditorCheck check;
  TrackEditorView* view;
  Request request = NoRequest;
  Page page = OpenPage;
  Mode mode = PointMode;
  std::string name;   // the track's name; empty until saved or opened
  std::string typed;  // the name entry's text
  std::string notice;  // the last save's outcome, or a refused edit
  int noticeSteps = 0;
  bool changed = false;      // edits not saved
  bool checkDue = true;      // the model changed since the last check
  bool confirmLeave = false;  // Escape once more leaves without saving
  bool confirmReplace = false;
  bool driveAfterSave = false;  // the name entry was opened by Test Drive
  bool testDriving = false;     // the engine is racing the track
  struct DriverCheck {
    Drivers state = DriversUnchecked;
    bool due = false;  // saved: the races start once it is checked
    std::string text;
    std::unique_ptr<TrackRaces> races;
  } driverCheck;
  int selectedPoint = 0, selectedZone = -1, selectedGate = 0, lookRow = 0, selectedProblem = 0;
  int zoom = 0;
  // The arrow held down, and for how many steps.
  int heldKey = 0, heldSteps = 0;
  // A point dragged by the pointer: where the pointer went down, and whether
  // it has left there since.
  struct Pointer {
    bool dragging = false;
    int pressX = 0, pressY = 0;
    bool moved = false;
  } drag;
  // The opening list's entries: "" for a new track, else the path to read
  // and whether it is a copy of a shipped track.
  struct Entry {
    std::string label, path, trackName;
    bool shipped;
  };
  std::vector<Entry> entries;
  std::vector<MenuItem*> items;

  void fillOpenMenu();
  void open(const Entry& entry);
  void startEditing();
  void edited(bool didChange);
  void runCheck();
  void arrow(int code, int cells);
  void editKey(const Game::Event& event);
  void nameKey(const Game::Event& event);
  void pointer(const Game::Event& event);
  void save();
  void testDrive();
  void raceIt();
  void startDrivers();
  void stepDrivers();
  void say(const std::string& text);
  TrackEditorView::Scene scene() const;
};
