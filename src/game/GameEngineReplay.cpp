// GameEngine: replays. Every race keeps its record while it runs; from the
// race menu the player watches it again (the whole race run anew on fresh
// cars of the same field, with a free camera, pause, speeds, single steps
// and jumps back) or saves it to a file; `--replay FILE` starts the game in
// the viewer.
//
// The viewer starts the race on fresh cars, the one start state the record
// is sure to match; a jump back goes to the replay's last snapshot before
// the step it aims at (taken as the race first ran past it) and runs on.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

#include "BitmapFont.h"
#include "Car.h"
#include "Environment.h"
#include "GameEngine.h"
#include "Menu.h"
#include "ReplayRace.h"
#include "TagFile.h"
#include "Track.h"
#include "World.h"

namespace {

// Playing speeds in quarter steps per step: 1/4x to 4x.
constexpr int ReplaySpeeds[] = {1, 2, 4, 8, 16};
constexpr const char* ReplaySpeedNames[] = {"1/4x", "1/2x", "1x", "2x", "4x"};
constexpr int ReplaySpeedCount = 5;
// A jump back goes this many steps (five seconds).
constexpr uint32_t ReplayJumpSteps = 5 * uint32_t(RaceStepsPerSecond);
constexpr unsigned int ReplayNoticeMs = 5000;
constexpr int MaxReplayFiles = 999;

}  // namespace

void GameEngine::respawnField() {
  const std::vector<std::string> names = raceRecord.cars;
  dropRaceCars();
  env->meshPool.clear();
  for (const std::string& name : names) addRaceCar(name.c_str());
  seatDrivers();
  // A time trial's ghost went with the old field.
  if (mode == TimeTrialMode) makeGhostCar();
}

void GameEngine::noteCountDown() {
  raceRecord.track = selectedTrack;
  raceRecord.laps = env->carPool.getCount() > 0 ? env->carPool.getItem(0)->lapsToFinish : Car::LapsPerRace;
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

void GameEngine::addReplayMenuItems(Menu* menu) {
  // Only a race that has run has something to watch.
  if (raceStep == 0) return;
  menu->addItem(&menuItemWatchReplay);
  menu->addItem(&menuItemSaveReplay);
}

void GameEngine::handleReplayMenuItem(MenuItem* item) {
  if (item == &menuItemWatchReplay) {
    watchedRecord = raceRecord;
    watchedRecord.inputs = playerInputs;
    watchedRecord.steps = raceStep;
    ReplayRace::sign(framework, watchedRecord);
    // The pause goes on while the player watches; it ends when the race does.
    replaySuspendTime = raceSuspendTime;
    raceSuspendTime = 0;
    setState(ReplayState);
  } else if (item == &menuItemSaveReplay) {
    saveReplay();
    // The menu stays, its entries back in their places.
    env->getMenu()->settle();
  }
}

void GameEngine::saveReplay() {
  Replay record = raceRecord;
  record.inputs = playerInputs;
  record.steps = raceStep;
  ReplayRace::sign(framework, record);
  // The first free number: a replay saved before is never written over. A
  // name that is there in any form (a file the game cannot read, a dangling
  // link) is taken; the save itself only creates a name that is free, so a
  // file appearing meanwhile is not replaced either.
  char name[ContentName::BufferSize + 32];
  replayNoticeTime = framework->getTickCount();
  // A file no game could read back is not written.
  if (record.steps > Replay::MaxSteps) {
    snprintf(replayNotice, sizeof replayNotice, "Too long to save");
    fprintf(stderr, "Replay not saved: the race ran more than the %u steps (%u minutes) a replay may hold\n",
            Replay::MaxSteps, Replay::MaxMinutes);
    return;
  }
  for (int number = 1; number <= MaxReplayFiles; number++) {
    snprintf(name, sizeof name, "replay-%.*s-%03d.tag", ContentName::MaxLength, record.track.c_str(), number);
    const char* target = framework->findResource(name, false);
    struct stat info;
    if (target && target[0] && lstat(target, &info) == 0) continue;
    const int error =
        env->saveNewFile(name, "Replay", [&record](WriteTagFile& file) { return record.write(file); });
    if (error == EEXIST) continue;
    if (error == 0) {
      snprintf(replayNotice, sizeof replayNotice, "Saved %s", name);
    } else {
      replayNotice[0] = 0;  // the save-failure line says it
    }
    return;
  }
  snprintf(replayNotice, sizeof replayNotice, "No room: %d replays kept", MaxReplayFiles);
  fprintf(stderr, "Replay not saved: %d replays of this track are kept already\n", MaxReplayFiles);
}

GameEngine::State GameEngine::firstScreen() {
  if (!startChallengePath.empty()) return startChallenge();
  if (startReplayPath.empty()) return MainMenuState;
  const std::string path = startReplayPath;
  startReplayPath.clear();
  std::string error;
  if (!Replay::read(path.c_str(), watchedRecord, error) ||
      !ReplayRace::matchesInstalled(framework, watchedRecord, error)) {
    fprintf(stderr, "Replay %s refused: %s\n", path.c_str(), error.c_str());
    return MainMenuState;
  }
  return loadWatchedTrack(path.c_str()) ? ReplayState : MainMenuState;
}

bool GameEngine::loadWatchedTrack(const char* from) {
  if (!env->track->load(watchedRecord.track.c_str(), 4, false)) {
    fprintf(stderr, "Replay %s refused: the track \"%s\" does not load\n", from, watchedRecord.track.c_str());
    return false;
  }
  snprintf(selectedTrack, sizeof selectedTrack, "%s", watchedRecord.track.c_str());
  env->getWorld()->getRenderableSet().add(env->track);
  env->getWorld()->getRenderableSet().add(&env->meshPool);
  requestTrackMusic();
  return true;
}

void GameEngine::enterReplayState() {
  replayReturnState = oldState == RaceMenuState || oldState == ChampionshipStandingsState ? oldState : MainMenuState;
  env->getMenu()->clear();
  env->muteSoundEffects(false);
  replaySpeed = 2;
  replayCredit = 0;
  replayPaused = false;
  replayCamera = 0;
  restartReplay(0);
}

void GameEngine::restartReplay(uint32_t step) {
  if (replayRace) replayRace->end();
  dropRaceCars();
  env->meshPool.clear();
  for (const std::string& name : watchedRecord.cars) addRaceCar(name.c_str());
  replayRace = std::make_unique<ReplayRace>(env, watchedRecord);
  replayRace->begin();
  replayRace->seek(step);
}

void GameEngine::leaveReplayState() {
  if (replayRace) replayRace->end();
  replayRace.reset();
  env->muteSoundEffects(true);
}

void GameEngine::leaveReplay() {
  if (replayReturnState == RaceMenuState && replayRace) {
    // The race goes on where it stood: run to the end of the record, which
    // puts every car exactly where the race left it.
    while (!replayRace->atEnd()) replayRace->step();
    raceSuspendTime = replaySuspendTime;
  }
  setState(replayReturnState);
}

void GameEngine::stepReplay() {
  if (!replayRace || replayPaused) return;
  replayCredit += ReplaySpeeds[replaySpeed];
  while (replayCredit >= 4) {
    replayCredit -= 4;
    replayRace->step();
  }
}

void GameEngine::handleReplayEvent(Game::Event* event) {
  if (event->type != Game::Event::KeyPressEvent || !replayRace) return;
  const int cars = env->carPool.getCount();
  switch (event->key.code) {
  case KeyEscape:
    leaveReplay();
    break;
  case KeyLeft:
    if (cars > 0) replayCamera = (replayCamera + cars - 1) % cars;
    break;
  case KeyRight:
    if (cars > 0) replayCamera = (replayCamera + 1) % cars;
    break;
  case KeyUp:
    if (replaySpeed < ReplaySpeedCount - 1) replaySpeed++;
    break;
  case KeyDown:
    if (replaySpeed > 0) replaySpeed--;
    break;
  case KeyReturn:
    replayPaused = !replayPaused;
    replayCredit = 0;
    break;
  case KeyA:
    replayPaused = true;
    replayRace->step();
    break;
  case KeyZ: {
    const uint32_t at = replayRace->getStep();
    replayRace->seek(at > ReplayJumpSteps ? at - ReplayJumpSteps : 0);
    break;
  }
  default:
    break;
  }
}

Car* GameEngine::viewedCar() {
  const int cars = env->carPool.getCount();
  if (state == ReplayState && replayCamera >= 0 && replayCamera < cars) return env->carPool.getItem(replayCamera);
  return cars > 0 ? env->carPool.getItem(0) : nullptr;
}

void GameEngine::renderReplay(Game::Surface* screen) {
  Car* car = viewedCar();
  if (!car || !replayRace) {
    screen->clear(0);
    return;
  }
  if (isWrecked(car)) {
    rotateAroundPosition(car->getOrigin(), 0x8000);
  } else {
    lookAtCarFromBehind(car);
  }
  env->getWorld()->render(env->getRenderContext());
  renderOSD(screen);

  const int h = static_cast<int>(env->font->getHeight());
  char text[96];
  const char* model = replayCamera < static_cast<int>(watchedRecord.cars.size())
                          ? watchedRecord.cars[static_cast<size_t>(replayCamera)].c_str()
                          : "";
  snprintf(text, sizeof text, "replay %s  %s (%s)", replayRace->atEnd() ? "end" : replayPaused ? "paused"
                                                                                     : ReplaySpeedNames[replaySpeed],
           seatName(replayCamera).c_str(), model);
  env->font->renderText(screen, text, 4, 2 * h + 6, emphasisColor);
  // The keys in words, on a dimmed band under the status line, clear of the
  // map and the speed at the foot of the picture.
  static const char* const keys[] = {"Left, Right: car  Up, Down: speed", "Return: pause  A: step  Z: back 5 s",
                                     "Escape: leave"};
  const int top = 3 * h + 8;
  env->getMenu()->dimScreen(screen, top - 1, top + 3 * (h + 1));
  for (int i = 0; i < 3; i++) env->font->renderText(screen, keys[i], 4, top + i * (h + 1), 0xffff);
}

void GameEngine::renderReplayNotice(Game::Surface* screen) {
  if (!replayNotice[0]) return;
  if (framework->getTickCount() - replayNoticeTime > ReplayNoticeMs * framework->getTicksPerSecond() / 1000) {
    replayNotice[0] = 0;
    return;
  }
  const int h = static_cast<int>(env->font->getHeight());
  const int y = screen->height - 2 * h - 6;
  env->font->renderText(screen, replayNotice, screen->width / 2 - env->font->getTextWidth(replayNotice) / 2, y,
                        0xffff);
}
