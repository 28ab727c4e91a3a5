// Track geometry and queries: segments, cells, predicates, the normal towards
// the road, the grid, the AI path queries and the record fields.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "PathWalk.h"
#include "RaceFixture.h"
#include "Track.h"
#include "TrackBuilder.h"

namespace {

using racetest::RaceFixture;

constexpr scalar U = 65536;  // one world unit
constexpr scalar C = 8192;   // one map cell

struct SegmentCase {
  Vector left, right;
  scalar angle;
  Vector normal;
  scalar lengthSquared;
};

TEST(LineSegmentTest, AnglesNormalsAndLengths) {
  const SegmentCase cases[] = {
      {{0, 0, 0}, {U, 0, 0}, 102943, {0, 0, U}, U},               // along +x: pi/2
      {{0, 0, 0}, {0, 0, U}, 0, {-U, 0, 0}, U},                   // along +z: 0
      {{0, 0, 0}, {-U, 0, 0}, 308830, {0, 0, -U}, U},             // along -x: 3 pi/2
      {{0, 0, 0}, {0, 0, -U}, -205887, {U, 0, 0}, U},             // along -z: -pi
      {{0, 0, 0}, {-2 * U, 0, -U}, 278462, {29312, 0, -58624}, 5 * U},  // x < 0, z < 0, |z| <= |x|: 5pi/4 .. 3pi/2
      {{0, 0, 0}, {U, 0, U}, 51679, {-46336, 0, 46336}, 2 * U},
      {{0, 0, 0}, {-U, 0, U}, -51680, {-46336, 0, -46336}, 2 * U},
      {{0, 0, 0}, {3 * C, 0, -4 * C}, 163743, {52416, 0, 39312}, 25600},
  };
  for (const SegmentCase& c : cases) {
    LineSegment s;
    s.set(c.left, c.right);
    SCOPED_TRACE(testing::Message() << "right " << c.right.x << "," << c.right.z);
    EXPECT_TRUE(s.isValid());
    EXPECT_EQ(s.getAngle(), c.angle);
    EXPECT_EQ(s.getNormal(), c.normal);
    EXPECT_EQ(s.lengthSquared, c.lengthSquared);
    EXPECT_EQ(s.getLeftToRight(), c.right - c.left);
  }
}

TEST(LineSegmentTest, CenterIsTheHalfSum) {
  LineSegment s;
  s.set(Vector(C, 0, 2 * C), Vector(3 * C, 0, -2 * C));
  EXPECT_EQ(s.getCenter(), Vector(2 * C, 0, 0));
  EXPECT_EQ(s.getLeft(), Vector(C, 0, 2 * C));
  EXPECT_EQ(s.getRight(), Vector(3 * C, 0, -2 * C));
}

TEST(LineSegmentTest, DefaultAndDegenerateSegmentsAnswerNothing) {
  LineSegment fresh;
  EXPECT_FALSE(fresh.isValid());
  EXPECT_EQ(fresh.getAngle(), 0);
  Vector out(7, 7, 7);
  EXPECT_FALSE(fresh.getNearestPoint(Vector(0, 0, 0), out));

  LineSegment s;
  s.set(Vector(0, 0, 0), Vector(0, 0, U));
  const scalar before = s.getAngle();
  s.set(Vector(C, 0, C), Vector(C, 0, C));
  EXPECT_FALSE(s.isValid());
  EXPECT_EQ(s.getNormal(), Vector(0, 0, 0));
  EXPECT_EQ(s.getAngle(), before);  // left as it was
  for (const Vector& p : {Vector(C, 0, C), Vector(0, 0, 0), Vector(C + 1, 0, C)}) {
    EXPECT_FALSE(s.isInside(p));
    EXPECT_FALSE(s.getNearestPoint(p, out));
  }
  EXPECT_EQ(out, Vector(7, 7, 7));
}

// A raw lengthSquared of 1 to 63 would divide by zero in the projection:
// such segments are not valid.
TEST(LineSegmentTest, SegmentsTooShortToProjectOnAreNotValid) {
  const struct {
    scalar x;
    scalar lengthSquared;
    bool valid;
  } cases[] = {{255, 0, false}, {256, 1, false}, {1984, 60, false}, {2047, 60, false}, {2048, 64, true}};
  for (const auto& c : cases) {
    LineSegment s;
    s.set(Vector(0, 0, 0), Vector(c.x, 0, 0));
    SCOPED_TRACE(c.x);
    EXPECT_EQ(s.lengthSquared, c.lengthSquared);
    EXPECT_EQ(s.isValid(), c.valid);
    Vector out;
    EXPECT_EQ(s.getNearestPoint(Vector(c.x / 2, 0, 0), out), c.valid);
    EXPECT_EQ(s.isInside(Vector(c.x / 2, 0, 0)), c.valid);
  }
}

TEST(LineSegmentTest, InsideWithinAHalfCellBetweenTheEnds) {
  LineSegment s;
  s.set(Vector(0, 0, 0), Vector(U, 0, 0));
  const struct {
    Vector p;
    bool inside;
  } cases[] = {
      {{0, 0, 0}, true},               // t = 0
      {{U, 0, 0}, true},               // t = 1.0
      {{-64, 0, 0}, false},            // just behind the left end
      {{U + 1024, 0, 0}, false},       // past the right end
      {{U / 2, 0, 4095}, true},        // squared distance 248
      {{U / 2, 0, 4096}, false},       // squared distance 256
      {{U / 2, 0, -4032}, true},       // the shift before the product rounds down:
      {{U / 2, 0, -4033}, false},      // below the line the half cell is 63 raw shorter
      {{U / 2, 5 * U, 0}, true},       // the point's height is ignored
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.p.x << "," << c.p.y << "," << c.p.z);
    EXPECT_EQ(s.isInside(c.p), c.inside);
  }
  // The segment's own height counts.
  LineSegment raised;
  raised.set(Vector(0, U, 0), Vector(U, U, 0));
  EXPECT_FALSE(raised.isInside(Vector(U / 2, U, 0)));
}

TEST(LineSegmentTest, NearestPointOnThePerpendicularBisectorIsTheMiddle) {
  LineSegment s;
  s.set(Vector(0, 0, 0), Vector(U, 0, 0));
  for (scalar z : {-10 * U, -1, 0, 3 * U, 20 * U}) {
    Vector out;
    ASSERT_TRUE(s.getNearestPoint(Vector(U / 2, 9 * U, z), out));
    EXPECT_EQ(out, Vector(U / 2, 0, 0));
  }
  Vector out(1, 2, 3);
  EXPECT_FALSE(s.getNearestPoint(Vector(-C, 0, 0), out));
  EXPECT_EQ(out, Vector(1, 2, 3));
}

TEST(TrackTest, ProjectAndUnproject) {
  RaceFixture f;
  Track* t = f.track();
  EXPECT_EQ(t->unproject(128, 128), Vector(0, 0, 0));
  unsigned char x, y;
  t->project(Vector(0, 0, 0), x, y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  t->project(Vector(-1, 0, 0), x, y);
  EXPECT_EQ(x, 255);
  EXPECT_EQ(y, 0);
  const int cells[][2] = {{0, 0}, {128, 128}, {120, 100}, {255, 1}, {127, 129}};
  for (const auto& c : cells) {
    t->project(t->unproject(c[0], c[1]), x, y);
    EXPECT_EQ(x, (c[0] + 128) % 256);
    EXPECT_EQ(y, (c[1] + 128) % 256);
  }
}

TEST(TrackTest, GateEndAndItsTileByte) {
  RaceFixture f;
  f.makeMap(0);
  Track* t = f.track();
  const Vector p = t->unproject(120, 100);
  EXPECT_EQ(p, Vector(-65536, 0, -229376));
  t->setCell(p, 77);
  EXPECT_EQ(f.tiles()[58616], 77);  // row 228, column 248
  EXPECT_EQ(t->getCell(p), 77);
  int set = 0;
  for (int i = 0; i < 65536; i++) set += f.tiles()[i] != 0;
  EXPECT_EQ(set, 1);
}

TEST(TrackTest, NoTileMapMeansNoRoad) {
  RaceFixture f;
  EXPECT_EQ(f.track()->getCell(Vector(0, 0, 0)), 0);
  f.track()->setCell(Vector(0, 0, 0), 5);  // nothing to write to
  EXPECT_EQ(f.track()->getNormal(Vector(0, 0, 0)), Vector(0, 0, 0));
}

TEST(TrackTest, TilePredicates) {
  // damaging, turbo, dirt, energy, bounce, avoid
  const struct {
    int tile;
    bool flags[6];
  } cases[] = {
      {0, {1, 1, 1, 1, 1, 1}},   {1, {0, 0, 0, 0, 0, 0}},   {3, {0, 0, 0, 0, 0, 0}},   {4, {0, 0, 1, 0, 0, 1}},
      {7, {0, 0, 1, 0, 0, 1}},   {8, {0, 1, 0, 0, 0, 0}},   {15, {0, 1, 0, 0, 0, 0}},  {16, {0, 1, 0, 1, 0, 0}},
      {17, {0, 1, 0, 1, 0, 0}},  {18, {0, 0, 0, 1, 0, 0}},  {23, {0, 0, 0, 1, 0, 0}},  {24, {0, 0, 0, 0, 1, 0}},
      {31, {0, 0, 0, 0, 1, 0}},  {32, {1, 0, 0, 0, 0, 1}},  {63, {1, 0, 0, 0, 0, 1}},  {64, {0, 0, 0, 0, 0, 0}},
      {94, {0, 0, 0, 0, 0, 0}},  {128, {0, 0, 0, 0, 0, 0}}, {255, {0, 0, 0, 0, 0, 0}},
  };
  RaceFixture f;
  Track* t = f.track();
  for (const auto& c : cases) {
    const unsigned char tile = static_cast<unsigned char>(c.tile);
    SCOPED_TRACE(c.tile);
    EXPECT_EQ(t->tileIsDamaging(tile), c.flags[0]);
    EXPECT_EQ(t->tileIsTurbo(tile), c.flags[1]);
    EXPECT_EQ(t->tileIsDirt(tile), c.flags[2]);
    EXPECT_EQ(t->tileGivesEnergy(tile), c.flags[3]);
    EXPECT_EQ(t->tileBounces(tile), c.flags[4]);
    EXPECT_EQ(t->shouldAiAvoidTile(tile), c.flags[5]);
  }
}

TEST(TrackTest, NormalPointsTowardsTheRoad) {
  RaceFixture f;
  Track* t = f.track();
  const Vector pos(0, 0, 0);  // cell (0, 0) of the map

  f.makeMap(0);
  EXPECT_EQ(t->getNormal(pos), Vector(0, 0, 0));

  f.tiles()[2] = 1;  // two cells towards +x
  EXPECT_EQ(t->getNormal(pos), Vector(65536, 0, 0));

  f.tiles()[254] = 1;  // and two towards -x (wrapping): they balance
  EXPECT_EQ(t->getNormal(pos), Vector(0, 0, 0));

  f.tiles()[2] = 0;
  f.tiles()[254] = 0;
  f.tiles()[253 * 256] = 1;  // three rows up (wrapping)
  EXPECT_EQ(t->getNormal(pos), Vector(0, 0, -65536));

  f.tiles()[253 * 256] = 0;
  f.tiles()[4 * 256] = 1;  // four rows down is outside the 4-before, 3-after block
  EXPECT_EQ(t->getNormal(pos), Vector(0, 0, 0));

  // Open road: the block's asymmetry leans the normal towards -x and -z.
  f.makeMap(1);
  const Vector n = t->getNormal(pos);
  EXPECT_EQ(n, Vector(-46336, 0, -46336));
}

// Gate 0 across the z axis at the origin, one unit long.
void setStartLine(Track* t) {
  t->gate[0].set(t->unproject(128, 124), t->unproject(128, 132));
}

TEST(TrackTest, StartingGrid) {
  RaceFixture f;
  Track* t = f.track();
  setStartLine(t);
  ASSERT_EQ(t->gate[0].getNormal(), Vector(-65536, 0, 0));
  const Vector slots[] = {
      {-32768, 0, 8192}, {-32768, 0, -8192}, {-65536, 0, 8192},
      {-65536, 0, -8192}, {-98304, 0, 8192}, {-98304, 0, -8192},
  };
  for (int i = 0; i < 6; i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(t->getStartingPosition(i), slots[i]);
  }
  EXPECT_EQ(t->getStartingAngle(), 0);
  t->gate[0].set(t->unproject(124, 128), t->unproject(132, 128));  // along +x
  EXPECT_EQ(t->getStartingAngle(), -102943);
}

TEST(TrackTest, GatesAndTheNearestGate) {
  RaceFixture f;
  Track* t = f.track();
  EXPECT_EQ(Track::getGateCount(), 4);
  for (unsigned int i = 0; i < 5; i++) EXPECT_EQ(t->getGate(i), nullptr);
  EXPECT_EQ(t->getNearestGateIndex(Vector(0, 0, 0)), 0);
  for (int n = 0; n < 4; n++) t->gate[n].set(Vector(n * U, 0, -U), Vector(n * U, 0, U));
  t->gate[2].set(Vector(2 * U, 0, 0), Vector(2 * U, 0, 0));  // ends coincide
  EXPECT_EQ(t->getGate(1), &t->gate[1]);
  EXPECT_EQ(t->getGate(2), nullptr);
  EXPECT_EQ(t->getGate(4), nullptr);
  EXPECT_EQ(t->getNearestGateIndex(Vector(3 * U, 0, C)), 3);
  EXPECT_EQ(t->getNearestGateIndex(Vector(U / 2, 0, 0)), 0);  // equal distances: the first
  EXPECT_EQ(t->getNearestGateIndex(Vector(2 * U, 0, 0)), 2);  // centres count even for invalid gates
}

TEST(TrackTest, NearestPointOnTheAiPath) {
  RaceFixture f;
  Track* t = f.track();
  Vector out;
  EXPECT_FALSE(t->getNearestPointOnAiPath(Vector(0, 0, 0), out));
  EXPECT_FALSE(t->isAiPathInReach(Vector(0, 0, 0)));
  t->setAiPath({{0, 0, 0}, {4 * U, 0, 0}, {4 * U, 0, 4 * U}, {0, 0, 4 * U}});
  ASSERT_TRUE(t->getNearestPointOnAiPath(Vector(2 * U, 0, -U), out));
  EXPECT_EQ(out, Vector(2 * U, 0, 0));
  ASSERT_TRUE(t->getNearestPointOnAiPath(Vector(3 * U, 0, 2 * U), out));
  EXPECT_EQ(out, Vector(4 * U, 0, 2 * U));
  // Beyond a corner no perpendicular foot exists: the corner itself.
  ASSERT_TRUE(t->getNearestPointOnAiPath(Vector(5 * U, 0, -U), out));
  EXPECT_EQ(out, Vector(4 * U, 0, 0));
  EXPECT_TRUE(t->isAiPathInReach(Vector(5 * U, 0, -U)));
}

TEST(TrackTest, NextPointOnTheAiPathSpendsItsBudgetOnStraightDistances) {
  RaceFixture f;
  Track* t = f.track();
  Vector out;
  EXPECT_FALSE(t->getNextPointOnAiPath(Vector(0, 0, 0), out, U));
  t->setAiPath({{0, 0, 0}, {4 * U, 0, 0}, {4 * U, 0, 4 * U}, {0, 0, 4 * U}});
  const Vector pos(U, 0, -U / 4);
  ASSERT_TRUE(t->getNextPointOnAiPath(pos, out, 0));
  EXPECT_EQ(out, Vector(U, 0, 0));  // the nearest point itself
  ASSERT_TRUE(t->getNextPointOnAiPath(pos, out, U));
  EXPECT_EQ(out, Vector(2 * U, 0, 0));
  // 3.25 units to the first segment's end, measured from pos; the remaining
  // 0.75 then run from the second segment's far end, past the corner.
  ASSERT_TRUE(t->getNextPointOnAiPath(pos, out, 4 * U));
  EXPECT_EQ(out, Vector(4 * U, 0, 4 * U + 3 * U / 4));
}

// A car sitting on the one node of a one-node path: every segment end lies
// on it, so the walk would never spend its budget.
TEST(TrackTest, NextPointOnAOneNodePathEnds) {
  RaceFixture f;
  Track* t = f.track();
  t->setAiPath({{C, 0, C}});
  EXPECT_FALSE(t->getAiPath()[0].isValid());
  Vector out;
  ASSERT_TRUE(t->getNextPointOnAiPath(Vector(C, 0, C), out, 0x10000));
  EXPECT_EQ(out, Vector(C, 0, C));
  t->setAiPath({{C, 0, C}, {C, 0, C}, {C, 0, C}});
  ASSERT_TRUE(t->getNextPointOnAiPath(Vector(C, 0, C), out, 0x7fffffff));
  EXPECT_EQ(out, Vector(C, 0, C));
}

// Every answer about the path against a fresh walk along it: the lap, the
// position of points all round and beyond it, and the gates' positions.
void expectPathAnswersOfAWalk(Track* t) {
  EXPECT_EQ(t->getAiPathLapLength(), pathwalk::lapLength(*t));
  for (scalar z = -9 * U + 77; z < 9 * U; z += 3 * C + 13) {
    for (scalar x = -9 * U - 51; x < 9 * U; x += 3 * C + 29) {
      const Vector pos(x, 5 * U, z);  // height plays no part
      ASSERT_EQ(t->getAiPathPosition(pos), pathwalk::position(*t, pos)) << x << ", " << z;
    }
  }
  // Right round the nodes, where a foot rounds past its segment's end.
  const scalar near[] = {-200, -64, -63, -17, -1, 0, 1, 17, 63, 64, 200};
  for (uint32_t i = 0; i < t->getAiPathSegmentCount(); i++) {
    for (const scalar dz : near) {
      for (const scalar dx : near) {
        const Vector pos = t->getAiPath()[i].getLeft() + Vector(dx, 0, dz);
        ASSERT_EQ(t->getAiPathPosition(pos), pathwalk::position(*t, pos)) << "node " << i << " " << dx << ", " << dz;
      }
    }
  }
  for (unsigned int g = 0; g < Track::GateCount; g++) {
    EXPECT_EQ(t->getGatePathPosition(g), pathwalk::position(*t, t->gate[g].getCenter())) << "gate " << g;
  }
  EXPECT_EQ(t->getGatePathPosition(Track::GateCount), -1);
}

// The track keeps its path's lengths and its gates' positions along it from
// call to call: the answers must stay those of a walk along the path on
// paths of every shape, one replacing the other, and when a gate moves.
TEST(TrackTest, PathPositionsAreThoseOfAWalkAlongThePath) {
  const struct {
    const char* what;
    std::vector<Vector> path;
  } cases[] = {
      {"square", {{0, 0, 0}, {4 * U, 0, 0}, {4 * U, 0, 4 * U}, {0, 0, 4 * U}}},
      {"the square backwards", {{0, 0, 4 * U}, {4 * U, 0, 4 * U}, {4 * U, 0, 0}, {0, 0, 0}}},
      {"no path", {}},
      {"one node", {{C, 0, C}}},
      {"a node twice", {{-3 * U, 0, 0}, {U, 0, -2 * U}, {U, 0, -2 * U}, {5 * U, 0, 3 * U}, {-U, 0, 6 * U}}},
      {"zigzag off the axes", {{-8 * U, 0, -8 * U}, {-5 * U + 77, 0, 7 * U}, {U + 3, 0, -6 * U}, {4 * U, 0, 8 * U - 9},
                               {8 * U, 0, -7 * U}, {0, 0, -U}}},
      {"two nodes", {{-8 * U, 0, U}, {8 * U, 0, U}}},
      {"sides of over a thousand units", {{-1200 * U, 0, -3 * U}, {1200 * U, 0, 5 * U}, {U, 0, 9 * U}}},
      {"cells and their centres", {{-C / 2, 0, -C / 2}, {C / 2, 0, -C / 2 + 1}, {3 * C / 2 - 3, 0, C}, {-C, 0, C + 5}}},
  };
  RaceFixture f;
  Track* t = f.track();
  const Vector gateEnds[Track::GateCount][2] = {{{-2 * U, 0, -U}, {-2 * U, 0, U}},
                                                {{2 * U, 0, 2 * U}, {3 * U, 0, 2 * U}},
                                                {{U, 0, 5 * U}, {U, 0, 3 * U}},
                                                {{-3 * U, 0, 4 * U}, {-3 * U, 0, 5 * U}}};
  for (int g = 0; g < Track::GateCount; g++) t->gate[g].set(gateEnds[g][0], gateEnds[g][1]);
  // Each path replaces the one before on the same track.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    t->setAiPath(c.path);
    ASSERT_EQ(t->getAiPathSegmentCount(), c.path.size());
    expectPathAnswersOfAWalk(t);
    expectPathAnswersOfAWalk(t);  // asked again, from what was kept
    // A gate moved: its old position must not be the answer.
    t->gate[1].set(gateEnds[1][0] + Vector(0, 0, 3 * U), gateEnds[1][1] + Vector(0, 0, 3 * U));
    expectPathAnswersOfAWalk(t);
    t->gate[1].set(gateEnds[1][0], gateEnds[1][1]);
    expectPathAnswersOfAWalk(t);
  }
  // A track loaded from its file, a path set over it, and the file loaded
  // again; unloading leaves no path.
  ASSERT_TRUE(TrackBuilder().write(f.dataDirectory, "ring"));
  for (int round = 0; round < 2; round++) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(t->load("ring", 4, false));
    ASSERT_EQ(t->getAiPathSegmentCount(), 100u);
    expectPathAnswersOfAWalk(t);
    t->setAiPath(cases[0].path);
    expectPathAnswersOfAWalk(t);
  }
  t->unload();
  EXPECT_EQ(t->getAiPathSegmentCount(), 0u);
  expectPathAnswersOfAWalk(t);
}

TEST(TrackTest, RecordNamesAreCopiedWithinTheirFields) {
  RaceFixture f;
  Track* t = f.track();
  char name[32];
  EXPECT_EQ(t->getBestLapTime(name, sizeof name), -1);
  EXPECT_STREQ(name, "");
  EXPECT_EQ(t->getBestTotalTime(nullptr, 0), -1);

  t->setBestLapTime(12345, "ABCDEFGHIJKLMNOPQRS");  // 19 characters: 16 kept, no terminator
  EXPECT_EQ(std::memcmp(t->bestLapName, "ABCDEFGHIJKLMNOP", 16), 0);
  std::memset(name, 'x', sizeof name);
  EXPECT_EQ(t->getBestLapTime(name, sizeof name), 12345);
  EXPECT_STREQ(name, "ABCDEFGHIJKLMNOP");
  EXPECT_EQ(name[31], 0);  // zero-padded

  char small[4];
  EXPECT_EQ(t->getBestLapTime(small, sizeof small), 12345);
  EXPECT_EQ(std::memcmp(small, "ABCD", 4), 0);

  t->setBestTotalTime(99, "Ann");
  EXPECT_EQ(t->getBestTotalTime(name, sizeof name), 99);
  EXPECT_STREQ(name, "Ann");
  EXPECT_EQ(t->bestTotalName[15], 0);
}

}  // namespace
