// The track compiler and validator on small sources written here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TrackCompiler.h"
#include "TrackSources.h"
#include "TrackSource.h"
#include "TrackValidator.h"

namespace {

// Names the text t.track, which is why the errors expected below begin with that name. On false
// the message is in source.getError().
bool parse(const std::string& text, TrackSource& source) {
  SourceText st;
  st.setText("t.track", text);
  return source.parse(st);
}

// Runs parse, compile and validation in that order and stops at the first stage that fails. A
// parse or compile failure comes back as a list of one sentence, while the validator may return
// several; an empty list means the source passed all three. The track belongs to the caller, so a
// test can go on to inspect it, even after the validator has refused it.
std::vector<std::string> compileAndCheck(const std::string& text, TrackCompiler& track) {
  TrackSource source;
  if (!parse(text, source)) return {source.getError()};
  std::string error;
  if (!track.compile(source, error)) return {error};
  return TrackValidator::check(source, track);
}

TEST(TrackCompiler, LoopCompilesCleanly) {
  TrackCompiler track;
  EXPECT_EQ(compileAndCheck(Loop, track), std::vector<std::string>());
  // The tile map is stored shifted by half: file cell (128, 180) is byte
  // row (180 + 128) mod 256 = 52, column 0.
  EXPECT_EQ(TrackCompiler::index(128, 180), 52 * 256 + 0);
  // Reads the array at the stored position, not through tileAt, so the tiles themselves are shown
  // to be shifted and not just the index helper.
  EXPECT_TRUE(TrackCompiler::isDrivable(track.tiles[52 * 256]));
  // Centre of the map: inside the loop, no track.
  EXPECT_EQ(track.tileAt(128, 128), TrackCompiler::NoTile);
  // Along the top straight: road at the centre line, border just past the
  // edge, nothing further out.
  EXPECT_TRUE(TrackCompiler::isDrivable(track.tileAt(128, 180)));
  // The road is 12 wide, so its edge lies at 180 + 6 = 186 and this cell is 2 past it. Both halves
  // are needed: the tile must do damage, and it must be a laid border, not the empty ground
  // expected at 192.
  EXPECT_TRUE(Track::tileIsDamaging(track.tileAt(128, 188)) && track.tileAt(128, 188) != TrackCompiler::NoTile);
  EXPECT_EQ(track.tileAt(128, 192), TrackCompiler::NoTile);
  // The start line at the first point.
  EXPECT_EQ(track.tileAt(110, 180), TrackCompiler::StartLine);
}

TEST(TrackCompiler, MedalsAreReadAsTheRaceToolPrintsLaps) {
  TrackSource source;
  ASSERT_TRUE(parse(std::string(Loop) + "medals 1:10.00 1:00.5 0:55.00 0:53.21 ; ours\n", source)) << source.getError();
  // Times are held in milliseconds: 1:10.00 is 70 s, so 70000. A single digit after the point
  // counts as tenths, so 1:00.5 is 60500 and not 60050. The array is copied into a vector so that
  // one comparison covers all four values.
  EXPECT_EQ(std::vector<int>(source.medals, source.medals + 4), (std::vector<int>{70000, 60500, 55000, 53210}));
  TrackSource none;
  ASSERT_TRUE(parse(Loop, none));
  // Four zeros are what a source without a medals statement leaves behind.
  EXPECT_EQ(std::vector<int>(none.medals, none.medals + 4), (std::vector<int>{0, 0, 0, 0}));
}

TEST(TrackCompiler, GatesStandAcrossTheRoadInLapOrder) {
  TrackCompiler track;
  // An assertion that stops the test, because the gates read below mean nothing if the source was
  // refused.
  ASSERT_EQ(compileAndCheck(Loop, track), std::vector<std::string>());
  // Gate 0 at the first point, across the road (driving +x: left end at
  // smaller y, right end at larger y, so that its normal points back).
  const Track::GateEnds& g0 = track.header.gate[0];
  // The first straight runs along x at y 180, so a gate square to it has the same x at both ends.
  EXPECT_EQ(g0.leftX, 110);
  EXPECT_EQ(g0.rightX, 110);
  // The road's edges here are at 180 - 6 = 174 and 180 + 6 = 186. The strict comparisons make the
  // gate reach past both, so a car hugging an edge still passes between its ends.
  EXPECT_LT(g0.leftY, 174);
  EXPECT_GT(g0.rightY, 186);
  EXPECT_EQ(track.header.w, 256);
  EXPECT_EQ(track.header.h, 256);
  // Gates 1 to 3 where the source puts them.
  const double at[3] = {30, 55, 80};
  // Gate 0 stands at the start and has no position in the source, hence at[g - 1]: gate 1 is
  // compared with 30 percent, gate 3 with 80.
  for (int g = 1; g < 4; g++) EXPECT_NEAR(track.percent(track.gateS[g]), at[g - 1], 0.01);
  // Half way round the loop lies on the far side (small y).
  const Track::GateEnds& g2 = track.header.gate[2];
  // The midpoint of the gate's ends stands for the road's centre; the start straight is at y 180,
  // so below 100 is well across the map.
  EXPECT_LT((g2.leftY + g2.rightY) / 2, 100);
  // The grid: car 0's slot lies behind the line, towards smaller x.
  Track probe(nullptr, nullptr);
  // Hands the compiled gate to the game's own Track without loading a folder, so the grid is
  // worked out by the code that races it. Gate ends are in cells and must go through unproject
  // first; 110 serves for both because the ends were shown above to share that x.
  probe.gate[0].set(probe.unproject(110, g0.leftY), probe.unproject(110, g0.rightY));
  EXPECT_LT(probe.getStartingPosition(0).x, probe.unproject(110, 180).x);
  // Angle 0 is the heading along +x, the way the first straight is driven.
  EXPECT_EQ(probe.getStartingAngle(), 0);
}

TEST(TrackCompiler, PathFollowsTheCentreLineInDrivingOrder) {
  TrackCompiler track;
  ASSERT_EQ(compileAndCheck(Loop, track), std::vector<std::string>());
  // Stops the test on a short path, since the nodes are indexed directly below.
  ASSERT_GT(track.path.size(), 20u);
  EXPECT_EQ(track.path[0].x, 110);
  EXPECT_EQ(track.path[0].y, 180);
  // The second node is further along +x on the first straight.
  EXPECT_GT(track.path[1].x, 110);
  // An unchanged y keeps the node on the straight's centre line, where a path cutting towards the
  // bend would drift off it.
  EXPECT_EQ(track.path[1].y, 180);
  // Path nodes are in the same file cells that tileAt takes, so they need no conversion. A failure
  // prints the index of the node.
  for (size_t k = 0; k < track.path.size(); k++)
    EXPECT_FALSE(Track::shouldAiAvoidTile(track.tileAt(track.path[k].x, track.path[k].y))) << k;
}

TEST(TrackCompiler, ZonesAndLanesLayTheirTiles) {
  TrackCompiler track;
  const std::string text = std::string(Loop) +
                           "turbo 10 12\n"
                           "recharge 30 32 across 2 6\n"
                           "bounce 60 61\n"
                           "dirt 80 82 across -6 -2\n"
                           "lane dirt 6 128 174 128 150 128 136\n";
  // These zones must also pass the validator. The dirt band covers only -6 to -2 and leaves the
  // centre line clear; dirt over the whole width is refused, as PathOverDirt below shows.
  ASSERT_EQ(compileAndCheck(text, track), std::vector<std::string>());
  // One counter for each value a tile byte can have. The loop variable is unsigned so that a tile
  // above 127 cannot become a negative index.
  int counts[256] = {};
  for (unsigned char t : track.tiles) counts[t]++;
  EXPECT_GT(counts[TrackCompiler::TurboTile], 0);
  EXPECT_GT(counts[TrackCompiler::RechargeTile], 0);
  EXPECT_GT(counts[TrackCompiler::BounceTile], 0);
  // Dirt may be laid as either of two tiles, so only their sum is certain to be above zero.
  EXPECT_GT(counts[TrackCompiler::DirtTile] + counts[TrackCompiler::DirtDark], 0);
  // The lane reaches into the loop from the top straight.
  EXPECT_TRUE(Track::tileIsDirt(track.tileAt(128, 150)));
  // The lane's last point is at y 136, so 36 cells further on there must be nothing.
  EXPECT_EQ(track.tileAt(128, 100), TrackCompiler::NoTile);
}

// A zone anchored to points stays between them when a point before them
// moves and every percent along the lap shifts; one from a later point to an
// earlier wraps past the start line. A ';' comment may close a line.
TEST(TrackCompiler, ZonesAnchoredToPointsMoveWithThem) {
  std::string moved = Loop;
  // The count 13 is the length of the text searched for. Should Loop lose this point, find gives
  // npos and replace throws, so the test cannot quietly run the same source twice.
  moved.replace(moved.find("point 176 180"), 13, "point 182 186");
  // Zero marks the first round; the zone starts at point 4, well past the start line, so its
  // percent cannot be zero itself.
  double firstFrom = 0;
  for (const std::string& loop : {std::string(Loop), moved}) {
    TrackCompiler track;
    ASSERT_EQ(
        compileAndCheck(loop + "recharge point 4 point 5 across -4 4 ; the top straight\nrecharge point 7 point 1\n",
                        track),
        std::vector<std::string>());
    ASSERT_EQ(track.zones.size(), 2u);
    // Points are numbered from 1 in a source and from 0 in pointS, so point 4 is pointS[3]. Exact
    // equality is fair because both sides are the percent of the same position.
    EXPECT_EQ(track.zones[0].from, track.percent(track.pointS[3]));
    EXPECT_EQ(track.zones[0].to, track.percent(track.pointS[4]));
    EXPECT_EQ(track.zones[1].from, track.percent(track.pointS[6]));
    // Point 1 lies at the start of the lap, but as the end of a wrapping zone it counts as 100,
    // not 0; otherwise the zone would end before it starts.
    EXPECT_EQ(track.zones[1].to, 100);
    double x, y, dx, dy, w;
    // Gives the tile under the centre line s cells into the lap. centreAt fills all five outputs,
    // of which only x and y are used.
    auto tileAlong = [&](double s) {
      track.centreAt(s, x, y, dx, dy, w);
      return track.tileAt(int(x), int(y));
    };
    EXPECT_EQ(tileAlong((track.pointS[3] + track.pointS[4]) / 2), TrackCompiler::RechargeTile);
    // Two cells outside each end is near enough to catch a zone that spreads, yet clear of
    // rounding at the ends themselves.
    EXPECT_NE(tileAlong(track.pointS[3] - 2), TrackCompiler::RechargeTile);
    EXPECT_NE(tileAlong(track.pointS[4] + 2), TrackCompiler::RechargeTile);
    EXPECT_EQ(tileAlong(track.length - 2), TrackCompiler::RechargeTile);
    if (firstFrom == 0)
      firstFrom = track.zones[0].from;
    else
      EXPECT_NE(track.zones[0].from, firstFrom) << "the point moved the zone's percent";
  }
}

// One refused source. The name becomes part of the test's name, so it must be unique and made of
// letters, digits or underscores.
struct BadSource {
  const char* name;
  std::string text;
  std::string error;  // the first error, in full
};

// Turbo is measured along the lap, strips added up over it: one strip or
// several, whole width or a band, the limit is on the cells a car can drive.
TEST(TrackCompiler, TurboIsBoundedOverTheLap) {
  TrackCompiler plain;
  // The plain loop must compile first, because its length is what turns cells into percent for the
  // cases below.
  ASSERT_EQ(compileAndCheck(Loop, plain), std::vector<std::string>());
  EXPECT_EQ(TrackValidator::longestTurboLine(plain), 0);
  // Percent of this lap for a length in cells.
  auto percent = [&](double cells) { return std::to_string(cells * 100 / plain.length); };
  struct Case {
    const char* name;
    std::string zones;
    double low, high;  // the turbo cells the check should find
    bool refused;
  };
  // Strips are given in cells and converted: on a lap of 400 cells, 8 cells would be 2 percent,
  // giving "turbo 10 12". The limit is 32 cells. Two strips of 8 make about 16 and pass; three of
  // 12 make about 36 and are refused, though each alone would pass. The ranges allow for strips
  // being laid in whole tiles.
  const Case cases[] = {
      {"one short strip", "turbo 10 " + std::to_string(10 + std::stod(percent(8))) + "\n", 7, 9, false},
      {"a band of a strip", "turbo 10 " + std::to_string(10 + std::stod(percent(8))) + " across -3 3\n", 7, 9, false},
      {"two short strips", "turbo 10 " + std::to_string(10 + std::stod(percent(8))) + "\nturbo 60 " +
           std::to_string(60 + std::stod(percent(8))) + "\n", 15, 17, false},
      {"one long strip", "turbo 10 " + std::to_string(10 + std::stod(percent(36))) + "\n", 35, 43, true},
      {"short strips that add up", "turbo 10 " + std::to_string(10 + std::stod(percent(12))) + "\nturbo 40 " +
           std::to_string(40 + std::stod(percent(12))) + "\nturbo 70 " + std::to_string(70 + std::stod(percent(12))) +
           "\n", 35, 43, true},
  };
  for (const Case& c : cases) {
    TrackCompiler track;
    const std::vector<std::string> errors = compileAndCheck(std::string(Loop) + c.zones, track);
    // Measured directly as well, so that accepted cases are checked for their count too. The track
    // is filled in by then even if the validator refused it.
    const double cells = TrackValidator::longestTurboLine(track);
    EXPECT_GE(cells, c.low) << c.name;
    EXPECT_LE(cells, c.high) << c.name;
    // A refused case yields exactly one sentence for the lap, not one for each strip.
    EXPECT_EQ(errors.size(), c.refused ? 1u : 0u) << c.name;
    // The size check above does not stop the test, so an empty list must be kept from errors[0].
    if (c.refused && !errors.empty()) {
      EXPECT_NE(errors[0].find("t.track:1"), std::string::npos) << errors[0];
      EXPECT_NE(errors[0].find("turbo cells in a lap, more than 32"), std::string::npos) << errors[0];
    }
  }
}

class TrackErrors : public testing::TestWithParam<BadSource> {};

TEST_P(TrackErrors, NameTheLine) {
  TrackCompiler track;
  // The same steps serve the whole table, so a case need not say whether parser, compiler or
  // validator refuses it. Only the first sentence is compared; later ones may follow.
  const std::vector<std::string> errors = compileAndCheck(GetParam().text, track);
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors[0], GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, TrackErrors,
    testing::Values(
        BadSource{"UnknownStatement", std::string(Loop) + "bridge 1 2\n", "t.track:12: unknown statement \"bridge\""},
        BadSource{"UnknownTheme", "theme moon\n", "t.track:1: unknown theme \"moon\" (meadow, desert, night, snow or industrial)"},
        BadSource{"SeedNotANumber", "seed hills\n", "t.track:1: bad seed \"hills\" (0 to 9999)"},
        BadSource{"SeedTooLarge", "seed 10000\n", "t.track:1: bad seed \"10000\" (0 to 9999)"},
        BadSource{"SeedFraction", "seed 2.5\n", "t.track:1: seed takes a whole number"},
        BadSource{"SeedTwoWords", "seed 1 2\n", "t.track:1: seed takes one number"},
        BadSource{"UnknownLight", "light noon\n", "t.track:1: light takes day or dusk"},
        BadSource{"TooFewPoints", "music a\npoint 10 10\npoint 20 20\n", "t.track: a track needs at least three points"},
        BadSource{"NoMusic", "point 80 80\npoint 90 90\npoint 80 100\n", "t.track: no music given"},
        BadSource{"BadNumber", "point 80 x\n", "t.track:1: bad y \"x\" (0 to 255)"},
        BadSource{"ZoneBackwards", std::string(Loop) + "turbo 20 10\n",
                  "t.track:12: a zone ends after it starts (add 100 to wrap past the start)"},
        BadSource{"GatesNotRising", std::string(Loop) + "gates 50 25 75\n", "t.track:12: gate positions must rise"},
        BadSource{"MedalsOutOfOrder", std::string(Loop) + "medals 1:10.00 1:12.00 0:55.00 0:53.20\n",
                  "t.track:12: medal times must get faster from bronze to silver, gold and maker's"},
        BadSource{"MedalsEqual", std::string(Loop) + "medals 1:10.00 1:00.00 1:00.00 0:53.20\n",
                  "t.track:12: medal times must get faster from bronze to silver, gold and maker's"},
        BadSource{"MedalNotATime", std::string(Loop) + "medals 1:10.00 1:00.00 55 0:53.20\n",
                  "t.track:12: bad medal time \"55\" (M:SS.hh, as 1:05.40)"},
        BadSource{"MedalsTooFew", std::string(Loop) + "medals 1:10.00 1:00.00 0:55.00\n",
                  "t.track:12: medals takes four lap times: bronze, silver, gold and maker's"},
        BadSource{"OffTheMap",
                  "music a\npoint 4 128\npoint 100 60\npoint 100 200\n",
                  "t.track:2: the road runs off the map here (keep road and border within cells 1 to 254)"},
        BadSource{"PathOverDirt", std::string(Loop) + "dirt 40 42\n", "t.track:12: the AI path runs over dirt at 39%"},
        BadSource{"GridOnDirt", std::string(Loop) + "dirt 96 99.9 across 1 6\n",
                  "t.track:4: grid slot 0 behind the start line lies over dirt"},
        BadSource{"WallAcross", std::string(Loop) + "wall 60 61\n",
                  "t.track:11: the road is not closed: no way from gate 2 to gate 3"},
        BadSource{"ShortcutAroundAGate",
                  std::string(Loop) + "lane road 8 186 150 150 110 120 80\n",
                  "t.track:11: gate 2 is not the only way on: the road between gates 0 and 1 reaches it"},
        BadSource{"FigureOfEight",
                  "music a\nwidth 10\npoint 60 100\npoint 128 128\npoint 196 156\npoint 220 128\npoint 196 100\n"
                  "point 128 128\npoint 60 156\npoint 36 128\n",
                  "t.track:4: the road crosses itself at cell 128,127: the stretch after point 1 (line 3) at 16% of "
                  "the lap meets the one after point 5 (line 7) at 66%; a lap must not cross or touch its own road"},
        // Two straights 13 cells apart on a road 12 wide: a cell of kerb
        // between them, no crossing.
        BadSource{"RoadTouchesItself",
                  "music a\nwidth 12\ngates 12 50 88\npoint 125 100\npoint 190 100\npoint 197 106\npoint 190 113\n"
                  "point 60 113\npoint 53 106\npoint 60 100\n",
                  "t.track:4: the road touches itself at cell 125,106: the stretch after point 1 (line 4) at 0% of "
                  "the lap meets the one after point 4 (line 7) at 50%; a lap must not cross or touch its own road"},
        BadSource{"ZoneSpansTheLap", std::string(Loop) + "turbo 10 110\n",
                  "t.track:12: a zone must be shorter than the lap"},
        BadSource{"ZoneFromAPointToItself", std::string(Loop) + "turbo point 2 point 2\n",
                  "t.track:12: a zone must be shorter than the lap (it starts and ends at point 2)"},
        BadSource{"ZoneAtAMissingPoint", std::string(Loop) + "turbo point 2 point 8\n",
                  "t.track:12: no point 8 (the track has 7)"},
        BadSource{"ZoneAtAPointFraction", std::string(Loop) + "turbo point 2.5 point 3\n",
                  "t.track:12: a zone's point is a whole number"},
        BadSource{"ZoneWithoutItsPoint", std::string(Loop) + "turbo 10 point\n", "t.track:12: missing point number"},
        BadSource{"ZoneWithExtraWords", std::string(Loop) + "dirt 10 12 14\n",
                  "t.track:12: dirt takes FROM TO [across A B], FROM and TO in percent or as point N"},
        BadSource{"ZoneOffTheRoad", std::string(Loop) + "recharge 10 12 across 7 9\n",
                  "t.track:12: a zone must lie on the road: across 7 to 9 at 10%, where the road's edges are 6 cells "
                  "either side of its centre"},
        BadSource{"ZonePartlyOffTheRoad", std::string(Loop) + "recharge 10 12 across -8 2\n",
                  "t.track:12: a zone must lie on the road: across -8 to 2 at 10%, where the road's edges are 6 "
                  "cells either side of its centre"},
        BadSource{"TooManyPoints", [] {
                    std::string text = "music a\n";
                    for (int i = 0; i < 101; i++) text += "point " + std::to_string(20 + i * 2) + " 100\n";
                    return text;
                  }(),
                  "t.track:102: a track has at most 100 points"},
        BadSource{"LapTooLong", [] {
                    std::string text = "music a\n";
                    // Zigzags between x 30 and 226 while y climbs by 10: 16 legs of about 196
                    // cells make 3140, and the way back from y 190 to 30 adds 160. That is well
                    // over 3000 with only 17 points, so the limit on points does not interfere.
                    for (int i = 0; i < 17; i++) text += "point " + std::string(i % 2 ? "226 " : "30 ") +
                                                         std::to_string(30 + i * 10) + "\n";
                    return text;
                  }(),
                  "t.track:2: the lap is 3321 cells long, more than 3000"},
        BadSource{"LaneTooLong", std::string(Loop) + "lane road 6" + [] {
                    std::string points;
                    for (int i = 0; i < 33; i++) points += " 100 " + std::to_string(100 + i);
                    return points;
                  }() + "\n",
                  "t.track:12: a lane has at most 32 points"},
        BadSource{"CommentEndsTheStatement", std::string(Loop) + "seed 5;6\nseed 5 ; 6\nseed 5 6 ; 7\n",
                  "t.track:14: seed takes one number"}),
    [](const testing::TestParamInfo<BadSource>& info) { return info.param.name; });

}  // namespace
