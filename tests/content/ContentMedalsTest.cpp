// The shipped tracks' medals: every track of the track menu has all four,
// and they stay where they were set: the scripted careful pilot's best lap
// of three with the track's fastest car wins gold, and the maker's time is
// faster still, for a good player to beat.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DirectoryList.h"
#include "Medals.h"
#include "RaceRunner.h"
#include "TrackOrder.h"

namespace {

const std::string Data = SKIMMER_CONTENT_DATA_DIR;

TEST(ContentMedals, EveryShippedTrackHasMedalsThePilotWinsGoldAndNotTheMakers) {
  testing::internal::CaptureStderr();
  const std::vector<Medals::Entry> medals = Medals::read((Data + "/tracks").c_str());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  const std::vector<TrackOrder::Entry> tracks = TrackOrder::read((Data + "/tracks").c_str());
  const std::vector<std::string> cars = DirectoryList::subdirectories((Data + "/cars").c_str());
  ASSERT_FALSE(tracks.empty());
  ASSERT_FALSE(cars.empty());
  for (const TrackOrder::Entry& track : tracks) {
    SCOPED_TRACE(track.name);
    const Medals::Entry* entry = Medals::find(medals, track.name);
    ASSERT_NE(entry, nullptr);
    int best = -1;
    for (const std::string& car : cars) {
      RaceRunner::Options o;
      o.dataDirectory = Data;
      o.track = track.name;
      o.cars = 1;
      o.laps = 3;
      o.pilot = true;
      o.firstCar = car;
      RaceRunner runner(o);
      std::string error;
      ASSERT_TRUE(runner.setUp(error)) << error;
      ASSERT_TRUE(runner.run()) << car;
      const int lap = runner.getCar(0)->getBestLapTime();
      if (best < 0 || lap < best) best = lap;
    }
    EXPECT_EQ(Medals::won(entry->times, best), Medals::Gold) << best << " ms";
  }
}

}  // namespace
