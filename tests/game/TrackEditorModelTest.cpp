// The track editor's model and its checks: points, zones anchored to points,
// undo and redo, the source it writes and reads, and the problems the
// validator finds placed at their cells.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "TrackEditorCheck.h"
#include "TrackEditorModel.h"
#include "TempDirectory.h"

namespace {

using Model = TrackEditorModel;

// A data directory with the songs the tracks name (their files need only be
// there to be found).
struct Songs {
  TempDirectory data;
  Songs() {
    std::filesystem::create_directories(data.file("music"));
    for (const char* song : {"meadow", "night"}) std::ofstream(data.file("music/") + song + ".mod.tag") << "song";
  }
};

// The model checked, as the editor does after every change.
struct Checked {
  Songs songs;
  Model model;
  TrackEditorCheck check;
  Checked() { run(); }
  void run() { check.run(model, "Test", songs.data.path()); }
  bool has(const std::string& words) const {
    for (const TrackEditorCheck::Problem& p : check.problems)
      if (p.message.find(words) != std::string::npos) return true;
    return false;
  }
  const TrackEditorCheck::Problem* find(const std::string& words) const {
    for (const TrackEditorCheck::Problem& p : check.problems)
      if (p.message.find(words) != std::string::npos) return &p;
    return nullptr;
  }
  std::string problems() const {
    std::string all;
    for (const TrackEditorCheck::Problem& p : check.problems) all += p.message + "\n";
    return all;
  }
};

// Where a zone's middle lies on the compiled centre line.
void zoneCell(const Checked& c, int z, double& x, double& y) {
  double from, to, dx, dy, w;
  c.model.zonePercent(c.model.zone(z), from, to);
  c.check.compiled.centreAt((from + to) / 2 * c.check.lapLength() / 100, x, y, dx, dy, w);
}

TEST(TrackEditorModelTest, TheNewTrackPassesEveryCheck) {
  Checked c;
  EXPECT_TRUE(c.check.ok()) << c.problems();
  EXPECT_EQ(c.model.pointCount(), 8);
  EXPECT_GT(c.check.lapLength(), 300);
  EXPECT_LT(c.check.lapLength(), 400);
  EXPECT_EQ(c.check.turboCells, 0);
  EXPECT_FALSE(c.model.canUndo());
}

TEST(TrackEditorModelTest, ASongThatIsNotThereIsAProblemOfTheWholeTrack) {
  Checked c;
  c.model.setMusic("snow");
  c.run();
  ASSERT_EQ(c.check.problems.size(), 1u) << c.problems();
  EXPECT_EQ(c.check.problems[0].message.substr(0, 15), "no song \"snow\" ");
  EXPECT_FALSE(c.check.problems[0].placed);
}

TEST(TrackEditorModelTest, MovesStayOnTheMapAndEachIsOneUndoStep) {
  struct Row {
    int dx, dy;
    bool moves;
    int x, y;
  } rows[] = {{1, 0, true, 129, 168}, {0, -1, true, 128, 167}, {-300, 0, true, 0, 168},
              {0, 300, true, 128, 255}, {0, 0, false, 128, 168}};
  for (const Row& r : rows) {
    Model m;
    EXPECT_EQ(m.movePoint(0, r.dx, r.dy), r.moves) << r.dx << "," << r.dy;
    EXPECT_EQ(m.point(0).x, r.x);
    EXPECT_EQ(m.point(0).y, r.y);
    EXPECT_EQ(m.canUndo(), r.moves);
  }
  Model m;
  const Model::Layout start = m.layout();
  m.movePoint(1, 2, 0);
  m.movePoint(1, 0, 3);
  const Model::Layout moved = m.layout();
  EXPECT_TRUE(m.undo());
  EXPECT_TRUE(m.undo());
  EXPECT_FALSE(m.undo());
  EXPECT_EQ(m.layout(), start);
  EXPECT_TRUE(m.redo());
  EXPECT_TRUE(m.redo());
  EXPECT_FALSE(m.redo());
  EXPECT_EQ(m.layout(), moved);
  // A new edit after an undo drops what could have been redone.
  m.undo();
  m.changeWidth(0, 2);
  EXPECT_FALSE(m.canRedo());
}

TEST(TrackEditorModelTest, ADragIsOneUndoStep) {
  Model m;
  const Model::Layout start = m.layout();
  m.beginDrag();
  for (int x = 130; x < 140; x++) m.setPoint(0, x, 170);
  m.movePoint(0, 0, 1);
  m.endDrag();
  m.insertAfter(0);
  EXPECT_TRUE(m.undo());
  EXPECT_TRUE(m.undo());
  EXPECT_EQ(m.layout(), start);
  EXPECT_FALSE(m.setPoint(0, 256, 10));
}

TEST(TrackEditorModelTest, InsertAndDeleteAndWidths) {
  Model m;
  ASSERT_TRUE(m.insertAfter(0));
  EXPECT_EQ(m.pointCount(), 9);
  EXPECT_EQ(m.point(1), (Model::Point{148, 167, 16}));
  ASSERT_TRUE(m.deletePoint(1));
  EXPECT_EQ(m.point(1), (Model::Point{168, 166, 16}));
  while (m.pointCount() > Model::MinPoints) ASSERT_TRUE(m.deletePoint(0));
  EXPECT_FALSE(m.deletePoint(0));
  EXPECT_FALSE(m.deletePoint(7));
  Model w;
  EXPECT_TRUE(w.changeWidth(2, 4));
  EXPECT_EQ(w.point(2).width, 20);
  EXPECT_TRUE(w.changeWidth(2, -100));
  EXPECT_EQ(w.point(2).width, Model::MinWidth);
  EXPECT_FALSE(w.changeWidth(2, -1));
}

TEST(TrackEditorModelTest, AZoneMovesWithItsPoint) {
  Checked c;
  const int z = c.model.addZone(Model::Turbo, 2);
  c.run();
  double x0, y0;
  zoneCell(c, z, x0, y0);
  // Point 2 is the oval's east end: the zone after it moves with it.
  c.model.movePoint(2, 10, 0);
  c.run();
  double x1, y1;
  zoneCell(c, z, x1, y1);
  EXPECT_NEAR(x1 - x0, 10, 1.5);
  EXPECT_NEAR(y1 - y0, 0, 1.5);
  // Points inserted before it and deleted before it leave it where it is.
  c.model.insertAfter(0);
  c.run();
  double x2, y2;
  zoneCell(c, z, x2, y2);
  EXPECT_NEAR(x2, x1, 1);
  EXPECT_NEAR(y2, y1, 1);
  c.model.deletePoint(1);
  c.run();
  c.model.deletePoint(3);  // the zone's own anchor, now at index 2 + 1 - 1
  c.run();
  EXPECT_EQ(c.model.zoneCount(), 1);
}

TEST(TrackEditorModelTest, MovingAndResizingAZone) {
  Checked c;
  const int z = c.model.addZone(Model::Recharge, 0);
  c.run();
  double from0, to0;
  c.model.zonePercent(c.model.zone(z), from0, to0);
  // Moved past the next point it is anchored to that one, at the same place.
  const int firstSegment = static_cast<int>(std::ceil(c.model.pointLap(1)));
  ASSERT_TRUE(c.model.moveZone(z, firstSegment));
  EXPECT_EQ(c.model.zone(z).anchor, 1);
  double from1, to1;
  c.model.zonePercent(c.model.zone(z), from1, to1);
  EXPECT_NEAR(from1 - from0, firstSegment * 100 / c.check.lapLength(), 1e-9);
  EXPECT_NEAR(to1 - from1, to0 - from0, 1e-9);
  // Back before the start it wraps to the last point.
  ASSERT_TRUE(c.model.moveZone(z, -firstSegment - 6));
  EXPECT_EQ(c.model.zone(z).anchor, 7);
  ASSERT_TRUE(c.model.resizeZone(z, 4));
  EXPECT_EQ(c.model.zone(z).length, 12);
  EXPECT_TRUE(c.model.resizeZone(z, -100));
  EXPECT_EQ(c.model.zone(z).length, 1);
  c.run();
  EXPECT_TRUE(c.check.ok()) << c.problems();
  EXPECT_TRUE(c.model.deleteZone(z));
  EXPECT_EQ(c.model.zoneCount(), 0);
}

TEST(TrackEditorModelTest, GatesKeepTheirOrder) {
  Model m;
  EXPECT_TRUE(m.moveGate(0, 10));
  EXPECT_EQ(m.layout().gates[0], 35);
  EXPECT_TRUE(m.moveGate(0, 40));
  EXPECT_EQ(m.layout().gates[0], 49);
  EXPECT_FALSE(m.moveGate(0, 1));
  EXPECT_TRUE(m.moveGate(2, 40));
  EXPECT_EQ(m.layout().gates[2], 99);
  EXPECT_FALSE(m.moveGate(3, 1));
}

// What an author would write for the same track by hand.
const char* const HandWritten =
    "; Loop: drawn in the track editor.\n"
    "theme snow\n"
    "music night\n"
    "width 16\n"
    "border 4\n"
    "\n"
    "point 128 168\n"
    "point 168 166\n"
    "point 198 128 width 20\n"
    "point 168 90\n"
    "point 128 88\n"
    "point 88 90\n"
    "point 68 128\n"
    "point 88 166\n"
    "\n"
    "gates 25 50 75\n"
    "turbo 2 4 across -4 4\n"
    "recharge 47.5 51 across -4 4\n"
    "dirt point 6 point 7 across 2 7\n";

TEST(TrackEditorModelTest, TheSourceIsTheOneAnAuthorWouldWrite) {
  const std::string hand = HandWritten;
  const std::string handPoints = hand.substr(0, hand.find("turbo"));
  ASSERT_NE(handPoints.size(), hand.size());
  Checked c;
  c.model.setTheme("snow");
  c.model.setMusic("night");
  c.model.movePoint(2, 10, 0);
  c.model.changeWidth(2, 4);
  c.run();
  EXPECT_EQ(c.model.source("Loop"), handPoints);
  // A zone added at a point starts there, and is written so; moved off it,
  // in percent of the compiled lap.
  const int turbo = c.model.addZone(Model::Turbo, 0);
  c.run();
  EXPECT_EQ(c.model.source("Loop"), handPoints + "turbo point 1 2.3 across -4 4\n");
  c.model.moveZone(turbo, 7);
  c.run();
  double from, to;
  c.model.zonePercent(c.model.zone(turbo), from, to);
  EXPECT_NEAR(from, 7 * 100 / c.check.lapLength(), 1e-9);
  EXPECT_NEAR(to - from, 8 * 100 / c.check.lapLength(), 1e-9);
  // 7 and 15 cells along a lap of 353 cells, written as an author would.
  EXPECT_EQ(c.model.source("Loop"), handPoints + "turbo 2 4.3 across -4 4\n");

  // The hand-written source read and written again is itself, its zones
  // anchored to the points before them.
  Model read;
  std::string error;
  ASSERT_TRUE(read.read("Loop.track", HandWritten, error)) << error;
  EXPECT_EQ(read.source("Loop"), hand);
  EXPECT_EQ(read.layout().points, c.model.layout().points);
  ASSERT_EQ(read.zoneCount(), 3);
  EXPECT_EQ(read.zone(0).anchor, 0);
  EXPECT_EQ(read.zone(1).anchor, 3);
  EXPECT_EQ(read.zone(2), (Model::Zone{Model::Dirt, 5, 0, read.zone(2).length, true, 2, 7, 6}));
  // Its ends stay at their points when the points move, and in the file;
  // stretched, it has a length of its own.
  read.movePoint(5, 0, -10);
  EXPECT_NE(read.source("Loop").find("\ndirt point 6 point 7 across 2 7\n"), std::string::npos);
  read.resizeZone(2, 1);
  EXPECT_EQ(read.zone(2).endAnchor, -1);
  EXPECT_EQ(read.source("Loop").find("point 7 across 2 7"), std::string::npos);
}

TEST(TrackEditorModelTest, ReadingKeepsLanesAndRefusesABadSource) {
  const std::string withLane = std::string(HandWritten) + "lane dirt 6 100 160 110 150 120 140\n";
  Model m;
  std::string error;
  ASSERT_TRUE(m.read("Lane.track", withLane, error)) << error;
  ASSERT_EQ(m.layout().lanes.size(), 1u);
  EXPECT_EQ(m.layout().lanes[0], "lane dirt 6 100 160 110 150 120 140");
  EXPECT_NE(m.source("Lane").find("\nlane dirt 6 100 160 110 150 120 140\n"), std::string::npos);
  // A track's medal times are kept through the editor as they were written.
  Model medals;
  ASSERT_TRUE(medals.read("Medals.track", std::string(HandWritten) + "medals 1:10.00 1:00.50 0:55.00 0:53.20\n", error))
      << error;
  EXPECT_NE(medals.source("Medals").find("\nmedals 1:10.00 1:00.50 0:55.00 0:53.20\n"), std::string::npos);
  const Model::Layout before = m.layout();
  struct Row {
    const char* text;
    const char* error;
  } rows[] = {{"theme meadow\nmusic meadow\npoint 1 1\npoint 2 2\n", "Bad.track: a track needs at least three points"},
              {"theme moon\n", "Bad.track:1: unknown theme \"moon\""},
              {"point 300 1\n", "Bad.track:1: bad x \"300\" (0 to 255)"}};
  for (const Row& r : rows) {
    EXPECT_FALSE(m.read("Bad.track", r.text, error));
    EXPECT_EQ(error.substr(0, std::string(r.error).size()), r.error);
    EXPECT_EQ(m.layout(), before);
  }
}

TEST(TrackEditorModelTest, ProblemsArePlacedAtTheirCells) {
  // A crossing: the west end pulled over to the east side makes a figure
  // of eight.
  Checked crossing;
  crossing.model.setPoint(6, 210, 128);
  crossing.run();
  const TrackEditorCheck::Problem* p = crossing.find("the road crosses itself at cell ");
  ASSERT_NE(p, nullptr) << crossing.problems();
  EXPECT_TRUE(p->placed);
  EXPECT_NE(p->message.find("cell " + std::to_string(p->cx) + "," + std::to_string(p->cy)), std::string::npos);
  EXPECT_EQ(p->message.find("Test.track"), std::string::npos);

  // Off the map: at the point that leaves it.
  Checked off;
  off.model.setPoint(2, 250, 128);
  off.run();
  p = off.find("the road runs off the map here");
  ASSERT_NE(p, nullptr) << off.problems();
  EXPECT_TRUE(p->placed);
  EXPECT_EQ(p->cx, 250);
  EXPECT_EQ(p->cy, 128);

  // Too close: the north side pushed down onto the south one.
  Checked close;
  close.model.setPoint(4, 128, 150);
  close.run();
  p = close.find("the road touches itself at cell ");
  ASSERT_NE(p, nullptr) << close.problems();
  EXPECT_NEAR(p->cx, 128, 12);
  EXPECT_NEAR(p->cy, 160, 12);

  // Too much turbo: the validator's sentence, at the zone.
  Checked turbo;
  for (int i = 0; i < 8; i += 2) {
    const int z = turbo.model.addZone(Model::Turbo, i);
    turbo.model.resizeZone(z, 4);
  }
  turbo.run();
  EXPECT_GT(turbo.check.turboCells, 32);
  p = turbo.find("turbo cells in a lap, more than 32");
  ASSERT_NE(p, nullptr) << turbo.problems();
  EXPECT_TRUE(p->placed);
  // Mended by undoing the last two strips.
  for (int i = 0; i < 4; i++) turbo.model.undo();
  turbo.run();
  EXPECT_TRUE(turbo.check.ok()) << turbo.problems();
}

}  // namespace
