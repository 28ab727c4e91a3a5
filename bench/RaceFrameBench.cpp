// The real race frame: the whole game on the headless framework, driven
// through its menus into a race on the shipped Dustbowl with seven computer
// drivers (eight cars), the player's car driving itself, 10 s after the
// start (RACE_SECONDS in the environment, 1 to 600, sets another moment: at
// 2 s all eight cars are still in view). Then only the frame is drawn again and again, the race standing
// still, at 176x208 (the game's size), 640x480 and 1920x1080:
// - BM_RaceFrame/frame: what the game draws in a race frame (camera, track,
//   cars, HUD), with 1 to 4 drawing threads (the last argument), also at
//   3840x2160;
// - BM_RaceFrame/track: the ground alone (sky, far ground, tile layer, haze),
//   with 1 to 4 drawing threads (also at 3840x2160),
//   and its two layers each on its own: far (sky and far ground) and tiles
//   (the tile layer and its haze);
// - BM_RaceFrame/cars: the cars alone;
// - BM_RaceFrame/hud: the race display alone;
// - BM_RaceFrame/car: the player's car alone, and BM_RaceFrame/ghost: the
//   same car drawn stippled, as the time trial draws its ghost.
// Every benchmark reports "pixels" (pixels the span fillers visited per
// frame; over the screen's size, "overdraw"). bench/callgrind_race.sh counts
// the instructions of each part, which do not vary from run to run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "Environment.h"
#include "FramePixels.h"
#include "GameEngine.h"
#include "GameEngineProbe.h"
#include "Land.h"
#include "Mesh.h"
#include "MeshSet.h"
#include "Rasterizer.h"
#include "Track.h"
#include "World.h"
#include "framework/headless/HeadlessFramework.h"

namespace {

const int Sizes[][2] = {{176, 208}, {640, 480}, {1920, 1080}};

enum Part { Frame, TrackPart, Far, Tiles, Cars, Hud, PlayerCar, Ghost };

// Seconds of racing before the frame stands still: RACE_SECONDS, else 10.
int raceSeconds() {
  const char* text = std::getenv("RACE_SECONDS");
  if (!text) return 10;
  char* end = nullptr;
  const long seconds = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || seconds < 1 || seconds > 600) {
    std::fprintf(stderr, "RaceFrameBench: RACE_SECONDS must be a whole number of seconds from 1 to 600, not '%s'\n",
                 text);
    std::exit(1);
  }
  return int(seconds);
}

// A race 10 s in, at one screen size.
class RaceUnderWay {
public:
  RaceUnderWay(int width, int height, int threads) {
    HeadlessFramework::Options o;
    o.dataDirectory = SKIMMER_DATA_DIR;
    o.width = width;
    o.height = height;
    o.renderThreads = threads;
    o.recordLookups = false;
    host = std::make_unique<HeadlessFramework>(o);
    host->setTicks(1000);
    host->start();
    host->frame();
    engine()->getEnvironment()->setAiCount(Environment::MaxAiCount);
    choose();  // "Single Race", the first car, the first track (Dustbowl)
    choose();
    choose();
    host->runFrames(3, 16);  // "Loading...", then the load
    choose();                // the intro, on to the countdown
    host->pressAndReleaseKey(GameEngine::KeyR);  // the car drives itself
    // The countdown, then the seconds of racing, 32 fixed steps a frame.
    host->runFrames((2000 + 1000 * raceSeconds()) / 250, 250);
  }

  GameEngine* engine() const { return static_cast<GameEngine*>(host->engine); }
  Game::Surface* screen() const { return host->screen; }
  bool racing() const {
    Environment* env = engine()->getEnvironment();
    return engine()->getState() == GameEngine::RaceState && env->getTrack() && env->getCars().getCount() == 8;
  }

  // One part of the frame; kept out of line so that callgrind can count it.
  __attribute__((noinline)) void draw(Part part) {
    GameEngine* e = engine();
    Environment* env = e->getEnvironment();
    switch (part) {
      case Frame: probe(e).renderRace(screen()); break;
      case TrackPart: env->getTrack()->render(env->getRenderContext()); break;
      case Far: env->getTrack()->ground->render(env->getRenderContext()); break;
      case Tiles:
        env->getRasterizer()->setTextureTileList(env->getTrack()->textureTileList);
        env->getTrack()->land->render(env->getRenderContext());
        break;
      case Cars: env->getMeshPool().render(env->getRenderContext()); break;
      case Hud: probe(e).renderOSD(screen()); break;
      case PlayerCar: env->getCars().getItem(0)->getMesh()->render(env->getRenderContext()); break;
      case Ghost: {
        Mesh* mesh = env->getCars().getItem(0)->getMesh();
        const int flags = mesh->flags;
        mesh->setFlags(flags | Rasterizer::FlagStipple);
        mesh->render(env->getRenderContext());
        mesh->setFlags(flags);
        break;
      }
    }
  }

private:
  std::unique_ptr<HeadlessFramework> host;

  // A key press, then frames until the menu has taken it.
  void choose() {
    host->pressAndReleaseKey(GameEngine::KeyReturn);
    host->runFrames(14, 16);
  }
};

void BM_RaceFrame(benchmark::State& state, Part part) {
  RaceUnderWay race(int(state.range(0)), int(state.range(1)), int(state.range(2)));
  if (!race.racing()) {
    state.SkipWithError("the race did not start: is the content built?");
    return;
  }
  const double pixels = timeFrames(state, *race.engine()->getEnvironment()->getRasterizer(), [&race] { race.draw(Frame); },
                                   [&race, part] { race.draw(part); });
  state.counters["pixels"] = pixels;
  state.counters["overdraw"] = pixels / (double(race.screen()->width) * race.screen()->height);
}

// Wall time: with drawing threads the calling thread's CPU time misses the
// others' work.
void sizesAndThreads(benchmark::internal::Benchmark* b) {
  for (const auto& s : Sizes) {
    for (int threads = 1; threads <= 4; threads++) b->Args({s[0], s[1], threads});
  }
  // Where the threads matter most.
  for (int threads = 1; threads <= 4; threads++) b->Args({3840, 2160, threads});
  b->Unit(benchmark::kMicrosecond);
  b->UseRealTime();
}

void sizes(benchmark::internal::Benchmark* b) {
  for (const auto& s : Sizes) b->Args({s[0], s[1], 1});
  b->Unit(benchmark::kMicrosecond);
}

}  // namespace

BENCHMARK_CAPTURE(BM_RaceFrame, frame, Frame)->Apply(sizesAndThreads);
BENCHMARK_CAPTURE(BM_RaceFrame, track, TrackPart)->Apply(sizesAndThreads);
BENCHMARK_CAPTURE(BM_RaceFrame, far, Far)->Apply(sizes);
BENCHMARK_CAPTURE(BM_RaceFrame, tiles, Tiles)->Apply(sizes);
BENCHMARK_CAPTURE(BM_RaceFrame, cars, Cars)->Apply(sizes);
BENCHMARK_CAPTURE(BM_RaceFrame, hud, Hud)->Apply(sizes);
BENCHMARK_CAPTURE(BM_RaceFrame, car, PlayerCar)->Apply(sizes);
BENCHMARK_CAPTURE(BM_RaceFrame, ghost, Ghost)->Apply(sizes);
