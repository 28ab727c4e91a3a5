// GameEngineProbe: the tests' look inside a GameEngine.
//
// A game test reaches its case as the player does (menus by keys, the
// headless clock, events) and reads the engine's observers. The probe is
// for the few cases no player reaches or sees: setState to the state already
// current, a race event before the race has loaded, a result written to draw
// each place's title, the race display drawn piece by piece:
//   probe(engine).setState(GameEngine::MainMenuState);
// The probe holds nothing of its own; it is as short-lived as the engine
// pointer it was made from.
#pragma once

#include "GameEngine.h"

class GameEngineProbe {
public:
  // The pointer is stored without a check, so a null engine goes unnoticed here and is first
  // dereferenced by a later accessor.
  explicit GameEngineProbe(GameEngine* engine) : e(engine) {}

  // The state machine (the step clock is StepClock, tested on its own).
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

  // The race display, drawn piece by piece, and its figures.
  void renderRace(Game::Surface* screen) const { e->renderRace(screen); }
  void renderOSD(Game::Surface* screen) const { e->renderOSD(screen); }
  void renderLapTimes(Game::Surface* screen) const { e->renderLapTimes(screen); }

private:
  // Constness of a method covers this pointer and not the engine behind it, which is why const
  // methods can hand out writable references.
  GameEngine* e;
};

// The temporary probe dies at the end of the full expression, yet a reference obtained from it
// stays valid, since it names a member of the engine and not of the probe.
inline GameEngineProbe probe(GameEngine* engine) { return GameEngineProbe(engine); }
