/*
 * Runs the trial races in slices and turns a failure into a sentence tied to a source line.
 * advance drives it all: with no race set up it calls begin, otherwise it steps the cars, and when
 * a race ends it calls finish, drops the race's state and moves to the next index. Only the error
 * list and that index carry over between races. A race adds at most one sentence, and a failed
 * setup ends the whole check.
 */
#include "TrackRaces.h"

#include "Car.h"
#include "Environment.h"
#include "Field.h"
#include "RaceWatch.h"
#include "Track.h"
#include "engine/Video.h"

namespace {

// A race's clock of its own, 128 ticks a second, one a step; files and images
// through the caller's host; no sounds, as a race run at full speed has
// nothing to play.
class RaceClock : public Game::Framework {
public:
  explicit RaceClock(Game::Framework* _host) : host(_host) {}
  void exit() override {}
  // Time moves only as advance adds ticks, so measured times depend on the steps run and not on
  // the machine's speed.
  unsigned int getTickCount() override { return ticks; }
  unsigned int getTicksPerSecond() override { return 128; }
  const char* findResource(const char* name, bool mustExist) override { return host->findResource(name, mustExist); }
  Game::Surface* loadImage(const char* name, Game::PixelFormat* pf) override { return host->loadImage(name, pf); }
  Game::SampleChunk* loadSample(const char*, Game::SampleFormat*) override { return nullptr; }
  int getRenderThreads() override { return 1; }
  unsigned int ticks = 0;

private:
  Game::Framework* host;
};

struct Race {
  const char* name;
  int difficulty;  // -1: the plain driver
  uint32_t seed;
};
const Race Races[TrackRaces::RaceCount] = {{"plain drivers, seed 1", -1, 1},
                                              {"plain drivers, seed 2", -1, 2},
                                              {"Hard drivers, seed 1", Car::Hard, 1},
                                              {"Hard drivers, seed 2", Car::Hard, 2}};

}  // namespace

struct TrackRaces::Running {
  explicit Running(Game::Framework* host) : clock(host), format(16), screen(&format, 176, 208) {}
  // Members are destroyed last to first, so the clock, the format and the screen outlive the
  // environment that holds pointers into them.
  RaceClock clock;
  Game::PixelFormat format;
  Game::Surface screen;
  // The cars hang in the environment's world: declared after it, they go first.
  std::unique_ptr<Environment> env;
  std::vector<std::unique_ptr<Car>> cars;
  std::unique_ptr<RaceWatch> watch;
  int64_t step = 0;
  // Two minutes of race time a lap: 3 * 2 * 60 * 128 = 46080 steps, after which a stuck race is
  // ended.
  int64_t limit = int64_t(Laps) * 2 * 60 * 128;

  bool allFinished() const {
    for (const std::unique_ptr<Car>& car : cars)
      if (!car->hasFinished()) return false;
    return true;
  }
};

TrackRaces::TrackRaces(Game::Framework* _resources, const TrackSource& _source, const TrackCompiler& _track,
                       std::string _name, std::vector<std::string> _cars)
    : resources(_resources), source(_source), track(_track), name(std::move(_name)), cars(std::move(_cars)) {}

TrackRaces::~TrackRaces() = default;

int TrackRaces::lineNear(int cx, int cy) const {
  if (cx >= 0 && cy >= 0 && cx < Track::MapSize && cy < Track::MapSize && track.lineAt(cx, cy)) return track.lineAt(cx, cy);
  // Used when the track has no centre samples; 0 when the source has no points either.
  int line = source.points.empty() ? 0 : source.points.front().line;
  double best = 1e30;
  for (const TrackCompiler::Sample& c : track.centre) {
    // Measured from the middle of the cell, so cell 10 counts as 10.5. Squared distances are
    // enough to find the nearest.
    const double d = (c.x - cx - 0.5) * (c.x - cx - 0.5) + (c.y - cy - 0.5) * (c.y - cy - 0.5);
    if (d < best) best = d, line = c.line;
  }
  return line;
}

// Sets up the race at the current index. On false an error has been added and running is left
// partly built, so the caller must drop it.
bool TrackRaces::begin() {
  const Race& f = Races[race];
  const int firstLine = source.points.empty() ? 0 : source.points.front().line;
  running = std::make_unique<Running>(resources);
  Running& r = *running;
  r.env = std::make_unique<Environment>(nullptr, &r.clock, &r.screen);
  Track* t = r.env->getTrack();
  if (!t->load(name.c_str(), 4, false)) {
    errors.push_back(source.where(firstLine, "cannot race the track: cannot load the track \"" + name + "\""));
    return false;
  }
  // Every car starts on the road.
  for (int slot = 0; slot < Cars; slot++) {
    const unsigned char tile = static_cast<unsigned char>(t->getCell(t->getStartingPosition(slot)));
    if (tile == 0 || Track::tileIsDamaging(tile) || Track::tileIsDirt(tile)) {
      // The slot that failed is also the number of good ones before it: a bad slot 5 means slots 0
      // to 4 passed, room for 5 cars.
      errors.push_back(source.where(firstLine, "cannot race the track: the grid of \"" + name + "\" has room for " +
                                                   std::to_string(slot) + " cars, not " + std::to_string(Cars)));
      return false;
    }
  }
  // The field drawn from the seed as the game draws its computer drivers.
  uint32_t seed = f.seed;
  const std::vector<size_t> drawn = Field::drawCars(seed, cars.empty() ? 0 : Cars, cars.size());
  for (int i = 0; i < Cars; i++) {
    Car* car = r.cars.emplace_back(std::make_unique<Car>(r.env.get())).get();
    car->load(cars.empty() ? nullptr : cars[drawn[size_t(i)]].c_str());
    car->lapsToFinish = Laps;
    r.env->getCars().add(car);
  }
  r.clock.ticks = 0;
  for (int i = 0; i < Cars; i++) {
    r.cars[size_t(i)]->prepareForRace(i);
    r.cars[size_t(i)]->show();
  }
  // The grid makes the first car the player's: here a computer car like the
  // others, with a number no other car has.
  r.cars[0]->carNumber = Cars;
  // Car::update stops a car numbered 0 or below once its energy is gone, and plays sounds for
  // number 0; the new number keeps this car out of both rules.
  r.cars[0]->setAiState(true);
  if (f.difficulty >= 0) Field::seatDrivers(r.env->getCars(), 0, seed, f.difficulty);
  for (const std::unique_ptr<Car>& car : r.cars) car->startRace();
  std::vector<Car*> watched;
  for (const std::unique_ptr<Car>& car : r.cars) watched.push_back(car.get());
  // The callback refers to the heap object that running owns, so it stays valid after begin
  // returns, until running is reset.
  r.watch = std::make_unique<RaceWatch>(t, watched, [&r] { return r.step; });
  return true;
}

void TrackRaces::finish() {
  Running& r = *running;
  const std::string what = std::string("racing it (") + Races[race].name + "), ";
  // A fault outranks an unfinished car, which may be no more than its consequence; only the first
  // fault is reported.
  if (!r.watch->getFaults().empty()) {
    const RaceWatch::Fault& fault = r.watch->getFaults().front();
    errors.push_back(source.where(lineNear(fault.cellX, fault.cellY), what + RaceWatch::describe(fault)));
    return;
  }
  for (size_t i = 0; i < r.cars.size(); i++) {
    Car* car = r.cars[i].get();
    if (car->hasFinished()) continue;
    const Vector p = car->getOrigin();
    // A cell is 8192 world units wide, hence the shift by 13, and the world's origin lies at the
    // middle of the map. An x of 20000 is 2 cells past the middle; an x of -1 is 1 cell before it,
    // as the shift rounds down.
    const int cx = (p.x >> 13) + Track::MapSize / 2, cy = (p.z >> 13) + Track::MapSize / 2;
    errors.push_back(source.where(lineNear(cx, cy), what + "car " + std::to_string(i) + " did not finish " +
                                                        std::to_string(Laps) + " laps: it ended near cell " +
                                                        std::to_string(cx) + "," + std::to_string(cy)));
    return;
  }
}

bool TrackRaces::advance(int64_t steps) {
  while (!done() && steps > 0) {
    if (!running) {
      steps--;
      // A race that cannot be set up ends the check: the others would fail
      // alike.
      if (!begin()) {
        running.reset();
        race = RaceCount;
        break;
      }
      continue;
    }
    Running& r = *running;
    // Running out of steps leaves the race in place, and the next call resumes it where it
    // stopped.
    for (; steps > 0 && !r.allFinished() && r.step < r.limit; steps--) {
      for (const std::unique_ptr<Car>& car : r.cars) car->update(r.env->getTrack());
      r.step++;
      r.clock.ticks++;
      r.watch->look();
    }
    if (r.allFinished() || r.step >= r.limit) {
      // finish reads both the running race and its index, so it must come before the reset and the
      // increment.
      finish();
      running.reset();
      race++;
    }
  }
  return done();
}

void TrackRaces::runAll() {
  // One call is enough: four races need at most 4 * (46080 + 1) = 184324 steps, well under
  // 1048576.
  while (!advance(1 << 20)) {
  }
}
