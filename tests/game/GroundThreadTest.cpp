// The ground drawn in bands on several threads: the whole game, played the
// same way with 1, 2, 3 and 4 drawing threads, must show the same frames bit
// for bit, at every screen size, from the menus through the race start into
// the race.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Environment.h"
#include "GameEngine.h"
#include "GameTestData.h"
#include "GroundBands.h"
#include "framework/headless/HeadlessFramework.h"

namespace {

uint64_t hashOf(const Game::Surface* s) {
  uint64_t h = 1469598103934665603ull;
  for (int i = 0; i < s->width * s->height; i++) {
    h = (h ^ s->pixels[i]) * 1099511628211ull;
  }
  return h;
}

// Plays from the main menu into a race with the car driving itself, at the
// host's pace (an audio buffer of 2048 frames every fifth frame), and keeps
// the hash of every fourth frame.
std::vector<uint64_t> play(const std::string& data, int width, int height, int threads, int* bands) {
  HeadlessFramework::Options o;
  o.dataDirectory = data;
  o.width = width;
  o.height = height;
  o.audio = true;
  o.audioFrames = 2048;
  o.renderThreads = threads;
  HeadlessFramework host(o);
  host.setTicks(1000);
  host.start();
  GameEngine* engine = static_cast<GameEngine*>(host.engine);
  GroundBands* groundBands = engine->getEnvironment()->getGroundBands();
  *bands = groundBands ? groundBands->getCount() : 1;
  std::vector<uint64_t> hashes;
  int frame = 0;
  auto frames = [&](int n) {
    for (int i = 0; i < n; i++) {
      host.advanceTicks(16);
      host.frame();
      if (++frame % 5 == 0) host.renderAudio();
      if (frame % 4 == 0) hashes.push_back(hashOf(host.screen));
    }
  };
  host.frame();
  for (int i = 0; i < 3; i++) {  // "Single Race", the first car, the first track
    host.pressAndReleaseKey(GameEngine::KeyReturn);
    frames(14);
  }
  frames(3);
  host.pressAndReleaseKey(GameEngine::KeyReturn);  // the intro, on to the countdown
  host.pressAndReleaseKey(GameEngine::KeyR);
  frames(200);
  EXPECT_EQ(engine->getState(), GameEngine::RaceState);
  host.stop();
  return hashes;
}

}  // namespace

TEST(GroundThreadTest, FramesAreTheSameOnAnyNumberOfThreads) {
  GameTestData data;
  const int sizes[][2] = {{176, 208}, {320, 240}, {402, 301}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(testing::Message() << size[0] << "x" << size[1]);
    int bands = 0;
    const std::vector<uint64_t> one = play(data.path, size[0], size[1], 1, &bands);
    EXPECT_EQ(bands, 1);
    ASSERT_GT(one.size(), 50u);
    for (int threads = 2; threads <= 4; threads++) {
      SCOPED_TRACE(threads);
      const std::vector<uint64_t> more = play(data.path, size[0], size[1], threads, &bands);
      EXPECT_EQ(bands, threads);
      ASSERT_EQ(more.size(), one.size());
      for (size_t i = 0; i < one.size(); i++) ASSERT_EQ(more[i], one[i]) << "frame " << 4 * (i + 1);
    }
  }
}

TEST(GroundThreadTest, ThreadCountsOutsideOneToFourAreClamped) {
  // The host decides the count; the environment never starts more than four
  // drawing threads, and none beside the main thread for one or fewer.
  GameTestData data;
  struct Case {
    int asked, bands;
  };
  const Case cases[] = {{0, 1}, {-3, 1}, {1, 1}, {4, 4}, {9, GroundBands::MaxBands}};
  for (const Case& c : cases) {
    HeadlessFramework::Options o;
    o.dataDirectory = data.path;
    o.renderThreads = c.asked;
    HeadlessFramework host(o);
    host.start();
    GroundBands* groundBands = static_cast<GameEngine*>(host.engine)->getEnvironment()->getGroundBands();
    EXPECT_EQ(groundBands ? groundBands->getCount() : 1, c.bands) << c.asked;
    host.stop();
  }
}
