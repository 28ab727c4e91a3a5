// GameEngineProbe: the tests' look inside a GameEngine.
//
// The engine shows the host only its interface; its state, its menu entries
// and its per-state steps are private. A test that sets up a case or checks
// what a state decided reaches them through a probe, by their own names:
//   probe(engine).state() = GameEngine::RaceCountDownState;
//   EXPECT_TRUE(probe(engine).raceResult().finished);
// The probe holds nothing of its own; it is as short-lived as the engine
// pointer it was made from.
#pragma once

#include "GameEngine.h"

class GameEngineProbe {
public:
  explicit GameEngineProbe(GameEngine* engine) : e(engine) {}

  // The state machine and the clock.
  GameEngine::State& state() const { return e->state; }
  GameEngine::State& oldState() const { return e->oldState; }
  int& stateChangeTime() const { return e->stateChangeTime; }
  void setState(GameEngine::State s) const { e->setState(s); }

  // The menus.
  Set<MenuItem*>& menuItemList() const { return e->menuItemList; }

  // What the player chose and the race under way, for the tests that set
  // them up (their observers are getChoices and getRace).
  PlayerChoices& choices() const { return e->choices; }
  RaceSession& race() const { return e->race; }
  void handleRaceEvent(Game::Event* event) const { e->handleRaceEvent(event); }

  // The replay viewer, its speed set here to run a replay fast.
  ReplayViewer& replayViewer() const { return e->replayViewer; }

  // The race display, drawn piece by piece, and its figures.
  void renderRace(Game::Surface* screen) const { e->renderRace(screen); }
  void renderOSD(Game::Surface* screen) const { e->renderOSD(screen); }
  void renderLapTimes(Game::Surface* screen) const { e->renderLapTimes(screen); }

private:
  GameEngine* e;
};

inline GameEngineProbe probe(GameEngine* engine) { return GameEngineProbe(engine); }
