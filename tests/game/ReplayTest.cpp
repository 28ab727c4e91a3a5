// The replay check: a script of key events at given clock ticks drives the
// whole engine on the headless framework through the menus and a complete
// race (the player's car driving itself after R), the results, the name entry
// and back to the main menu. The run ends in a hash of the game's state and of
// the last frame, which must be the same on every run and in every build:
// the fixed step, integer arithmetic and the race's fixed order make it so.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Car.h"
#include "GameFixture.h"
#include "Track.h"

namespace {

typedef GameEngine E;

struct ScriptEvent {
  unsigned int tick;
  bool press;  // false: release
  int key;
};

// Ticks are milliseconds from the start (the clock starts at 1000).
const ScriptEvent script[] = {
    {1300, true, E::KeyReturn},  {1350, false, E::KeyReturn},  // "Single Race"
    {1700, true, E::KeyDown},    {1750, false, E::KeyDown},    // the second car
    {1900, true, E::KeyReturn},  {1950, false, E::KeyReturn},  // chosen
    {2300, true, E::KeyReturn},  {2350, false, E::KeyReturn},  // the track
    {3500, true, E::KeyReturn},  {3550, false, E::KeyReturn},  // the intro ends
    {5200, true, E::KeyA},                                     // full thrust
    {5600, true, E::KeyRight},   {5900, false, E::KeyRight},
    {6500, true, E::KeyR},       {6550, false, E::KeyR},       // self-driving from here
    {9000, true, E::KeyEscape},  {9050, false, E::KeyEscape},  // a pause
    {9900, true, E::KeyReturn},  {9950, false, E::KeyReturn},  // "Continue"
};

// After the player's car has finished: the name entry, confirm, main menu.
const ScriptEvent outroScript[] = {
    {500, true, E::KeyUp},       {1100, false, E::KeyUp},
    {1200, true, E::KeyRight},   {1250, false, E::KeyRight},
    {1300, true, E::KeyDown},    {1500, false, E::KeyDown},
    {1800, true, E::KeyReturn},  {1850, false, E::KeyReturn},  // confirm: race menu
    {2200, true, E::KeyDown},    {2250, false, E::KeyDown},
    {2300, true, E::KeyDown},    {2350, false, E::KeyDown},
    {2400, true, E::KeyDown},    {2450, false, E::KeyDown},
    {2600, true, E::KeyReturn},  {2650, false, E::KeyReturn},  // "Main Menu"
};

const unsigned int StartTicks = 1000;
const unsigned int FrameTicks = 20;
const unsigned int RaceLimitTicks = 600000;  // ten minutes of game time
const unsigned int ChaseFrameTick = 8000;

// The run as recorded once (and looked at: replay-*.png with SKIMMER_SHOTS).
// A change to the race model, the renderer or the flow changes these; the
// test prints the new values.
const int GoldenFinishTick = 109980;
const uint64_t GoldenRaceHash = 0xb9ae0199058ea48full;
const uint64_t GoldenStateHash = 0xe3a73713a0c93e01ull;
const uint64_t GoldenChaseFrameHash = 0xb24f7a574c4d27b4ull;
const uint64_t GoldenRaceFrameHash = 0x4fbdc6dd0a7189d9ull;
const uint64_t GoldenFrameHash = 0x7291f8d7c51e630full;

struct Hash {
  uint64_t h = 1469598103934665603ull;
  void add(uint32_t v) {
    for (int i = 0; i < 4; i++) h = (h ^ ((v >> (8 * i)) & 0xff)) * 1099511628211ull;
  }
  void add(const Vector& v) {
    add(uint32_t(v.x));
    add(uint32_t(v.y));
    add(uint32_t(v.z));
  }
};

struct ReplayResult {
  uint64_t stateHash = 0;
  uint64_t raceHash = 0;   // the state at the moment the player finished
  uint64_t frameHash = 0;  // the last frame
  uint64_t raceFrameHash = 0;
  uint64_t chaseFrameHash = 0;  // racing behind the car, display on
  int finishTick = -1;
  int raceTime = -1;
  int bestLap = -1;
  int finalState = -1;
  std::string record;
};

uint64_t carsHash(GameEngine* e) {
  Hash h;
  h.add(uint32_t(e->getState()));
  h.add(uint32_t(e->getRace().countDown));
  Set<Car*>& cars = e->getEnvironment()->getCars();
  for (int i = 0; i < cars.getCount(); i++) {
    Car* c = cars.getItem(i);
    h.add(c->origin);
    h.add(c->velocity);
    h.add(uint32_t(c->angle));
    h.add(uint32_t(c->speed));
    h.add(uint32_t(c->energy));
    h.add(uint32_t(c->lapCount));
    h.add(uint32_t(c->gateIndex));
    h.add(uint32_t(c->bestLapTime));
    h.add(uint32_t(c->raceTime));
    h.add(uint32_t(c->finishingRank));
  }
  for (int i = 0; i < 8; i++) h.add(uint32_t(uint8_t(e->getEnvironment()->getPlayerName()[i])));
  return h.h;
}

void deliver(GameFixture& g, const ScriptEvent* events, size_t count, unsigned int from, unsigned int to,
             unsigned int base) {
  for (size_t i = 0; i < count; i++) {
    unsigned int at = base + events[i].tick;
    if (at > from && at <= to) {
      if (events[i].press) {
        g.host.pressKey(events[i].key);
      } else {
        g.host.releaseKey(events[i].key);
      }
    }
  }
}

ReplayResult replay(const char* shotsDir = nullptr) {
  ReplayResult result;
  GameTestData::Options options;
  options.cars = {"arrow", "blade", "comet"};
  GameFixture g(options, true);
  g.start(StartTicks);
  const size_t scriptLength = sizeof script / sizeof script[0];
  const size_t outroLength = sizeof outroScript / sizeof outroScript[0];
  unsigned int finishedAt = 0;
  unsigned int t = StartTicks;
  while (t < StartTicks + RaceLimitTicks) {
    unsigned int next = t + FrameTicks;
    deliver(g, script, scriptLength, t - StartTicks, next - StartTicks, 0);
    if (finishedAt) deliver(g, outroScript, outroLength, t, next, finishedAt);
    g.host.setTicks(next);
    if (!g.host.frame()) break;
    g.host.renderDueAudio();
    t = next;
    GameEngine* e = g.engine();
    if (t - StartTicks == ChaseFrameTick) {
      result.chaseFrameHash = g.frameHash();
      if (shotsDir) g.writeFrame(std::string(shotsDir) + "/replay-chase.png");
    }
    if (!finishedAt && e->getState() == E::RaceOutroState) {
      finishedAt = t;
      result.finishTick = int(t - StartTicks);
      result.raceHash = carsHash(e);
      result.raceFrameHash = g.frameHash();
      Car* car = e->getEnvironment()->getCars().getItem(0);
      result.raceTime = car->getRaceTime();
      result.bestLap = car->getBestLapTime();
      if (shotsDir) g.writeFrame(std::string(shotsDir) + "/replay-finish.png");
    }
    if (finishedAt && t > finishedAt + 3000) break;
  }
  GameEngine* e = g.engine();
  result.stateHash = carsHash(e);
  result.frameHash = g.frameHash();
  result.finalState = e->getState();
  char name[64] = {};
  e->getAllTracks().getItem(0)->getBestLapTime(name, sizeof name - 1);
  result.record = name;
  if (shotsDir) g.writeFrame(std::string(shotsDir) + "/replay-end.png");
  return result;
}

TEST(Replay, ScriptedRaceIsIdenticalOnEveryRun) {
  ReplayResult first = replay(getenv("SKIMMER_SHOTS"));
  ASSERT_GT(first.finishTick, 0) << "the player's car never finished";
  EXPECT_EQ(first.finalState, E::MainMenuState);
  ReplayResult second = replay();
  EXPECT_EQ(first.finishTick, second.finishTick);
  EXPECT_EQ(first.raceHash, second.raceHash);
  EXPECT_EQ(first.raceFrameHash, second.raceFrameHash);
  EXPECT_EQ(first.stateHash, second.stateHash);
  EXPECT_EQ(first.frameHash, second.frameHash);
  EXPECT_EQ(first.chaseFrameHash, second.chaseFrameHash);
  EXPECT_EQ(first.finishTick, GoldenFinishTick);
  EXPECT_EQ(first.raceHash, GoldenRaceHash);
  EXPECT_EQ(first.stateHash, GoldenStateHash);
  EXPECT_EQ(first.chaseFrameHash, GoldenChaseFrameHash);
  EXPECT_EQ(first.raceFrameHash, GoldenRaceFrameHash);
  EXPECT_EQ(first.frameHash, GoldenFrameHash);
  printf("replay: finish %d ms, race %d ms, best lap %d ms, record holder \"%s\"\n", first.finishTick,
         first.raceTime, first.bestLap, first.record.c_str());
  printf("replay: race hash %016llx, state %016llx, chase frame %016llx, race frame %016llx, frame %016llx\n",
         (unsigned long long)first.raceHash, (unsigned long long)first.stateHash,
         (unsigned long long)first.chaseFrameHash, (unsigned long long)first.raceFrameHash,
         (unsigned long long)first.frameHash);
}

}  // namespace
