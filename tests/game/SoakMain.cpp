// skimmer_soak [--races N] [--race-seconds S] [--play-seconds P]
//
// The whole game on the headless framework, fast-forwarded through a long
// series of races over the test data: main menu, car and track choice (each
// race another pair), the intro and countdown, the player's car driving
// itself, and on the way restarts, settings changes from the race menu and
// back to the main menu. After each race, back at the main menu, the heap in
// use is measured; from the tenth race on it must stay flat. Run under
// AddressSanitizer, the leak check at exit covers the rest.
//
// Races go on until there have been at least N of them and P seconds of game
// time have passed. Defaults: races of up to 150 s, at least 24 of them and an
// hour of play (a race the player's car finishes early is cut short).
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "GameFixture.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SOAK_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define SOAK_ASAN 1
#endif
#ifdef SOAK_ASAN
// The sanitizer runtime's own count (declared here: not every compiler ships
// the header that declares it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

typedef GameEngine E;

// Bytes the allocator has handed out and not had back.
size_t heapInUse() {
#ifdef SOAK_ASAN
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

// From race ten on the heap may move by the odd buffer, not grow.
const size_t FlatTolerance = 64 * 1024;
const int FirstMeasuredRace = 10;
const int FramesPerSecond = 1000 / GameFixture::FrameTicks;

// Runs frames until the engine is in state, at most limit frames.
bool runUntil(GameFixture& g, E::State state, int limit) {
  for (int i = 0; i < limit && g.engine()->getState() != state; i++) g.frames(1);
  return g.engine()->getState() == state;
}

// From the race menu: one settings value stepped and stepped back, then back.
void changeSettings(GameFixture& g, int race) {
  g.choose(E::KeyEscape);
  g.chooseEntry(2);
  for (int i = 0; i < race % 3; i++) g.choose(E::KeyDown);
  g.choose(race % 2 ? E::KeyRight : E::KeyLeft);
  g.choose(race % 2 ? E::KeyLeft : E::KeyRight);
  g.choose(E::KeyEscape);  // back to the race menu
  g.chooseEntry(0);        // continue
}

bool oneRace(GameFixture& g, int race, int raceSeconds) {
  g.startRace(race % 2, 0);
  g.choose(E::KeyReturn);
  if (!runUntil(g, E::RaceState, 4 * FramesPerSecond)) return false;
  g.host.pressAndReleaseKey(E::KeyR);  // the player's car drives itself
  const int frames = raceSeconds * FramesPerSecond;
  for (int done = 0; done < frames && g.engine()->getState() == E::RaceState; done += FramesPerSecond) {
    g.frames(FramesPerSecond);
    if (done == frames / 3 && race % 3 == 0) {
      g.choose(E::KeyEscape);
      g.chooseEntry(1);  // restart
      if (!runUntil(g, E::RaceState, 4 * FramesPerSecond)) return false;
      g.host.pressAndReleaseKey(E::KeyR);
    }
    if (done == frames / 2 && race % 4 == 1) changeSettings(g, race);
  }
  if (g.engine()->getState() == E::RaceState) {
    g.choose(E::KeyEscape);
  } else {
    // The race ended: the results (and a record's name, if one fell) are
    // confirmed, which leads to the race menu. Its first entry would go back
    // to the results, so the way out is its last.
    if (!runUntil(g, E::RaceOutroState, 2 * FramesPerSecond)) return false;
    g.choose(E::KeyReturn);
  }
  if (g.engine()->getState() != E::RaceMenuState) return false;
  g.chooseEntry(3);  // main menu
  return runUntil(g, E::MainMenuState, 2 * FramesPerSecond);
}

}  // namespace

int main(int argc, char** argv) {
  int races = 24, raceSeconds = 150;
  long playSeconds = 3600;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!strcmp(argv[i], "--races")) races = atoi(argv[i + 1]);
    else if (!strcmp(argv[i], "--race-seconds")) raceSeconds = atoi(argv[i + 1]);
    else if (!strcmp(argv[i], "--play-seconds")) playSeconds = atol(argv[i + 1]);
  }
  if (races <= FirstMeasuredRace || raceSeconds < 10 || playSeconds < 0) {
    fprintf(stderr,
            "usage: skimmer_soak [--races N (over %d)] [--race-seconds S (10 or more)] [--play-seconds P]\n",
            FirstMeasuredRace);
    return 2;
  }
  GameFixture g;
  // The host's list of names looked up would grow by each race's names; it
  // is the host's, not the game's, and would hide what the game holds.
  g.host.options.recordLookups = false;
  g.start();
  std::vector<size_t> heap;
  int race = 1;
  for (; race <= races || g.host.ticks / 1000 < playSeconds; race++) {
    if (!oneRace(g, race, raceSeconds)) {
      printf("race %d: stuck in state %d\n", race, int(g.engine()->getState()));
      return 1;
    }
    heap.push_back(heapInUse());
    printf("race %2d: heap in use %zu bytes, game time %u s\n", race, heap.back(), g.host.ticks / 1000);
  }
  const size_t base = heap[FirstMeasuredRace - 1];
  size_t highest = base;
  for (size_t i = FirstMeasuredRace; i < heap.size(); i++) highest = std::max(highest, heap[i]);
  printf("soak: %d races, %u s of game time, heap growth from race %d on: %zu bytes\n", race - 1,
         g.host.ticks / 1000, FirstMeasuredRace, highest - base);
  return highest - base > FlatTolerance ? 1 : 0;
}
