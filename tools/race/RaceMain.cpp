// skimmer_race: runs a whole race headless and prints per car its laps, best
// lap, race time, finishing rank, energy, whether it was ever stuck, and a
// hash of the whole race state. Exit status 0 when every car finished, 1 when
// some did not, 2 on a usage or loading error. With --challenge it checks a
// challenge file instead: the ghost's lap time, or status 2 and why not.
#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Car.h"
#include "ChallengeCheck.h"
#include "ChallengeRecorder.h"
#include "LapTimeText.h"
#include "RaceRunner.h"

#ifndef SKIMMER_DATA_DIR
// Has to be a string literal, also when the build defines it, because the usage text joins it to
// its neighbours at compile time.
#define SKIMMER_DATA_DIR "data"
#endif

namespace {

// The defaults named here are only text. Apart from the data directory, main() sets none of them,
// so they have to be kept in step with RaceRunner::Options by hand.
const char* usage =
    "usage: skimmer_race --track NAME [options]\n"
    "  --data DIR     data directory (default " SKIMMER_DATA_DIR ")\n"
    "  --track NAME   track directory under DIR/tracks\n"
    "  --cars N       cars on the grid, 1 to 64 and no more than the track's\n"
    "                 grid has room for (default 8)\n"
    "  --laps N       laps to finish (default 5)\n"
    "  --seed N       picks the cars from DIR/cars (default 0)\n"
    "  --steps N      stop after N steps of 1/128 s (default 2 minutes a lap)\n"
    "  --inputs FILE  the first car follows these recorded inputs\n"
    "                 (lines: STEP THRUST BRAKE STEERING)\n"
    "  --car NAME     the first car's model (default: picked by the seed)\n"
    "  --difficulty D easy, normal (default) or hard: how well the computer\n"
    "                 drivers drive; plain: every one the same plain driver\n"
    "  --pilot        the scripted pilot drives the first car, as a player\n"
    "  --pilot-style S  careful (default: brakes before sharp turns) or\n"
    "                 newcomer (full thrust, steering only) or careless (as\n"
    "                 the newcomer, along the road's edge); implies --pilot\n"
    "  --replay FILE  runs a saved replay (its own track, cars and controls)\n"
    "                 to its end; status 0, or 2 when it is refused\n"
    "  --challenge FILE  drives a challenge's ghost lap again and prints its\n"
    "                 lap time; status 0, or 2 and why when it is refused\n"
    "  --save-challenge FILE  with --cars 1 and --pilot or --inputs: writes the\n"
    "                 first car's fastest lap as a challenge file\n"
    "  --trace FILE   writes every car's position, speed, energy, lap, gate\n"
    "                 and rank every N steps (--trace-every N, default 128)\n"
    "  --help         this text\n";

// Takes a decimal number that fills the whole text and lies from low to high, both included. "12x"
// and an empty text are refused, and on refusal `out` keeps its old value.
bool parseNumber(const char* text, long long low, long long high, long long& out) {
  char* end;
  // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would make a
  // good number fail.
  errno = 0;
  const long long v = std::strtoll(text, &end, 10);
  if (end == text || *end || errno == ERANGE || v < low || v > high) return false;
  out = v;
  return true;
}

// Returns the exit status for main(). The lap printed is the recorded time; the driven time stands
// beside it because the two may differ by up to ChallengeCheck::FrameSlackMs.
int checkChallenge(const std::string& dataDirectory, const std::string& path) {
  ChallengeCheck::Result result;
  std::string why;
  if (!ChallengeCheck::run(dataDirectory, path, result, why)) {
    std::fprintf(stderr, "skimmer_race: %s\n", why.c_str());
    return 2;
  }
  char time[32];
  LapTimeText::format(time, sizeof time, result.recordedTime);
  std::printf("challenge %s with %s: lap %s (%d ms, %u steps, driven again in %d ms)\n", result.track.c_str(),
              result.car.c_str(), time, result.recordedTime, result.steps, result.drivenTime);
  return 0;
}

}  // namespace

// Reads all options first and then picks one of three ways: check a challenge, record one, or run
// a plain race. The check comes first and needs no runner; the other two share the same set-up.
int main(int argc, char** argv) {
  RaceRunner::Options options;
  options.dataDirectory = SKIMMER_DATA_DIR;
  // Empty means that the option was not given.
  std::string challenge, saveChallenge;
  for (int i = 1; i < argc; i++) {
    const std::string arg = argv[i];
    // Acts at once, so options after it are not looked at, while a bad one before it has already
    // ended the program with status 2.
    if (arg == "--help" || arg == "-h") {
      std::fputs(usage, stdout);
      return 0;
    }
    // Has no value, so it must be handled before the next argument is taken as one.
    if (arg == "--pilot") {
      options.pilot = true;
      continue;
    }
    // An option with a value has to be named here and in the chain below. Left out here it is
    // reported as unknown; left out there its value is dropped without a word.
    const bool takesValue = arg == "--data" || arg == "--track" || arg == "--cars" || arg == "--laps" ||
                            arg == "--seed" || arg == "--steps" || arg == "--inputs" || arg == "--trace" || arg == "--car" || arg == "--difficulty" ||
                            arg == "--trace-every" || arg == "--replay" || arg == "--pilot-style" ||
                            arg == "--challenge" || arg == "--save-challenge";
    if (!takesValue) {
      std::fprintf(stderr, "skimmer_race: unknown option \"%s\"\n%s", argv[i], usage);
      return 2;
    }
    if (i + 1 >= argc) {
      std::fprintf(stderr, "skimmer_race: %s needs a value\n%s", argv[i], usage);
      return 2;
    }
    // The next argument is taken whatever it looks like, so "--track --pilot" asks for a track
    // called "--pilot". From here on argv[i - 1] is the option's name, which the error message
    // below relies on.
    const char* value = argv[++i];
    long long n = 0;
    // Stays true for options that take free text, such as names and paths; those are not checked
    // in this loop.
    bool ok = true;
    if (arg == "--data") {
      options.dataDirectory = value;
    } else if (arg == "--track") {
      options.track = value;
    } else if (arg == "--replay") {
      options.replay = value;
    } else if (arg == "--challenge") {
      challenge = value;
    } else if (arg == "--save-challenge") {
      saveChallenge = value;
    } else if (arg == "--inputs") {
      options.inputs = value;
    } else if (arg == "--difficulty") {
      const std::string d = value;
      // "plain" and an unknown word both give -1 here; the next line tells them apart.
      options.difficulty = d == "easy" ? Car::Easy : d == "normal" ? Car::Normal : d == "hard" ? Car::Hard : -1;
      ok = d == "easy" || d == "normal" || d == "hard" || d == "plain";
    } else if (arg == "--pilot-style") {
      const std::string st = value;
      options.pilot = true;
      // An unknown word falls through to Careful, but the test after it refuses the word before
      // the style is used.
      options.pilotStyle = st == "newcomer"   ? ScriptedPilot::Newcomer
                           : st == "careless" ? ScriptedPilot::Careless
                                              : ScriptedPilot::Careful;
      ok = st == "careful" || st == "newcomer" || st == "careless";
    } else if (arg == "--car") {
      options.firstCar = value;
    } else if (arg == "--trace") {
      options.trace = value;
    } else if (arg == "--trace-every") {
      // The upper limit keeps the cast to int from losing anything. When the number is refused, n
      // is still 0 and gets stored, but the program ends before a runner sees it.
      ok = parseNumber(value, 1, INT_MAX, n);
      options.traceEvery = static_cast<int>(n);
    } else if (arg == "--cars") {
      ok = parseNumber(value, 1, 64, n);
      options.cars = static_cast<int>(n);
    } else if (arg == "--laps") {
      ok = parseNumber(value, 1, 1000, n);
      options.laps = static_cast<int>(n);
    } else if (arg == "--seed") {
      ok = parseNumber(value, 0, UINT32_MAX, n);
      options.seed = static_cast<uint32_t>(n);
    } else if (arg == "--steps") {
      ok = parseNumber(value, 0, LLONG_MAX, n);
      options.steps = n;
    }
    if (!ok) {
      std::fprintf(stderr, "skimmer_race: bad value \"%s\" for %s\n%s", value, argv[i - 1], usage);
      return 2;
    }
  }
  // Decided only after the loop, so --data counts even when it follows --challenge. The race
  // options have no effect on this path.
  if (!challenge.empty()) return checkChallenge(options.dataDirectory, challenge);
  // Either one is enough, since a replay names its own track.
  if (options.track.empty() && options.replay.empty()) {
    std::fprintf(stderr, "skimmer_race: no track given\n%s", usage);
    return 2;
  }
  RaceRunner runner(options);
  std::string error;
  if (!runner.setUp(error)) {
    std::fprintf(stderr, "skimmer_race: %s\n", error.c_str());
    return 2;
  }
  if (!saveChallenge.empty()) {
    // The car count must be given as 1, since the default grid is larger. This comes after setUp()
    // because the runner is asked whether it has a player.
    if (options.cars != 1 || !runner.hasPlayer() || !options.replay.empty()) {
      std::fprintf(stderr, "skimmer_race: --save-challenge needs --cars 1 and --pilot or --inputs\n");
      return 2;
    }
    ChallengeRecorder recorder(runner);
    // Takes the place of runner.run() below: the recorder steps the race to its end itself, so
    // only one of the two may be used on a runner.
    recorder.run();
    // Printed before the challenge is written, so the race's results appear even when no lap was
    // good enough to save.
    std::fputs(runner.report().c_str(), stdout);
    // Without --car the seed picked the model, so its name comes from the runner.
    const std::string car = options.firstCar.empty() ? runner.getStats(0).name : options.firstCar;
    if (!recorder.write(saveChallenge, options.track, car, error)) {
      std::fprintf(stderr, "skimmer_race: no challenge written: %s\n", error.c_str());
      return 2;
    }
    std::printf("challenge %s: lap %d ms\n", saveChallenge.c_str(), recorder.bestLap().lapTime);
    // Success here means that the challenge was written; whether the car finished the race does
    // not change the status.
    return 0;
  }
  const bool finished = runner.run();
  std::fputs(runner.report().c_str(), stdout);
  return finished ? 0 : 1;
}
