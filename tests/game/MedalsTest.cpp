// The medal list: four times a track, each faster than the one before; the
// medal a lap wins and the next to chase.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Medals.h"

namespace {

TEST(MedalsTest, ListsAreReadAndBadLinesLeftOut) {
  struct Case {
    const char* text;
    const char* tracks;  // the tracks kept, each followed by a space
    int leftOut;         // lines named on standard error
  } cases[] = {
      {"", "", 0},
      {"# a comment\nDune 1:00.0 0:50.0 0:40.0 0:35.5   # after\n", "Dune ", 0},
      {"Dune 1:00.00 0:50.50 0:40.25 0:35.99\r\nMesa 0:30.0 0:25.0 0:20.0 0:19.9\n", "Dune Mesa ", 0},
      // Not faster each time, a time missing or extra, a bad time, twice.
      {"Dune 0:40.0 0:50.0 0:30.0 0:20.0\n", "", 1},
      {"Dune 1:00.0 0:50.0 0:40.0\n", "", 1},
      {"Dune 1:00.0 0:50.0 0:40.0 0:30.0 0:20.0\n", "", 1},
      {"Dune 1:00.0 0:50.0 0:40.0 0:3x.0\nMesa 1:00 0:50.0 0:40.0 0:30.0\n", "", 2},
      {"Dune 1:70.0 0:50.0 0:40.0 0:30.0\n", "", 1},
      {"Dune 1:00.0 0:50.0 0:40.0 0:30.0\nDune 2:00.0 0:50.0 0:40.0 0:30.0\n", "Dune ", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    testing::internal::CaptureStderr();
    const std::vector<Medals::Entry> list = Medals::parse(c.text, "medals.txt");
    const std::string err = testing::internal::GetCapturedStderr();
    std::string tracks;
    for (const Medals::Entry& e : list) tracks += e.track + " ";
    EXPECT_EQ(tracks, c.tracks);
    int named = 0;
    for (size_t at = err.find("medals.txt:"); at != std::string::npos; at = err.find("medals.txt:", at + 1)) named++;
    EXPECT_EQ(named, c.leftOut) << err;
  }
  const std::vector<Medals::Entry> list = Medals::parse("Dune 1:00.00 0:50.50 0:40.25 0:35.9\n", "m");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].times, (Medals::Times{60000, 50500, 40250, 35900}));
  EXPECT_EQ(Medals::find(list, "Mesa"), nullptr);
}

TEST(MedalsTest, TheMedalWonAndTheNextToChase) {
  const Medals::Times times = {60000, 50000, 40000, 35000};
  struct Case {
    int lap;
    Medals::Medal won, next;
  } cases[] = {
      {-1, Medals::None, Medals::Bronze},     {0, Medals::None, Medals::Bronze},
      {60001, Medals::None, Medals::Bronze},  {60000, Medals::Bronze, Medals::Silver},
      {50000, Medals::Silver, Medals::Gold},  {39999, Medals::Gold, Medals::Maker},
      {35000, Medals::Maker, Medals::None},   {1, Medals::Maker, Medals::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lap);
    EXPECT_EQ(Medals::won(times, c.lap), c.won);
    EXPECT_EQ(Medals::next(c.won), c.next);
  }
  EXPECT_STREQ(Medals::name(Medals::Maker), "Maker's");
}

}  // namespace
