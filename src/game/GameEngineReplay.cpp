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
  const std::vector<std::string> names = raceRecord.cars;
  makeField(names);
  seatDrivers();
  // A time trial's ghost went with the old field.
  if (mode == TimeTrialMode) timeTrial.makeGhostCar(raceCars);
}

void GameEngine::noteCountDown() {
  raceRecord.track = selectedTrack;
  raceRecord.laps = env->getCars().getCount() > 0 ? env->getCars().getItem(0)->lapsToFinish : Car::LapsPerRace;
  raceRecord.clockBase = static_cast<uint32_t>(env->getTimeInMs());
  raceRecord.started = false;
  raceRecord.startClock = 0;
  raceRecord.clock.clear();
  raceRecord.pauses.clear();
  racePauseTotal = 0;
}

void GameEngine::noteRaceStart() {
  ownLaps = OwnLaps();
  raceRecord.started = true;
  raceRecord.startClock = static_cast<uint32_t>(env->getTimeInMs()) - raceRecord.clockBase;
  // Starting the timers overwrites whatever the countdown's pauses shifted.
  raceRecord.pauses.clear();
  racePauseTotal = 0;
}

void GameEngine::notePauseShift(int ms) {
  racePauseTotal += static_cast<uint32_t>(ms);
  raceRecord.pauses.record(raceStep, racePauseTotal);
}

void GameEngine::recordRaceClock() {
  raceRecord.clock.record(raceStep, static_cast<uint32_t>(env->getTimeInMs()) - raceRecord.clockBase);
}


Replay GameEngine::raceReplay() const {
  Replay record = raceRecord;
  record.inputs = playerInputs;
  record.steps = raceStep;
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
  const int pausedAt = raceSuspendTime;
  raceSuspendTime = 0;
  return pausedAt;
}

void GameEngine::watchedTrackLoaded(const std::string& track) {
  snprintf(selectedTrack, sizeof selectedTrack, "%s", track.c_str());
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
