#include "RaceRunner.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "Car.h"
#include "DirectoryList.h"
#include "Field.h"
#include "Track.h"


RaceRunner::RaceRunner(const Options& _options)
    : options(_options),
      framework(_options.dataDirectory),
      format(16),
      screen(&format, 176, 208),
      nextInput(0),
      stepCount(0),
      stepLimit(0),
      pilot(_options.pilotStyle),
      traceFile(nullptr) {}

RaceRunner::~RaceRunner() {
  if (traceFile) std::fclose(traceFile);
}

std::vector<std::string> RaceRunner::listed(const char* folder) const {
  return DirectoryList::subdirectories((options.dataDirectory + "/" + folder).c_str());
}

// Stops at the first bad line, leaving the changes read before it in out. The line "256 1 0 -1"
// means thrust on, brake off and steering -1 from step 256, two seconds into the race.
bool RaceRunner::parseInputs(const std::string& text, std::vector<InputChange>& out, std::string& error) {
  out.clear();
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  int64_t last = 0;
  while (std::getline(lines, line)) {
    // Skipped lines count too, so the number in an error is the line's place in the file.
    number++;
    const size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') continue;
    std::istringstream fields(line);
    long long step;
    int thrust, brake, steering;
    std::string rest;
    // Reading a fifth field must fail, or the line has something extra on it. As last starts at 0,
    // negative steps are refused as well; equal steps pass, and the later line then wins.
    if (!(fields >> step >> thrust >> brake >> steering) || (fields >> rest) || step < last || thrust < 0 ||
        thrust > 1 || brake < 0 || brake > 1 || steering < -1 || steering > 1) {
      error = "bad input line " + std::to_string(number) + ": \"" + line + "\"";
      return false;
    }
    last = step;
    out.push_back(InputChange{step, thrust == 1, brake == 1, steering});
  }
  return true;
}

bool RaceRunner::setUpReplay(std::string& error) {
  if (!Replay::read(options.replay.c_str(), replay, error)) {
    error = "replay " + options.replay + " refused: " + error;
    return false;
  }
  if (!ReplayRace::matchesInstalled(&framework, replay, error)) {
    error = "replay " + options.replay + " refused: " + error;
    return false;
  }
  env = std::make_unique<Environment>(nullptr, &framework, &screen);
  if (!env->getTrack()->load(replay.track.c_str(), 4, false)) {
    error = "cannot load the track \"" + replay.track + "\" from " + options.dataDirectory;
    return false;
  }
  for (const std::string& name : replay.cars) {
    Car* car = cars.emplace_back(std::make_unique<Car>(env.get())).get();
    car->load(name.c_str());
    CarStats s;
    s.name = name;
    stats.push_back(s);
    env->getCars().add(car);
  }
  replayRace = std::make_unique<ReplayRace>(env.get(), replay);
  replayRace->begin();
  stepLimit = replay.steps;
  return true;
}

bool RaceRunner::setUp(std::string& error) {
  if (!options.replay.empty()) return setUpReplay(error);
  if (options.cars < 1 || options.cars > 64) {
    error = "the number of cars must be 1 to 64";
    return false;
  }
  if (options.laps < 1) {
    error = "the number of laps must be at least 1";
    return false;
  }
  // Cars are picked by the seed from the game's own car menu, as the game
  // picks its computer drivers; a car or track the menus do not show is no
  // more the tool's to race than the player's.
  const std::vector<std::string> names = listed("cars");
  if (options.difficulty < -1 || options.difficulty >= Car::DifficultyCount) {
    error = "the difficulty must be easy, normal, hard or plain";
    return false;
  }
  if (options.traceEvery < 1) {
    error = "the trace interval must be at least 1 step";
    return false;
  }
  if (!options.firstCar.empty() &&
      std::find(names.begin(), names.end(), options.firstCar) == names.end()) {
    error = "no car \"" + options.firstCar + "\" in " + options.dataDirectory + "/cars";
    return false;
  }
  const std::vector<std::string> tracks = listed("tracks");
  if (std::find(tracks.begin(), tracks.end(), options.track) == tracks.end()) {
    error = "no track \"" + options.track + "\" in " + options.dataDirectory + "/tracks";
    return false;
  }
  if (options.pilot && !options.inputs.empty()) {
    error = "the first car follows either the pilot or an input file, not both";
    return false;
  }
  if (!options.inputs.empty()) {
    std::ifstream file(options.inputs);
    if (!file) {
      error = "cannot read the input file " + options.inputs;
      return false;
    }
    std::stringstream text;
    text << file.rdbuf();
    if (!parseInputs(text.str(), inputs, error)) return false;
  }
  env = std::make_unique<Environment>(nullptr, &framework, &screen);
  if (!env->getTrack()->load(options.track.c_str(), 4, false)) {
    error = "cannot load the track \"" + options.track + "\" from " + options.dataDirectory;
    return false;
  }
  // Every car starts on the road: a slot further back than the track's grid
  // reaches puts a car on the grass (or round the corner behind the line),
  // where it could never race.
  for (int slot = 0; slot < options.cars; slot++) {
    const unsigned char tile = static_cast<unsigned char>(env->getTrack()->getCell(env->getTrack()->getStartingPosition(slot)));
    if (tile == 0 || Track::tileIsDamaging(tile) || Track::tileIsDirt(tile)) {
      error = "the grid of \"" + options.track + "\" has room for " + std::to_string(slot) + " cars, not " +
              std::to_string(options.cars);
      return false;
    }
  }

  uint32_t seed = options.seed;
  // With no car installed every car is the default one and the seed is not
  // stepped.
  const std::vector<size_t> drawn = Field::drawCars(seed, names.empty() ? 0 : options.cars, names.size());
  for (int i = 0; i < options.cars; i++) {
    Car* car = cars.emplace_back(std::make_unique<Car>(env.get())).get();
    CarStats s;
    if (!names.empty()) s.name = names[drawn[size_t(i)]];
    if (i == 0 && !options.firstCar.empty()) s.name = options.firstCar;
    car->load(s.name.empty() ? nullptr : s.name.c_str());
    car->lapsToFinish = options.laps;
    stats.push_back(s);
    env->getCars().add(car);
  }
  framework.setTickCount(0);
  for (int i = 0; i < options.cars; i++) {
    cars[i]->prepareForRace(i);
    cars[i]->show();
  }
  // The grid makes the first car the player's. With no inputs it is a
  // computer car like the others: a number no other car has, so it neither
  // takes border damage nor stops when its energy runs out.
  if (!hasPlayer()) {
    cars[0]->carNumber = options.cars;
    cars[0]->setAiState(true);
  }
  // Each computer car's driver, drawn from the seed after the cars: the same
  // seed gives the same field of drivers.
  if (options.difficulty >= 0) Field::seatDrivers(env->getCars(), hasPlayer() ? 1 : 0, seed, options.difficulty);
  for (const std::unique_ptr<Car>& car : cars) car->startRace();
  if (!options.trace.empty()) {
    traceFile = std::fopen(options.trace.c_str(), "w");
    if (!traceFile) {
      error = "cannot write the trace file " + options.trace;
      return false;
    }
    std::fputs("# step car x y speed energy lap gate rank\n", traceFile);
    writeTrace();
  }
  stepLimit = options.steps >= 0 ? options.steps : int64_t(options.laps) * 2 * 60 * 128;
  return true;
}

void RaceRunner::step() {
  if (replayRace) {
    replayRace->step();
  } else if (!inputs.empty()) {
    while (nextInput < inputs.size() && inputs[nextInput].step <= stepCount) {
      const InputChange& change = inputs[nextInput++];
      Car* player = cars[0].get();
      // Once finished the computer drives the player's car on.
      if (!player->aiEnabled) {
        player->setThrust(change.thrust);
        player->setBrake(change.brake);
        player->setSteering(change.steering);
      }
    }
  }
  if (options.pilot) pilot.drive(*cars[0], *env->getTrack(), stepCount);
  if (!replayRace) {
    for (const std::unique_ptr<Car>& car : cars) car->update(env->getTrack());
  }
  stepCount++;
  if (traceFile && stepCount % options.traceEvery == 0) writeTrace();
  framework.advance();
  for (size_t i = 0; i < cars.size(); i++) {
    CarStats& s = stats[i];
    if (cars[i]->getGateIndex() != s.lastGate) {
      s.lastGate = cars[i]->getGateIndex();
      s.lastGateStep = stepCount;
    } else if (!cars[i]->hasFinished() && stepCount - s.lastGateStep > StuckSteps) {
      s.stuck = true;
    }
  }
}

// Positions in map cells of the track file, speed as the car's squared
// speed, energy in percent: what a track's author reads against the source.
void RaceRunner::writeTrace() {
  // The race position as the display shows it, each car's progress measured
  // once.
  std::vector<int64_t> progress(cars.size());
  for (size_t i = 0; i < cars.size(); i++) progress[i] = cars[i]->getRaceProgress();
  for (size_t i = 0; i < cars.size(); i++) {
    int position = 1;
    // One plus the number of cars strictly ahead, so equal cars share a place: progress 900, 900,
    // 700 gives 1, 1, 3.
    for (size_t j = 0; j < cars.size(); j++) position += progress[j] > progress[i];
    if (cars[i]->hasFinished()) position = cars[i]->finishingRank;
    Car* car = cars[i].get();
    const Vector p = car->getOrigin();
    // A cell is an eighth of a 16.16 unit, 65536 / 8 = 8192, and the world origin is cell 128: p.x
    // = 16384 becomes 130.00.
    const double x = p.x / 8192.0 + 128, y = p.z / 8192.0 + 128;
    // Turns 16.16 percent into whole hundredths for printing without floating point: 50.5 is
    // 3309568, which gives 5050 and prints as 50.50.
    const int energy = static_cast<int>((static_cast<int64_t>(car->getEnergy()) * 100) >> 16);
    std::fprintf(traceFile, "%" PRId64 " %zu %.2f %.2f %d %d.%02d %d %d %d\n", stepCount, i, x, y, car->getSpeed(),
                 energy / 100, energy % 100, car->getLapCount(), car->getGateIndex(), position);
  }
}

// True when there are no cars, so it means something only after setUp().
bool RaceRunner::allFinished() const {
  for (const std::unique_ptr<Car>& car : cars) {
    if (!car->hasFinished()) return false;
  }
  return true;
}

bool RaceRunner::run() {
  if (replayRace) {
    while (!replayRace->atEnd()) step();
    return true;
  }
  while (!allFinished() && stepCount < stepLimit) step();
  // Asked again because the loop may have stopped at the limit, and the last car may have finished
  // on that very step.
  return allFinished();
}

uint64_t RaceRunner::stateHash() const {
  if (!env) return 0;
  return ReplayRace::stateHash(env->getCars(), stepCount);
}

// Can be called after a race cut short: an unfinished car shows race-time -1 and a closing note.
std::string RaceRunner::report() const {
  std::string out;
  char line[256];
  for (size_t i = 0; i < cars.size(); i++) {
    Car* car = cars[i].get();
    const int rank = car->getRank();
    const int energy = static_cast<int>((static_cast<int64_t>(car->getEnergy()) * 100) >> 16);
    std::snprintf(line, sizeof line,
                  "car %zu %s: laps %d best-lap %d race-time %d rank %d energy %d.%02d stuck %s%s\n", i,
                  stats[i].name.empty() ? "(default)" : stats[i].name.c_str(), car->getLapCount(),
                  car->getBestLapTime(), car->hasFinished() ? car->getRaceTime() : -1, rank, energy / 100,
                  energy % 100, stats[i].stuck ? "yes" : "no", car->hasFinished() ? "" : " (not finished)");
    out += line;
  }
  // The hash is padded to 16 hex digits, so lines from two runs can be compared as text.
  std::snprintf(line, sizeof line, "steps %" PRId64 " state-hash %016" PRIx64 "\n", stepCount, stateHash());
  out += line;
  return out;
}
