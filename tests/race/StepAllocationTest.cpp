// The race step allocates nothing: every global allocation of this program is
// counted, and a stretch of steps of a full race must not add to the count.
// Its own program, since the counting replaces the global operator new.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "RaceRunner.h"
#include "TempDirectory.h"
#include "TrackBuilder.h"

namespace {
std::atomic<long> allocations{0};
}

void* operator new(std::size_t size) {
  allocations++;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  return operator new(size);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}

TEST(StepAllocationTest, RaceStepsAllocateNothing) {
  TempDirectory data;
  ASSERT_TRUE(TrackBuilder().write(data.path(), "ring"));
  RaceRunner::Options options;
  options.dataDirectory = data.path();
  options.track = "ring";
  options.cars = 8;
  RaceRunner race(options);
  std::string error;
  ASSERT_TRUE(race.setUp(error)) << error;
  const long before = allocations.load();
  EXPECT_GT(before, 0);  // loading the track and the cars is counted
  // A whole race: starts, collisions on the grid, turns, laps and finishes.
  while (!race.allFinished() && race.getStep() < race.getStepLimit()) race.step();
  EXPECT_TRUE(race.allFinished());
  EXPECT_EQ(allocations.load(), before);
}
