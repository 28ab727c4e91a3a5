// Track and record files: the writers, full and metadata-only loading, the
// overview map, missing tile images, and damaged files of every kind.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "RaceFixture.h"
#include "TagFile.h"
#include "Track.h"
#include "TrackBuilder.h"
#include "TrackPlace.h"

namespace {

using racetest::RaceFixture;

// A file that cannot be opened gives an empty vector, the same as an empty file. A test that
// compares two reads must first check that the earlier one is not empty.
std::vector<unsigned char> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Adds paths and raw writers to the race fixture. Damaged cases still go through WriteTagFile and
// commit, so they are proper tag files whose tags have the wrong size, order or values.
struct TrackFiles : RaceFixture {
  std::string trackDirectory(const std::string& name) { return dataDirectory + "/tracks/" + name; }
  // The records of the version of the track `t` has loaded.
  std::string recordsFile(const Track* t, const std::string& name) {
    // The path depends on the check value of the loaded track file, so call this after load. The
    // same name gives another path once the track file has changed.
    return dataDirectory + "/" + TrackPlace::recordsFile(name, t->getFileCheck());
  }

  // A track file of raw tags, for damage the writer would not produce.
  struct Tag {
    int id;
    std::vector<unsigned char> data;
  };
  // Writes the tags in the order given, which lets a case put the map before the header. A failed
  // ASSERT leaves this helper but not the calling test, which goes on with the failure recorded.
  void writeTags(const std::string& name, const std::vector<Tag>& tags) {
    ASSERT_TRUE(TrackBuilder::makeDirectories(trackDirectory(name)));
    WriteTagFile file((trackDirectory(name) + "/track.trk").c_str());
    for (const Tag& t : tags) ASSERT_TRUE(file.writeTag(t.id, t.data.data(), static_cast<unsigned int>(t.data.size()), 0));
    ASSERT_TRUE(file.commit());
  }
  static std::vector<unsigned char> header(int w, int h, int size = Track::MapHeaderSize) {
    Track::MapHeader header;
    std::memset(&header, 0, sizeof header);
    header.w = static_cast<uint16_t>(w);
    header.h = static_cast<uint16_t>(h);
    // The gates stand side by side at x 128 to 131, each from y 120 to 136, so no gate has ends
    // that coincide.
    for (int n = 0; n < 4; n++) header.gate[n] = {int16_t(128 + n), 120, int16_t(128 + n), 136};
    std::vector<unsigned char> bytes(Track::MapHeaderSize);
    header.encode(bytes.data());
    // The header is encoded at its full size and resized afterwards: a size of 35 loses the last
    // byte, 37 gains a zero.
    bytes.resize(size, 0);
    return bytes;
  }
  static std::vector<unsigned char> map(unsigned char tile) { return std::vector<unsigned char>(65536, tile); }
  // Packs each number as 16 bits, low byte first. A node is an x and a y, four bytes in all, so
  // {1, 2, 3, 4} makes two nodes.
  static std::vector<unsigned char> nodes(std::initializer_list<int> xy) {
    std::vector<unsigned char> bytes;
    for (int v : xy) {
      bytes.push_back(static_cast<unsigned char>(v));
      bytes.push_back(static_cast<unsigned char>(v >> 8));
    }
    return bytes;
  }
  // Shared images lie in the tracks folder itself, beside the folders of the single tracks.
  void writeShared(int tile) {
    ASSERT_TRUE(TrackBuilder::makeDirectories(dataDirectory + "/tracks"));
    ASSERT_TRUE(TrackBuilder::writeImage(dataDirectory + "/tracks/tile" + std::to_string(tile) + ".png", 1, 2, 3));
  }

  // Writes times.tag into the track's own folder, the old place for records. A later load copies
  // it to the file kept for the track's version.
  void writeTimes(const std::string& name, const std::vector<Tag>& tags) {
    ASSERT_TRUE(TrackBuilder::makeDirectories(trackDirectory(name)));
    WriteTagFile file((trackDirectory(name) + "/times.tag").c_str());
    for (const Tag& t : tags) ASSERT_TRUE(file.writeTag(t.id, t.data.data(), static_cast<unsigned int>(t.data.size()), 0));
    ASSERT_TRUE(file.commit());
  }
  static std::vector<unsigned char> entry(const char* name, int32_t time, size_t nameBytes = 16) {
    std::vector<unsigned char> bytes(16 + 4, 0);
    // Copies no terminator, so a name of 16 or more characters fills its field completely.
    // nameBytes must not exceed 16, the width of that field.
    std::memcpy(bytes.data(), name, std::min(nameBytes, std::strlen(name)));
    // The time is stored low byte first. The cast to unsigned lets negative times through as their
    // bit pattern: -5 becomes fb ff ff ff.
    for (int i = 0; i < 4; i++) bytes[16 + i] = static_cast<unsigned char>(static_cast<uint32_t>(time) >> (8 * i));
    return bytes;
  }
};

TEST(TrackFileTest, BuiltTrackLoadsFully) {
  TrackFiles f;
  TrackBuilder builder;
  ASSERT_TRUE(builder.write(f.dataDirectory, "ring"));
  Track* t = f.track();
  // The 4 is the number of cells to a map pixel along each side, so 256 cells give the 64 pixels
  // checked below. The false asks for the full load, with tiles and textures.
  ASSERT_TRUE(t->load("ring", 4, false));
  ASSERT_NE(t->texture, nullptr);
  EXPECT_NE(t->land, nullptr);
  EXPECT_NE(t->ground, nullptr);
  EXPECT_EQ(t->groundTexture, nullptr);  // no ground or sky image written
  ASSERT_NE(t->getMap(), nullptr);
  EXPECT_EQ(t->getMap()->width, 64);
  EXPECT_EQ(t->getMap()->height, 64);
  // Tiles without an image would have been set to 0 on loading, so equality also shows that each
  // tile used on this track found its image.
  EXPECT_EQ(std::memcmp(f.tiles(), builder.tiles.data(), 65536), 0);
  for (int tile : {1, 4, 8, 18, 24, 32}) EXPECT_NE(t->textureTileList[tile], nullptr) << tile;
  EXPECT_EQ(t->textureTileList[2], nullptr);
  EXPECT_EQ(t->getAiPathSegmentCount(), 100u);
  for (uint32_t k = 0; k < t->getAiPathSegmentCount(); k++) EXPECT_TRUE(t->getAiPath()[k].isValid()) << k;
  // Segment k runs from node k to node k + 1 at the centres of their cells.
  const Track::AiPathNode n0 = builder.path[0], n1 = builder.path[1];
  // unproject gives the corner of a cell. A cell is 8192 wide, so adding 4096 on x and z reaches
  // its centre.
  EXPECT_EQ(t->getAiPath()[0].getLeft(), t->unproject(n0.x, n0.y) + Vector(4096, 0, 4096));
  EXPECT_EQ(t->getAiPath()[0].getRight(), t->unproject(n1.x, n1.y) + Vector(4096, 0, 4096));
  // The path is closed: the last of the 100 segments leads back to node 0.
  EXPECT_EQ(t->getAiPath()[99].getRight(), t->getAiPath()[0].getLeft());
  for (int n = 0; n < 4; n++) {
    const Track::GateEnds& g = builder.header.gate[n];
    ASSERT_NE(t->getGate(n), nullptr);
    // Gate ends are taken at the cell corner, without the half cell that path nodes get.
    EXPECT_EQ(t->gate[n].getLeft(), t->unproject(g.leftX, g.leftY));
    EXPECT_EQ(t->gate[n].getRight(), t->unproject(g.rightX, g.rightY));
  }
  // A null buffer of size 0 asks for the time alone; -1 means there is no record.
  EXPECT_EQ(t->getBestLapTime(nullptr, 0), -1);
  t->unload();
  EXPECT_EQ(t->texture, nullptr);
  EXPECT_EQ(t->getAiPathSegmentCount(), 0u);
  EXPECT_NE(t->getGate(0), nullptr);  // gates stay
}

TEST(TrackFileTest, OverviewMapShowsCellCoordinates) {
  TrackFiles f;
  TrackBuilder builder;
  ASSERT_TRUE(builder.write(f.dataDirectory, "ring"));
  Track* t = f.track();
  // One cell to a pixel, so map pixels and builder cells share coordinates in the loop below. The
  // true asks for the metadata-only load.
  ASSERT_TRUE(t->load("ring", 1, true));
  EXPECT_EQ(t->texture, nullptr);  // released once the map exists
  EXPECT_EQ(t->land, nullptr);
  EXPECT_EQ(t->ground, nullptr);
  EXPECT_EQ(t->textureTileList[1], nullptr);
  EXPECT_EQ(t->getAiPathSegmentCount(), 100u);
  Game::Surface* map = t->getMap();
  ASSERT_NE(map, nullptr);
  ASSERT_EQ(map->width, 256);
  const Game::Surface::Pixel road = f.screen.format.makePixel(255, 255, 255);
  const Game::Surface::Pixel edge = f.screen.format.makePixel(16, 16, 16);
  int roads = 0, edges = 0;
  for (int y = 0; y < 256; y++) {
    for (int x = 0; x < 256; x++) {
      const Game::Surface::Pixel p = map->getPixel(x, y);
      const bool onTrack = builder.at(x, y) != 0;
      if (x == 255 || y == 255) {
        EXPECT_EQ(p, 0);
      } else if (onTrack) {
        EXPECT_EQ(p, road) << x << "," << y;
      } else {
        // An off-track cell is drawn as edge when one of its four direct neighbours is on the
        // track; touching by a corner does not count.
        const bool beside = builder.at(x, y + 1) || builder.at(x, y - 1) || builder.at(x + 1, y) || builder.at(x - 1, y);
        EXPECT_EQ(p, beside ? edge : 0) << x << "," << y;
      }
      roads += p == road;
      edges += p == edge;
    }
  }
  // The comparisons above would also pass on a track with hardly any road, so the counts make sure
  // both colours really appeared.
  EXPECT_GT(roads, 1000);
  EXPECT_GT(edges, 100);
  // With no tile map a track cannot be driven.
  EXPECT_EQ(t->getCell(Vector(0, 0, 0)), 0);
}

TEST(TrackFileTest, CellsWithoutATileImageBecomeOffTrack) {
  TrackFiles f;
  TrackBuilder builder;
  ASSERT_TRUE(builder.write(f.dataDirectory, "ring"));
  std::remove((f.dataDirectory + "/tracks/tile18.png").c_str());
  // A track's own image wins over the shared one.
  ASSERT_TRUE(TrackBuilder::writeImage(f.trackDirectory("ring") + "/tile8.png", 9, 9, 9));
  // With the shared image gone, slot 8 can only be filled from the track's own folder.
  std::remove((f.dataDirectory + "/tracks/tile8.png").c_str());
  Track* t = f.track();
  ASSERT_TRUE(t->load("ring", 4, false));
  int recharge = 0, turbo = 0, cleared = 0;
  for (int i = 0; i < 65536; i++) {
    recharge += f.tiles()[i] == 18;
    turbo += f.tiles()[i] == 8;
    // Counts cells that were 18 in the builder's map and are 0 after loading, which tells cleared
    // cells from those that were off the track all along.
    cleared += builder.tiles[i] == 18 && f.tiles()[i] == 0;
  }
  EXPECT_EQ(recharge, 0);
  // Without this, a ring that never had tile 18 would pass the check for zero.
  EXPECT_GT(cleared, 0);
  EXPECT_GT(turbo, 0);
  EXPECT_EQ(t->textureTileList[18], nullptr);
  EXPECT_NE(t->textureTileList[8], nullptr);
}

TEST(TrackFileTest, DamagedTrackFilesAreRejected) {
  using Tags = std::vector<TrackFiles::Tag>;
  const struct {
    const char* what;
    Tags tags;
    // The two kinds of load differ where the map is missing: "no map" and "nothing" fail in full
    // but pass as metadata. A header or path of the wrong size fails both. An unknown tag in front
    // gives the same results as an empty file, although a good header and map follow it.
    bool full, metadata;  // load results
  } cases[] = {
      {"good", {{0, TrackFiles::header(256, 256)}, {1, TrackFiles::map(1)}, {2, TrackFiles::nodes({1, 2, 3, 4})}}, true, true},
      {"header of 35 bytes", {{0, TrackFiles::header(256, 256, 35)}, {1, TrackFiles::map(1)}}, false, false},
      {"header of 37 bytes", {{0, TrackFiles::header(256, 256, 37)}, {1, TrackFiles::map(1)}}, false, false},
      {"width 128", {{0, TrackFiles::header(128, 256)}, {1, std::vector<unsigned char>(128 * 256, 1)}}, false, false},
      {"height 512", {{0, TrackFiles::header(256, 512)}, {1, TrackFiles::map(1)}}, false, false},
      {"width 0", {{0, TrackFiles::header(0, 256)}, {1, TrackFiles::map(1)}}, false, false},
      {"map before header", {{1, TrackFiles::map(1)}, {0, TrackFiles::header(256, 256)}}, false, false},
      {"path of 6 bytes", {{0, TrackFiles::header(256, 256)}, {1, TrackFiles::map(1)}, {2, {1, 0, 2, 0, 3, 0}}}, false, false},
      {"no map", {{0, TrackFiles::header(256, 256)}, {2, TrackFiles::nodes({1, 2})}}, false, true},
      {"nothing", {}, false, true},
      {"unknown tag first", {{5, {1, 2, 3}}, {0, TrackFiles::header(256, 256)}, {1, TrackFiles::map(1)}}, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TrackFiles f;
    // Tile 1 has its image in each case, so a refusal comes from the track file and not from a
    // missing picture.
    f.writeShared(1);
    f.writeTags("t", c.tags);
    Track* t = f.track();
    EXPECT_EQ(t->load("t", 4, false), c.full);
    if (!c.full) {
      EXPECT_EQ(t->land, nullptr);
    }
    // Loads again on the same object. For a file refused here too, neither a map nor a path may be
    // left over.
    EXPECT_EQ(t->load("t", 4, true), c.metadata);
    if (!c.metadata) {
      EXPECT_EQ(t->getMap(), nullptr);
      EXPECT_EQ(t->getAiPathSegmentCount(), 0u);
    }
    // Holds for the good file as well, since the metadata-only load releases the texture the full
    // load made.
    EXPECT_EQ(t->texture, nullptr);
  }
}

TEST(TrackFileTest, MissingOrForeignFiles) {
  TrackFiles f;
  Track* t = f.track();
  EXPECT_FALSE(t->load("absent", 4, false));
  // A missing track file behaves like one without tags: the metadata load succeeds but yields no
  // map.
  EXPECT_TRUE(t->load("absent", 4, true));
  EXPECT_EQ(t->getMap(), nullptr);
  ASSERT_TRUE(TrackBuilder::makeDirectories(f.trackDirectory("junk")));
  std::ofstream(f.trackDirectory("junk") + "/track.trk") << "not a tag file at all";
  // Keeps messages about the foreign file out of the test output; the captured text is dropped
  // unchecked.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(t->load("junk", 4, false));
  testing::internal::GetCapturedStderr();
  EXPECT_FALSE(t->load(nullptr, 4, false));
}

TEST(TrackFileTest, GatesAndPathsOutOfTheOrdinaryLoadSafely) {
  TrackFiles f;
  f.writeShared(1);
  // The two 16-bit sizes take bytes 0 to 3, so bytes 4 and 5 are the left x of gate[0], low byte
  // first. 300 is 256 + 44.
  std::vector<unsigned char> head = TrackFiles::header(256, 256);
  // Gate 1's left x of 300 (0x12c): only the low byte, 44, counts.
  head[4] = 0x2c;
  head[5] = 0x01;
  f.writeTags("odd", {{0, head}, {1, TrackFiles::map(1)}, {2, TrackFiles::nodes({7, 9})}});
  Track* t = f.track();
  ASSERT_TRUE(t->load("odd", 4, false));
  EXPECT_EQ(t->gate[0].getLeft(), t->unproject(44, 120));
  // The closing segment from the last node to the first exists even when both are the same node.
  ASSERT_EQ(t->getAiPathSegmentCount(), 1u);
  EXPECT_FALSE(t->getAiPath()[0].isValid());  // from the node to itself

  // Loaded into the same object as before, so the one segment of "odd" must disappear.
  f.writeTags("empty", {{0, head}, {1, TrackFiles::map(1)}, {2, {}}});
  ASSERT_TRUE(t->load("empty", 4, false));
  EXPECT_EQ(t->getAiPathSegmentCount(), 0u);
  EXPECT_EQ(t->getAiPath(), nullptr);
}

TEST(TrackFileTest, RecordsRoundTrip) {
  TrackFiles f;
  TrackBuilder builder;
  ASSERT_TRUE(builder.write(f.dataDirectory, "ring"));
  Track* t = f.track();
  ASSERT_TRUE(t->load("ring", 4, true));
  t->setBestLapTime(19000, "Ann");
  t->setBestTotalTime(101000, "Bob");
  ASSERT_TRUE(t->saveTimes("ring"));
  {
    // Tag 0 then tag 1, each a 20-byte entry: the name zero-padded, then the time.
    TagFile file(f.recordsFile(t, "ring").c_str());
    unsigned char bytes[20];
    ASSERT_EQ(file.readTag(), 0);
    ASSERT_NE(file.readData(bytes, sizeof bytes), 0u);
    EXPECT_EQ(std::memcmp(bytes, TrackFiles::entry("Ann", 19000).data(), 20), 0);
    ASSERT_EQ(file.readTag(), 1);
    ASSERT_NE(file.readData(bytes, sizeof bytes), 0u);
    EXPECT_EQ(std::memcmp(bytes, TrackFiles::entry("Bob", 101000).data(), 20), 0);
    EXPECT_EQ(file.readTag(), -1);
  }

  // This object never saw the setters, so the times and names it reports must come from the file.
  Track other(nullptr, &f.env);
  ASSERT_TRUE(other.load("ring", 4, true));
  // A stored name has up to 16 characters; the 17th byte leaves room for the terminator.
  char name[17];
  EXPECT_EQ(other.getBestLapTime(name, sizeof name), 19000);
  EXPECT_STREQ(name, "Ann");
  EXPECT_EQ(other.getBestTotalTime(name, sizeof name), 101000);
  EXPECT_STREQ(name, "Bob");
  // The same object loading a track without a record file has no records:
  // nothing of the last track's stays.
  TrackBuilder().write(f.dataDirectory, "second");
  ASSERT_TRUE(other.load("second", 4, true));
  EXPECT_EQ(other.getBestLapTime(name, sizeof name), -1);
  EXPECT_STREQ(name, "");
  EXPECT_EQ(other.getBestTotalTime(name, sizeof name), -1);
  EXPECT_STREQ(name, "");
}

TEST(TrackFileTest, DamagedRecordFiles) {
  using Tags = std::vector<TrackFiles::Tag>;
  // A lap or total counts from 1 up to 5999999, just under 100 minutes in milliseconds; outside
  // that it reads as -1. A bad time costs its own entry alone: after "negative lap" Bob's total
  // still stands. An entry of the wrong length or an unknown id ends the reading, so the good
  // entries behind it are lost too.
  const struct {
    const char* what;
    Tags tags;
    int lap, total;
    const char* lapName;
  } cases[] = {
      {"good", {{0, TrackFiles::entry("Ann", 20000)}, {1, TrackFiles::entry("Bob", 100000)}}, 20000, 100000, "Ann"},
      {"negative lap", {{0, TrackFiles::entry("Ann", -5)}, {1, TrackFiles::entry("Bob", 100000)}}, -1, 100000, ""},
      {"zero lap", {{0, TrackFiles::entry("Ann", 0)}, {1, TrackFiles::entry("Bob", 100000)}}, -1, 100000, ""},
      {"absurd total", {{0, TrackFiles::entry("Ann", 20000)}, {1, TrackFiles::entry("Bob", 2000000000)}}, 20000, -1, "Ann"},
      {"100 minutes", {{1, TrackFiles::entry("Bob", 6000000)}}, -1, -1, ""},
      {"just under", {{1, TrackFiles::entry("Bob", 5999999)}}, -1, 5999999, ""},
      {"16-byte name", {{0, TrackFiles::entry("ABCDEFGHIJKLMNOPQ", 20000)}}, 20000, -1, "ABCDEFGHIJKLMNOP"},
      {"short entry", {{0, std::vector<unsigned char>(19, 0)}, {1, TrackFiles::entry("Bob", 100000)}}, -1, -1, ""},
      {"long entry", {{0, std::vector<unsigned char>(21, 0)}, {1, TrackFiles::entry("Bob", 100000)}}, -1, -1, ""},
      {"other id first", {{3, {1}}, {0, TrackFiles::entry("Ann", 20000)}}, -1, -1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TrackFiles f;
    TrackBuilder().write(f.dataDirectory, "ring");
    f.writeTimes("ring", c.tags);
    Track* t = f.track();
    ASSERT_TRUE(t->load("ring", 4, true));
    char name[32];
    // Filling the buffer with x shows that the terminator is written by the call, also after a
    // name of 16 characters that has none in the file.
    std::memset(name, 'x', sizeof name);
    EXPECT_EQ(t->getBestLapTime(name, sizeof name), c.lap);
    EXPECT_STREQ(name, c.lapName);
    EXPECT_EQ(t->getBestTotalTime(nullptr, 0), c.total);
  }
}

// The record file is replaced only by a complete new one: a save that
// cannot be written keeps the old records, and says so.
TEST(TrackFileTest, AFailedSaveKeepsTheOldRecords) {
  TrackFiles f;
  TrackBuilder().write(f.dataDirectory, "ring");
  f.writeTimes("ring", {{0, TrackFiles::entry("Ann", 20000)}, {1, TrackFiles::entry("Bob", 100000)}});
  Track* t = f.track();
  ASSERT_TRUE(t->load("ring", 4, true));
  const std::string path = f.recordsFile(t, "ring");
  const std::vector<unsigned char> before = readFile(path);
  ASSERT_FALSE(before.empty()) << "the records of the old place are kept under the track's version";
  t->setBestLapTime(15000, "Cy");

  // Files may not grow past 16 bytes: the new file cannot be written.
  struct sigaction ignore = {}, old = {};
  // By default SIGXFSZ ends the process when a write passes the size limit. Ignored, it lets the
  // write fail with an error that saveTimes can report.
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &old);
  rlimit saved;
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit tiny = saved;
  // Lowers the soft limit and leaves the hard one, so the process may raise it again. A single
  // record entry already takes 20 bytes.
  tiny.rlim_cur = 16;
  setrlimit(RLIMIT_FSIZE, &tiny);
  // The result is kept and checked after the limit is restored, since the limit would also hit
  // test output that goes to a file.
  const bool saved_ok = t->saveTimes("ring");
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &old, nullptr);

  EXPECT_FALSE(saved_ok);
  EXPECT_EQ(readFile(path), before);
  // With the limit lifted the same object saves its new lap time, so the failed attempt did not
  // lose it.
  ASSERT_TRUE(t->saveTimes("ring"));
  EXPECT_NE(readFile(path), before);
}

// Records belong to the track's exact version, and live apart from the
// track's folder: a changed track starts without them, and the old ones come
// back with the old track.
TEST(TrackFileTest, RecordsBelongToTheTracksVersion) {
  TrackFiles f;
  TrackBuilder ring;
  ASSERT_TRUE(ring.write(f.dataDirectory, "ring"));
  Track* t = f.track();
  ASSERT_TRUE(t->load("ring", 4, true));
  const uint32_t first = t->getFileCheck();
  EXPECT_NE(first, 0u);
  t->setBestLapTime(19000, "Ann");
  ASSERT_TRUE(t->saveTimes("ring"));
  EXPECT_FALSE(std::ifstream(f.trackDirectory("ring") + "/times.tag").good()) << "nothing in the track's folder";

  TrackBuilder::Options wider;
  wider.halfWidth = 8;
  // A wider road changes the tiles and with them the check value, which makes this another version
  // under the same name.
  ASSERT_TRUE(TrackBuilder(wider).write(f.dataDirectory, "ring"));
  ASSERT_TRUE(t->load("ring", 4, true));
  EXPECT_NE(t->getFileCheck(), first);
  EXPECT_EQ(t->getBestLapTime(nullptr, 0), -1) << "another version of the track has no records yet";
  t->setBestLapTime(21000, "Bob");
  ASSERT_TRUE(t->saveTimes("ring"));

  // The same builder writes the same track again, so the check value returns to the first one.
  // Reading Ann's 19000 then shows that Bob's save went to a file of its own.
  ASSERT_TRUE(ring.write(f.dataDirectory, "ring"));
  ASSERT_TRUE(t->load("ring", 4, true));
  EXPECT_EQ(t->getFileCheck(), first);
  char name[17];
  EXPECT_EQ(t->getBestLapTime(name, sizeof name), 19000);
  EXPECT_STREQ(name, "Ann");
}

// Records from before they were kept by version are taken over once, by the
// version the player meets first; a later version does not inherit them.
TEST(TrackFileTest, OldRecordsAreTakenOverOnce) {
  TrackFiles f;
  ASSERT_TRUE(TrackBuilder().write(f.dataDirectory, "ring"));
  f.writeTimes("ring", {{0, TrackFiles::entry("Ann", 20000)}, {1, TrackFiles::entry("Bob", 100000)}});
  const std::vector<unsigned char> old = readFile(f.trackDirectory("ring") + "/times.tag");
  Track* t = f.track();
  ASSERT_TRUE(t->load("ring", 4, true));
  EXPECT_EQ(t->getBestLapTime(nullptr, 0), 20000);
  // No saveTimes was called: the load itself wrote the file for this version.
  EXPECT_FALSE(readFile(f.recordsFile(t, "ring")).empty());
  EXPECT_EQ(readFile(f.trackDirectory("ring") + "/times.tag"), old) << "the old file stays as it was";

  TrackBuilder::Options wider;
  wider.halfWidth = 8;
  ASSERT_TRUE(TrackBuilder(wider).write(f.dataDirectory, "ring"));
  ASSERT_TRUE(t->load("ring", 4, true));
  // The old times.tag still lies in the folder at this point, yet the second version must not pick
  // it up.
  EXPECT_EQ(t->getBestLapTime(nullptr, 0), -1);
  EXPECT_EQ(t->getBestTotalTime(nullptr, 0), -1);
}

TEST(TrackFileTest, WriterRefusesWhatItCannotWrite) {
  TrackBuilder builder;
  EXPECT_FALSE(Track::writeTrackFile(nullptr, builder.header, builder.tiles.data(), nullptr, 0));
  // The writer does not create missing folders; the tests make them first with makeDirectories.
  EXPECT_FALSE(Track::writeTrackFile("/nonexistent-dir/x/track.trk", builder.header, builder.tiles.data(), nullptr, 0));
  EXPECT_FALSE(Track::writeTrackFile("/tmp/x.trk", builder.header, nullptr, nullptr, 0));
  // Null nodes with a count of 3 promise data that is not there.
  EXPECT_FALSE(Track::writeTrackFile("/tmp/x.trk", builder.header, builder.tiles.data(), nullptr, 3));
}

}  // namespace
