// GameEngine: the race's record, and the engine as the replay viewer's host.
// Every race keeps its record while it runs (the field, the clock of every
// step, the pauses, the player's controls); the viewer (ReplayViewer.cpp)
// runs it again or saves it.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Car.h"
#include "Environment.h"
#include "GameEngine.h"
#include "ReplayRace.h"
#include "World.h"

void GameEngine::respawnField() {
  // A copy: the field's cars are listed again as they are made.
  const std::vector<std::string> names = race.record.cars;
  makeField(names);
  seatDrivers();
  // A time trial's ghost went with the old field.
  if (mode == TimeTrialMode) timeTrial.makeGhostCar(race.cars);
}

void GameEngine::noteCountDown() {
  race.record.track = choices.track;
  race.record.laps = env->getCars().getCount() > 0 ? env->getCars().getItem(0)->lapsToFinish : Car::LapsPerRace;
  race.record.clockBase = static_cast<uint32_t>(env->getTimeInMs());
  race.record.started = false;
  race.record.startClock = 0;
  race.record.clock.clear();
  race.record.pauses.clear();
  race.pauseTotal = 0;
}

void GameEngine::noteRaceStart() {
  race.ownLaps = OwnLaps();
  race.record.started = true;
  race.record.startClock = static_cast<uint32_t>(env->getTimeInMs()) - race.record.clockBase;
  // Starting the timers overwrites whatever the countdown's pauses shifted.
  race.record.pauses.clear();
  race.pauseTotal = 0;
}

void GameEngine::notePauseShift(int ms) {
  race.pauseTotal += static_cast<uint32_t>(ms);
  race.record.pauses.record(race.step, race.pauseTotal);
}

void GameEngine::recordRaceClock() {
  race.record.clock.record(race.step, static_cast<uint32_t>(env->getTimeInMs()) - race.record.clockBase);
}


Replay GameEngine::raceReplay() const {
  Replay record = race.record;
  record.inputs = race.playerInputs;
  record.steps = race.step;
  ReplayRace::sign(framework, record);
  return record;
}

void GameEngine::replayScreen(ReplayViewer::Screen screen) {
  static constexpr State states[] = {MainMenuState, RaceMenuState, ChampionshipStandingsState, ReplayState};
  setState(states[screen]);
}

ReplayViewer::Screen GameEngine::replayOpenedFrom() const {
  if (oldState == RaceMenuState) return ReplayViewer::RaceMenu;
  if (oldState == ChampionshipStandingsState) return ReplayViewer::Standings;
  return ReplayViewer::MainMenu;
}

int GameEngine::holdRacePause() {
  const int pausedAt = race.suspendTime;
  race.suspendTime = 0;
  return pausedAt;
}

void GameEngine::watchedTrackLoaded(const std::string& track) {
  snprintf(choices.track, sizeof choices.track, "%s", track.c_str());
  requestTrackMusic();
}

void GameEngine::makeField(const std::vector<std::string>& cars) {
  dropRaceCars();
  env->getMeshPool().clear();
  for (const std::string& name : cars) addRaceCar(name.c_str());
}

void GameEngine::renderReplayView(Game::Surface* screen, Car* car) {
  if (isWrecked(car)) {
    rotateAroundPosition(car->getOrigin(), 0x8000);
  } else {
    lookAtCarFromBehind(car);
  }
  env->getWorld()->render(env->getRenderContext());
  renderOSD(screen);
}

Car* GameEngine::viewedCar() {
  if (state == ReplayState) return replayViewer.viewedCar();
  return env->getCars().getCount() > 0 ? env->getCars().getItem(0) : nullptr;
}
