// The track menu's order file: listed tracks first in its order with their
// difficulties, the others after them by name; what it names wrongly is
// left out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TrackOrder.h"

namespace {

std::string describe(const std::vector<TrackOrder::Entry>& order) {
  std::string out;
  for (const TrackOrder::Entry& e : order) out += e.name + (e.difficulty.empty() ? "" : ":" + e.difficulty) + " ";
  return out;
}

TEST(TrackOrderTest, ListedTracksComeFirstAndTheRestByName) {
  const std::vector<std::string> installed = {"alpha", "beta", "gamma", "delta"};
  struct Case {
    const char* text;
    const char* order;
  } cases[] = {
      {"", "alpha beta gamma delta "},
      {"gamma easy\nalpha hard\n", "gamma:easy alpha:hard beta delta "},
      {"# comment\n\n  beta   medium  \r\n", "beta:medium alpha gamma delta "},
      {"delta\n", "delta alpha beta gamma "},
      // Unknown and repeated names are left out; the rest still counts.
      {"omega easy\nbeta easy\nbeta hard\n", "beta:easy alpha gamma delta "},
      // A word far too long to be a difficulty is none.
      {"alpha incrediblydifficult\n", "alpha beta gamma delta "},
      // Not text at all.
      {"\xff\x01 x\n", "alpha beta gamma delta "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(describe(TrackOrder::parse(c.text, installed)), c.order) << c.text;
  }
}

TEST(TrackOrderTest, NoTracksNoOrder) {
  EXPECT_TRUE(TrackOrder::parse("alpha easy\n", {}).empty());
  EXPECT_TRUE(TrackOrder::read(nullptr).empty());
  EXPECT_TRUE(TrackOrder::read("").empty());
}

}  // namespace
