// ReplayViewer: watching a race again, and saving one. From the race menu
// (or the championship's standings, or the host's --replay at start) the
// player watches the race's record run anew on fresh cars of the same field,
// with a free camera, pause, speeds, single steps and jumps back; or saves it
// to a numbered file. The race runs through ReplayRace, which steps the field
// as a live race does (Field::step) with the record's controls.
//
// What it needs of the game around it (the race's record and its pause, the
// field's cars, the screens to go back to, the race view) it asks of its
// Host, which the engine is.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ContentName.h"
#include "Menu.h"
#include "Replay.h"
#include "engine/Engine.h"

class Car;
class Environment;
class ReplayRace;

class ReplayViewer {
public:
  // Where the viewer is opened from and goes back to, and the viewer itself.
  enum Screen { MainMenu, RaceMenu, Standings, Watching };

  class Host {
  public:
    virtual Environment* getEnvironment() const = 0;
    virtual void replayScreen(Screen screen) = 0;
    // The race under way has run a step, and its record as it stands.
    virtual bool raceHasRun() const = 0;
    virtual Replay raceReplay() const = 0;
    // The race menu's pause, handed to the viewer while it plays (the race
    // then holds none) and back when the race goes on.
    virtual int holdRacePause() = 0;
    virtual void resumeRacePause(int ms) = 0;
    // The record's track is loaded as the race's.
    virtual void watchedTrackLoaded(const std::string& track) = 0;
    // New cars of these models, in this order, as the race's field.
    virtual void makeField(const std::vector<std::string>& cars) = 0;
    // The race as watched from car: the camera, the world and the display.
    virtual void renderReplayView(Game::Surface* screen, Car* car) = 0;
    virtual std::string seatName(int seat) const = 0;
    virtual Game::Surface::Pixel getEmphasisColor(Game::Surface* screen) const = 0;

  protected:
    ~Host() = default;
  };

  ReplayViewer(Host& host, Game::Framework* framework);
  ~ReplayViewer();

  // What an observer may read: the record watched, its race (null when none
  // runs), the car the camera follows, the speed (index into the speeds,
  // 2: real time) and the pause.
  const Replay& record() const { return watchedRecord; }
  ReplayRace* race() const { return replayRace.get(); }
  int camera() const { return replayCamera; }
  int speed() const { return replaySpeed; }
  bool paused() const { return replayPaused; }
  static constexpr int SpeedCount = 5;
  void setSpeed(int index);
  const MenuItem& watchItem() const { return menuItemWatchReplay; }
  const MenuItem& saveItem() const { return menuItemSaveReplay; }
  // The car the camera follows: the chosen one, else the player's.
  Car* viewedCar() const;

  // The host's --replay, to be watched straight after loading; whether it
  // can be (false, with a line on stderr, for one that cannot).
  void watchAtStart(const char* path) { startPath = path ? path : ""; }
  bool openAtStart();

  // The race menu's entries, and what choosing one does; false for an entry
  // that is not the viewer's.
  void addMenuItems(Menu* menu);
  bool handleMenuItem(MenuItem* item);
  // A record to watch later (the race just run, from the standings).
  void keep(const Replay& record);
  // The watched record's track, loaded for a replay away from its race
  // (at start, or from the standings); false with a line on stderr.
  bool loadWatchedTrack(const char* from);

  void enter(Screen from);
  void leave();
  void step();
  void handleEvent(Game::Event* event);
  void render(Game::Surface* screen);
  // The line about the last save, over any screen, while it shows.
  void renderNotice(Game::Surface* screen);

private:
  Host& host;
  Game::Framework* framework;
  Replay watchedRecord;
  std::unique_ptr<ReplayRace> replayRace;
  std::string startPath;
  Screen returnState = MainMenu;
  int suspendTime = 0;  // the race menu's pause, kept while watching
  int replaySpeed = 2;
  int credit = 0;  // quarter steps owed
  bool replayPaused = false;
  int replayCamera = 0;
  MenuItem menuItemWatchReplay{"Watch Replay"}, menuItemSaveReplay{"Save Replay"};
  char notice[ContentName::BufferSize + 64] = {};
  unsigned int noticeTime = 0;

  // Fresh cars of the watched field, run to `step`.
  void restart(uint32_t step);
  // Back where the viewer was opened from.
  void leaveReplay();
  void save();
};
