// Drives the whole game on the headless framework over a data directory made
// by the test: frames 16 ticks apart (a millisecond clock), keys pressed and
// released between frames, and the engine's state open to inspection.
#pragma once

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "BitmapFont.h"
#include "Environment.h"
#include "GameEngine.h"
#include "GameEngineProbe.h"
#include "GameTestData.h"
#include "MainMenuEntries.h"
#include "ScriptedPilot.h"
#include "framework/headless/HeadlessFramework.h"

class GameFixture : public MainMenuEntries {
public:
  static constexpr unsigned int FrameTicks = 16;
  static constexpr int AudioFrames = 2048;  // the SDL host's audio buffer

  GameTestData data;
  HeadlessFramework host;

  explicit GameFixture(const GameTestData::Options& options = GameTestData::Options(), bool audio = true);
  ~GameFixture();

  GameEngine* engine() const { return static_cast<GameEngine*>(host.engine); }
  Environment* env() const { return engine()->getEnvironment(); }
  Game::Surface* screen() const { return host.screen; }

  // Starts the engine and runs its first frame (which reaches the main menu).
  void start(unsigned int startTicks = 1000);
  // n frames, FrameTicks apart; audio buffers are filled at the host's pace
  // (one 2048-frame buffer every 93 ms, so every fifth or sixth frame), and
  // requests are carried out when the real host would.
  void frames(int n);
  void press(int code);
  void release(int code);
  // A key press and release, then frames until the menu's swoosh has run out
  // and its action has been taken (a menu choice takes 10 animation steps).
  void choose(int code);
  // Moves the menu selection down n entries, then Return.
  void chooseEntry(int downs);
  // Up to the menu's first entry, by keys.
  void toFirstEntry();
  // The replay viewer's speed (an index into its speeds) set as the player
  // sets it, by Up and Down, taken in one frame.
  void replaySpeed(int index);
  // From the main menu through car and track choice to "Loading...", the
  // race not loaded yet.
  void toRaceLoading(int carDowns = 0, int trackDowns = 0);
  // From the main menu through car and track choice to the race intro.
  void startRace(int carDowns = 0, int trackDowns = 0);
  // From the main menu through car and track choice to a time trial's intro.
  void startTimeTrial(int carDowns = 0, int trackDowns = 0);
  // Frames from the start of the countdown until the race runs and "go!!" has
  // gone (while it shows, the race menu and the results give way to the race).
  static constexpr int CountdownFrames = 140;
  void throughCountdown() { frames(CountdownFrames); }
  // From the main menu through the intro and the countdown into the race.
  void toRace();
  // From the race intro: starts the race and drives the player's car by its
  // keys (A, Z and the arrows, pressed and released as the scripted pilot
  // decides every fourth frame) until it has finished and the results show.
  // False if that takes more than maxSeconds of game time.
  bool driveToFinish(int maxSeconds = 600);
  // The same, but the player's car drives itself (R, as a player may): the
  // laps are the computer's, not the player's.
  bool selfDriveToFinish(int maxSeconds = 600);
  // One frame with the player's keys set as the pilot decides (every fourth
  // call, once the race runs).
  void pilotFrame();

  // The last music request (its file name relative to the data directory;
  // empty for silence).
  std::string music() const;
  // Whether the engine and effects channels are muted (volume 0).
  bool effectsMuted() const;

  // Moves the menu selection onto the entry with this text and chooses it,
  // by keys; false when the menu has none.
  bool chooseEntryText(const char* text);
  // From a time trial's results, by keys: the race menu's Main Menu, then
  // Time Trial and the first car, into the track menu; false when the race
  // menu has no Main Menu.
  bool resultsToTimeTrialTracks();
  // Whether `text` is drawn at x on some row of the screen, in white or in
  // the emphasis colour (the screen's full red).
  bool shownAt(const char* text, int x, bool emphasis = false);
  // Whether `text` drawn by `font` at (x, y) with `mask` appears on the
  // screen: every pixel the text sets has that value there.
  static ::testing::AssertionResult textAt(Game::Surface* screen, BitmapFont* font, const char* text, int x, int y,
                                           Game::Surface::Pixel mask);

  // Whether the menu's entry `index` (not the selected one, which sways) is
  // drawn in white where the menu's last layout puts it.
  ::testing::AssertionResult menuEntryShown(int index) const;

  // FNV-1a over the screen's pixels.
  uint64_t frameHash() const;
  bool writeFrame(const std::string& file) const;

private:
  ScriptedPilot pilot;
  int pilotFrames = 0;
  // The keys the pilot holds down.
  bool thrustHeld = false, brakeHeld = false;
  int steeringHeld = 0;
  void holdKey(int code, bool& held, bool down);
};
