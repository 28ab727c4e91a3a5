// GameEngine: the race. Building the field of cars, the player's keys, the
// work of each fixed step while a race runs, the countdown's start of the
// race, the results' keys and the record times with the holder's name.
#include "GameEngine.h"

#include <cstring>

#include "Car.h"
#include "DirectoryList.h"
#include "Environment.h"
#include "Field.h"
#include "Menu.h"
#include "Track.h"

Car* GameEngine::addRaceCar(const char* name) {
  Car* car = new Car(env);
  car->load(name);
  paintLivery(car->texture, env->getCars().getCount());
  race.record.cars.push_back(name ? name : "");
  race.cars.add(car);
  env->getCars().add(car);
  return car;
}

void GameEngine::dropRaceCars() {
  timeTrial.dropGhost();
  env->getCars().clear();
  race.cars.clear();
  race.record.cars.clear();
}

void GameEngine::spawnCars() {
  // A championship races the same field every time: its seed, its number
  // of computer cars and its difficulty.
  const bool championshipRace = mode == ChampionshipMode;
  const Championship& championship = championshipPlay.current();
  unsigned int seed = championshipRace ? championship.seed : framework->getTickCount();
  const int fieldDifficulty = championshipRace ? championship.difficulty : choices.difficulty;

  // The last race's cars, if any are left.
  dropRaceCars();
  env->getMeshPool().clear();

  addRaceCar(choices.car);

  // The screen it came from is done with the menu.
  env->getMenu()->clear();
  const std::vector<std::string> carNames = DirectoryList::subdirectories(framework->findResource("cars", true));
  unsigned int carCount = static_cast<unsigned int>(carNames.size());
  // Without any car directory there is nothing to pick computer cars from.
  // A time trial is the player's car alone; a championship keeps its field.
  int aiCount = carCount > 0 && mode != TimeTrialMode
                    ? (championshipRace ? championship.aiCount : env->getAiCount())
                    : 0;
  uint32_t draw = seed;
  for (size_t car : Field::drawCars(draw, aiCount, carCount)) addRaceCar(carNames[car].c_str());
  // Then each computer car's driver, from the same sequence.
  race.record.driverSeed = draw;
  race.record.difficulty = fieldDifficulty;
  seatDrivers();
  if (mode == TimeTrialMode) timeTrial.prepare(race.cars, choices.track, choices.car);
}

void GameEngine::seatDrivers() {
  Field::seatDrivers(env->getCars(), 1, race.record.driverSeed, race.record.difficulty);
  for (int i = 0; i < env->getCars().getCount(); i++) {
    Car* car = env->getCars().getItem(i);
    car->prepareForRace(i);
    car->show();
  }
}

void GameEngine::suspendRace() {
  race.suspendTime = env->getTimeInMs();
  setState(RaceMenuState);
}

void GameEngine::handleRaceEvent(Game::Event* event) {
  if (!race.loaded || env->getCars().getCount() == 0) {
    return;
  }
  Car* car = env->getCars().getItem(0);
  if (state == RaceState && isWrecked(car) && event->type == Game::Event::KeyPressEvent &&
      (event->key.code == KeyReturn || event->key.code == KeyA)) {
    // A wrecked car can do nothing more in this race: it starts again.
    setState(RaceCountDownState);
    return;
  }
  if (event->type == Game::Event::KeyPressEvent) {
    switch (event->key.code) {
    case KeyEscape:
      suspendRace();
      break;
    case KeyA:
      car->setThrust(true);
      car->setBrake(false);
      break;
    case KeyZ:
      car->setThrust(false);
      car->setBrake(true);
      break;
    case KeyRight:
      car->setSteering(1);
      break;
    case KeyLeft:
      car->setSteering(-1);
      break;
    case KeyR:
      // The car's own state decides: a restart or a new race hands the car
      // back to the player, and the next R hands it to the computer again.
      // During the countdown it takes effect at the start.
      car->setAiState(!car->aiEnabled);
      break;
    default:
      break;
    }
  } else if (event->type == Game::Event::KeyReleaseEvent) {
    switch (event->key.code) {
    case KeyA:
      car->setThrust(false);
      break;
    case KeyZ:
      car->setBrake(false);
      break;
    case KeyRight:
      // Releasing one arrow while the other is held keeps the held direction.
      if (car->getSteering() == 1) {
        car->setSteering(0);
      }
      break;
    case KeyLeft:
      if (car->getSteering() == -1) {
        car->setSteering(0);
      }
      break;
    default:
      break;
    }
  }
}

void GameEngine::handleRaceOutroEvent(Game::Event* event) {
  // While a name is entered a typed letter is a letter, not the key it
  // shares with a race action (A, R ...); a button made into a key types
  // nothing and keeps its meaning.
  if (race.madeRecord && event->type == Game::Event::KeyPressEvent && nameEntry.type(event)) return;
  if (mode == TimeTrialMode && timeTrial.isNextRunKey(event)) {
    // The results are taken as Return would take them (the name of a
    // record, the save), and the next run starts against the new ghost.
    confirmRaceResults();
    setState(RaceCountDownState);
    return;
  }
  if (event->type == Game::Event::KeyPressEvent) {
    switch (event->key.code) {
    case KeyUp:
      // A press changes the letter by one at once; holding the key repeats
      // the change every 17 steps from the press.
      nameEntry.holdUp(true);
      if (race.madeRecord) nameEntry.changeLetter(1);
      break;
    case KeyDown:
      nameEntry.holdDown(true);
      if (race.madeRecord) nameEntry.changeLetter(-1);
      break;
    case KeyRight:
      nameEntry.moveCursor(1);
      break;
    case KeyLeft:
      nameEntry.moveCursor(-1);
      break;
    case KeyReturn:
    case KeyEscape:
    case KeyA:
      confirmRaceResults();
      break;
    default:
      break;
    }
  } else if (event->type == Game::Event::KeyReleaseEvent) {
    if (event->key.code == KeyUp) {
      nameEntry.holdUp(false);
    } else if (event->key.code == KeyDown) {
      nameEntry.holdDown(false);
    }
  }
}

void GameEngine::confirmRaceResults() {
  if (env->getCars().getCount() > 0) {
    const int lap = race.result.bestLap;
    const int total = race.result.raceTime;
    // The records were judged on entering the results; keep what they said.
    if (race.result.finished && race.madeRecord) {
      // The track's name fields are read as strings; the player's name is a
      // fixed 8-byte field that need not hold a terminator.
      char name[Environment::PlayerNameLength + 1];
      memcpy(name, env->getPlayerName(), Environment::PlayerNameLength);
      name[Environment::PlayerNameLength] = 0;
      Track* listed = choices.trackIndex >= 0 && choices.trackIndex < allTracks.getCount()
                          ? allTracks.getItem(choices.trackIndex)
                          : nullptr;
      if (race.result.lapRecord) {
        env->getTrack()->setBestLapTime(lap, name);
        if (listed) {
          listed->setBestLapTime(lap, name);
        }
      }
      if (race.result.totalRecord) {
        env->getTrack()->setBestTotalTime(total, name);
        if (listed) {
          listed->setBestTotalTime(total, name);
        }
      }
    }
  }
  // The name just entered lives in the settings file. The records go last,
  // so that if both fail the line on screen is about the records.
  env->saveChangedSettings();
  env->getTrack()->saveTimes(choices.track);
  setState(mode == ChampionshipMode ? ChampionshipStandingsState : RaceMenuState);
}

void GameEngine::takeRaceResult(Car* car) {
  race.result.finished = true;
  // Without self-driving every lap was the player's.
  race.result.bestLap = race.ownLaps.raceSelfDriven ? race.ownLaps.bestLap : car->getBestLapTime();
  race.result.selfDriven = race.ownLaps.raceSelfDriven;
  race.result.raceTime = car->getRaceTime();
  race.result.rank = car->getRank();
}

void GameEngine::stepRace() {
  if (state == RaceState) {
    if (env->getCars().getCount() > 0 && env->getCars().getItem(0)->hasFinished()) {
      // "Continue" from the race menu after the finish comes back here: the
      // result stays the one taken at the line.
      if (!race.result.finished) {
        takeRaceResult(env->getCars().getItem(0));
        if (mode == ChampionshipMode) championshipPlay.finishRace();
      }
      setState(RaceOutroState);
    }
  }
  stepRaceOutro();
}

uint32_t GameEngine::recordRaceStep() {
  const uint32_t inputs = env->getCars().getCount() > 0 ? env->getCars().getItem(0)->packInputs() : 0;
  if (env->getCars().getCount() > 0) race.playerInputs.record(race.step, inputs);
  recordRaceClock();
  return inputs;
}

void GameEngine::noteOwnLapsBefore() {
  if (env->getCars().getCount() == 0) return;
  Car* player = env->getCars().getItem(0);
  // After the finish the computer drives every car on; those steps are not
  // the race's.
  if (state == RaceState && !player->hasFinished() && player->aiEnabled)
    race.ownLaps.lapSelfDriven = race.ownLaps.raceSelfDriven = true;
  race.ownLaps.lapsBefore = player->getLapCount();
  race.ownLaps.lapStartBefore = player->lapStart;
}

void GameEngine::noteOwnLapsAfter() {
  if (env->getCars().getCount() == 0) return;
  Car* player = env->getCars().getItem(0);
  if (player->getLapCount() == race.ownLaps.lapsBefore) return;
  const int lap = static_cast<int>(static_cast<uint32_t>(player->lapStart) - static_cast<uint32_t>(race.ownLaps.lapStartBefore));
  if (!race.ownLaps.lapSelfDriven && (race.ownLaps.bestLap == -1 || lap < race.ownLaps.bestLap)) race.ownLaps.bestLap = lap;
  race.ownLaps.lapSelfDriven = false;
}

void GameEngine::stepRaceOutro() {
  const uint32_t inputs = recordRaceStep();
  noteOwnLapsBefore();
  if (mode == TimeTrialMode) timeTrial.stepBefore(race.step);
  // The step a replay of this race runs too, with the controls just recorded.
  Field::step(env->getCars(), env->getTrack(), inputs);
  if (mode == TimeTrialMode) timeTrial.stepAfter(race.step, race.ownLaps.lapSelfDriven);
  noteOwnLapsAfter();
  race.step++;
  if (race.madeRecord) {
    nameEntry.step();
  }
  // The jingle ends on a held silence; once it has played, the menu's song
  // carries the results and the name entry, and plays on into the menus.
  if (race.result.announced && race.result.jingleSteps <= ResultsJingleSteps &&
      ++race.result.jingleSteps > ResultsJingleSteps) {
    env->scheduleMusicChange(framework->findResource("music/menu.mod.tag", true));
  }
  if (race.countDown > 0) {
    race.countDown--;
  }
}

void GameEngine::stepCountDown() {
  if (race.countDown > 0) {
    race.countDown--;
  }
}

const char* GameEngine::updateCountDown() {
  if (race.countDown > 192) {
    return "3";
  }
  if (race.countDown > 128) {
    return "2";
  }
  if (race.countDown > 64) {
    return "1";
  }
  // The clocks start on the last frame that shows "go!!".
  for (int i = 0; i < env->getCars().getCount(); i++) {
    env->getCars().getItem(i)->startRace();
  }
  noteRaceStart();
  setState(RaceState);
  return "go!!";
}
