// Drives the whole game on the headless framework over a data directory made
// by the test: frames 16 ticks apart (a millisecond clock), keys pressed and
// released between frames, and the engine's state open to inspection.
#pragma once

#include <cstdint>
#include <string>

#include "Environment.h"
#include "GameEngine.h"
#include "GameTestData.h"
#include "framework/headless/HeadlessFramework.h"

class GameFixture {
public:
  static constexpr unsigned int FrameTicks = 16;

  GameTestData data;
  HeadlessFramework host;

  explicit GameFixture(const GameTestData::Options& options = GameTestData::Options(), bool audio = true);
  ~GameFixture();

  GameEngine* engine() const { return static_cast<GameEngine*>(host.engine); }
  Environment* env() const { return engine()->env; }
  Game::Surface* screen() const { return host.screen; }

  // Starts the engine and runs its first frame (which reaches the main menu).
  void start(unsigned int startTicks = 1000);
  // n frames, FrameTicks apart; the audio thread's buffer follows each frame,
  // so requests are carried out as the real host would.
  void frames(int n);
  void press(int code);
  void release(int code);
  // A key press and release, then frames until the menu's swoosh has run out
  // and its action has been taken (a menu choice takes 10 animation steps).
  void choose(int code);
  // Moves the menu selection down n entries, then Return.
  void chooseEntry(int downs);
  // From the main menu through car and track choice to the race intro.
  void startRace(int carDowns = 0, int trackDowns = 0);

  // The last music request (its file name relative to the data directory;
  // empty for silence).
  std::string music() const;
  // Whether the engine and effects channels are muted (volume 0).
  bool effectsMuted() const;

  // FNV-1a over the screen's pixels.
  uint64_t frameHash() const;
  bool writeFrame(const std::string& file) const;
};
