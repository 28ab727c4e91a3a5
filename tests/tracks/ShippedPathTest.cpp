// The AI path queries on every shipped track: the track's answers, which pass
// over most segments by their boxes, must be those of a look at every
// segment, on the road, off it, off the map and far beyond, at any height.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "DirectoryList.h"
#include "Environment.h"
#include "PathWalk.h"
#include "PseudoRandom.h"
#include "RaceFramework.h"
#include "Track.h"
#include "engine/Video.h"

namespace {

const std::string data = SKIMMER_DATA_DIR;

// Where the probes go: the whole map and a map's width around it on a grid,
// every node of the path and points just beside it, a spread of random
// points over a wide square, heights from the ground to the far sky, and the
// ends of the coordinates.
std::vector<Vector> probes(const Track& t) {
  std::vector<Vector> points;
  constexpr scalar Cell = 8192;
  const scalar heights[] = {0, 0x8000, -0x30000, 0x1000000, INT_MIN, INT_MAX};
  for (scalar z = -384 * Cell; z <= 384 * Cell; z += 5 * Cell + 321) {
    for (scalar x = -384 * Cell; x <= 384 * Cell; x += 5 * Cell + 123) points.emplace_back(x, 0, z);
  }
  for (uint32_t i = 0; i < t.getAiPathSegmentCount(); i++) {
    const Vector& a = t.getAiPath()[i].getLeft();
    const Vector& b = t.getAiPath()[i].getRight();
    points.push_back(a);
    points.push_back((a + b) * 0x8000);
    points.emplace_back(a.x + 3, 0x8000, a.z - 2 * Cell);
    points.emplace_back(a.x - Cell, 0, a.z + 1);
  }
  uint32_t seed = 7;
  for (int i = 0; i < 4000; i++) {
    seed = PseudoRandom::nextSeed(seed);
    const scalar x = static_cast<scalar>(seed % (3000u * Cell)) - 1500 * Cell;
    seed = PseudoRandom::nextSeed(seed);
    const scalar z = static_cast<scalar>(seed % (3000u * Cell)) - 1500 * Cell;
    points.emplace_back(x, heights[i % 6], z);
  }
  const scalar ends[] = {INT_MIN, INT_MIN / 2, -1, 0, INT_MAX / 2, INT_MAX};
  for (scalar x : ends) {
    for (scalar z : ends) points.emplace_back(x, 0, z);
  }
  return points;
}

TEST(ShippedPath, NearestAndNextPointsAreThoseOfTheWholeScan) {
  RaceFramework framework(data);
  Game::PixelFormat format(16);
  Game::Surface screen(&format, 176, 208);
  Environment env(nullptr, &framework, &screen);
  const std::vector<std::string> tracks = DirectoryList::subdirectories((data + "/tracks").c_str());
  ASSERT_FALSE(tracks.empty());
  const int budgets[] = {0, 1, 0x8000, 0x30000, 0x7fffffff};
  for (const std::string& name : tracks) {
    SCOPED_TRACE(name);
    Track& t = *env.getTrack();
    ASSERT_TRUE(t.load(name.c_str(), 4, true));
    ASSERT_GT(t.getAiPathSegmentCount(), 8u);
    int mismatches = 0;
    for (const Vector& pos : probes(t)) {
      Vector fast{}, full{};
      const bool found = t.getNearestPointOnAiPath(pos, fast);
      const bool expected = pathwalk::nearestPoint(t, pos, full);
      bool same = found == expected && (!found || fast == full);
      for (int budget : budgets) {
        Vector fastNext{}, fullNext{};
        const bool next = t.getNextPointOnAiPath(pos, fastNext, budget);
        same = same && next == pathwalk::nextPoint(t, pos, fullNext, budget) && (!next || fastNext == fullNext);
      }
      if (!same && mismatches++ < 5) ADD_FAILURE() << "at " << pos.x << ", " << pos.y << ", " << pos.z;
    }
    EXPECT_EQ(mismatches, 0);
  }
}

}  // namespace
