// The track tool's races on small sources written here: tracks that race
// cleanly are accepted whatever a count of their tiles would say, and a
// track its cars cannot finish is refused with the place named.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "SourceText.h"
#include "TempDirectory.h"
#include "TrackCompiler.h"
#include "TrackRaceCheck.h"
#include "TrackSources.h"
#include "TrackSource.h"
#include "TrackValidator.h"

namespace {

// Six S-bends down one side of the lap, lined on both sides with bounce
// tiles that throw a car towards the grass at every bend: the shipped cars'
// computer drivers, thrown out there, once went over the grass and off the
// map. The middle gate stands on the straight before the first hairpin, not
// on its apex: there the road's outside reaches past the gate's ends, and a
// car held against that outside went round the gate and had to drive the
// lap again.
const char* const BounceLinedBends =
    "theme meadow\n"
    "music song\n"
    "width 10\n"
    "border 2\n"
    "point 140 220\n"
    "point 200 220\n"
    "point 215 125\n"
    "point 200 30\n"
    "point 120 30\n"
    "point 80 50\n"
    "point 125 75\n"
    "point 80 100\n"
    "point 125 125\n"
    "point 80 150\n"
    "point 125 175\n"
    "point 80 200\n"
    "point 90 220\n"
    "gates 25 47 75\n"
    "bounce 50 97 across -5 -4\n"
    "bounce 50 97 across 4 5\n";

// Eight short turbo strips round the loop: 20 turbo cells on the lap's best
// line, more than a car meets in one strip, and harmless.
const std::string ShortTurboStrips = std::string(Loop) +
                                     "turbo 2 2.6\nturbo 12 12.6\nturbo 22 22.6\nturbo 36 36.6\n"
                                     "turbo 48 48.6\nturbo 62 62.6\nturbo 74 74.6\nturbo 86 86.6\n";

std::vector<std::string> raceCheck(const std::string& text, const std::string& cars, int64_t stepsAtATime = 0) {
  SourceText st;
  st.setText("t.track", text);
  TrackSource source;
  if (!source.parse(st)) return {source.getError()};
  TrackCompiler track;
  std::string error;
  if (!track.compile(source, error)) return {error};
  std::vector<std::string> errors = TrackValidator::check(source, track);
  if (!errors.empty()) return errors;
  return TrackRaceCheck::check(source, track, "t", cars, stepsAtATime);
}

// With the shipped cars, as the build races them.
TEST(TrackRaceCheck, TracksThatRaceCleanlyAreAccepted) {
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"bounce tiles lining S-bends", BounceLinedBends},
      {"many short turbo strips", ShortTurboStrips},
  };
  for (const auto& c : cases) EXPECT_EQ(raceCheck(c.text, SKIMMER_DATA_DIR "/cars"), std::vector<std::string>()) << c.name;
}

// A car with no pull at all never leaves the grid: the races do not end,
// and the tool says where the cars stood.
TEST(TrackRaceCheck, ATrackItsCarsCannotFinishIsRefused) {
  TempDirectory dir;
  ASSERT_TRUE(dir.isReady());
  std::filesystem::create_directories(dir.path() + "/cars/stone");
  std::ofstream(dir.path() + "/cars/stone/acceleration.dat") << "2147483647 0 0\n";
  const std::vector<std::string> errors = raceCheck(ShortTurboStrips, dir.path() + "/cars");
  ASSERT_EQ(errors.size(), 4u) << "one line for each race";
  for (const std::string& e : errors) {
    EXPECT_EQ(e.rfind("t.track:10: racing it (", 0), 0u) << e;  // the point behind the grid
    EXPECT_NE(e.find("did not finish 3 laps: it ended near cell "), std::string::npos) << e;
  }
}

// Run a few steps at a time, as the editor runs them between its frames, the
// races find what they find at once: the same sentences, good track or bad.
TEST(TrackRaceCheck, RacesRunInStepsEndAsRacesRunAtOnce) {
  TempDirectory dir;
  ASSERT_TRUE(dir.isReady());
  std::filesystem::create_directories(dir.path() + "/cars/stone");
  std::ofstream(dir.path() + "/cars/stone/acceleration.dat") << "2147483647 0 0\n";
  const struct {
    const char* name;
    std::string cars;
    size_t errors;
  } cases[] = {{"shipped cars", SKIMMER_DATA_DIR "/cars", 0}, {"a car with no pull", dir.path() + "/cars", 4}};
  for (const auto& c : cases) {
    const std::vector<std::string> atOnce = raceCheck(ShortTurboStrips, c.cars);
    EXPECT_EQ(atOnce.size(), c.errors) << c.name;
    EXPECT_EQ(raceCheck(ShortTurboStrips, c.cars, 97), atOnce) << c.name;
  }
}

}  // namespace
