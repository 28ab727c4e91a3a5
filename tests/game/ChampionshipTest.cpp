// The championship's rules and files: the points table, the standings and
// their ties, the track list file, and the progress file refusing what it
// would not itself have written.
#include "Championship.h"

#include <sys/stat.h>

#include <cstdio>
#include <fstream>

#include <gtest/gtest.h>

#include "TagFile.h"
#include "TempDirectory.h"

namespace {

// Holds the championship to results worked out by hand, both in memory and after a trip through
// bytes or a file. The tests of races and progress begin with the championship made here:
// difficulty 1, three computer cars and so four drivers, three tracks, no race run. addRace takes
// one place per driver, in slot order, and points and standings follow from those places. The
// damage tests mostly take what encode gives for a sound championship, spoil one thing and expect
// decode to refuse it, so that the refusal can be put down to that one thing.
Championship fourDrivers() {
  Championship c;
  c.begin(12345u, 1, 3, "Comet", {"Alpha", "Beta", "Gamma"});
  return c;
}

// Replaces the whole file. Binary mode keeps line ends and odd bytes as given, and the stream
// closes on return, so a load right after it sees the full text.
void writeText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// Stores the bytes as tag 0. The commit is tried only if the tag was written, and true means that
// both worked.
bool writeTag(const std::string& path, const std::vector<unsigned char>& bytes) {
  WriteTagFile file(path.c_str());
  return file.writeTag(0, bytes.data(), static_cast<unsigned int>(bytes.size()), 0) && file.commit();
}

}  // namespace

TEST(ChampionshipTest, PointsByPlace) {
  const struct {
    // The table stops at eighth place. Places past it and places below 1 give 0 points instead of
    // an error.
    int place, points;
  } cases[] = {{1, 10}, {2, 8}, {3, 6}, {4, 5}, {5, 4}, {6, 3}, {7, 2}, {8, 1}, {9, 0}, {16, 0}, {0, 0}, {-1, 0}};
  for (const auto& c : cases) EXPECT_EQ(Championship::pointsForPlace(c.place), c.points) << "place " << c.place;
}

TEST(ChampionshipTest, RacesAddUpAndEndTheChampionship) {
  Championship c = fourDrivers();
  EXPECT_EQ(c.drivers.size(), 4u);
  EXPECT_EQ(c.nextTrack(), "Alpha");
  // The index is the driver's slot and the value the place taken: here slot 1 wins. With the next
  // race slot 0 has 8 + 10 = 18, slot 1 has 10 + 6 = 16, slot 2 has 5 + 8 = 13 and slot 3 has 6 +
  // 5 = 11.
  ASSERT_TRUE(c.addRace({2, 1, 4, 3}));
  ASSERT_TRUE(c.addRace({1, 3, 2, 4}));
  EXPECT_EQ(c.nextTrack(), "Gamma");
  EXPECT_FALSE(c.finished());
  EXPECT_EQ(c.drivers[0].points, 18);
  EXPECT_EQ(c.drivers[1].points, 16);
  EXPECT_EQ(c.drivers[2].points, 13);
  EXPECT_EQ(c.drivers[3].points, 11);
  ASSERT_TRUE(c.addRace({4, 1, 2, 3}));
  EXPECT_TRUE(c.finished());
  EXPECT_EQ(c.nextTrack(), "");
  // These places would fit the field, so only the end of the championship can be the reason for
  // the refusal.
  EXPECT_FALSE(c.addRace({1, 2, 3, 4})) << "a finished championship takes no more races";
  EXPECT_EQ(c.racesRun, 3);
}

TEST(ChampionshipTest, RefusesPlacesThatDoNotFitTheField) {
  // One place too few, one too many, then places of 0, 5 and -1 in a field of four. A refused race
  // must leave no driver with points and not count as run.
  const std::vector<std::vector<int>> bad = {{1, 2, 3}, {1, 2, 3, 4, 5}, {0, 1, 2, 3}, {1, 2, 3, 5}, {-1, 2, 3, 4}};
  for (const auto& places : bad) {
    Championship c = fourDrivers();
    EXPECT_FALSE(c.addRace(places));
    EXPECT_EQ(c.racesRun, 0);
    for (const auto& d : c.drivers) EXPECT_EQ(d.points, 0);
  }
}

TEST(ChampionshipTest, StandingsBreakTiesByTheLastRaceThenTheSlot) {
  Championship c = fourDrivers();
  EXPECT_EQ(c.standings(), (std::vector<int>{0, 1, 2, 3})) << "before any race: slot order";
  ASSERT_TRUE(c.addRace({1, 2, 3, 4}));  // 10 8 6 5
  ASSERT_TRUE(c.addRace({4, 3, 2, 1}));  // 15 14 14 15: the last race splits both ties
  EXPECT_EQ(c.standings(), (std::vector<int>{3, 0, 2, 1}));
  Championship d = fourDrivers();
  ASSERT_TRUE(d.addRace({2, 1, 4, 3}));  // 8 10 5 6
  ASSERT_TRUE(d.addRace({1, 3, 4, 2}));  // 18 16 10 14
  // No tie here: the totals alone decide, and slot 0 leads although slot 1 won the first race.
  EXPECT_EQ(d.standings(), (std::vector<int>{0, 1, 3, 2}));
  Championship e = fourDrivers();
  ASSERT_TRUE(e.addRace({3, 4, 1, 2}));  // 6 5 10 8
  ASSERT_TRUE(e.addRace({1, 2, 4, 3}));  // 16 13 15 14
  EXPECT_EQ(e.standings(), (std::vector<int>{0, 2, 3, 1}));
  // standings() lists slots from the best down, while standingOf() turns that round and counts
  // from 1: slot 0 leads, slot 1 comes last of four.
  EXPECT_EQ(e.standingOf(0), 1);
  EXPECT_EQ(e.standingOf(1), 4);
  // Equal points and an equal last place cannot happen in one race, so the
  // slot decides only before the first race; a hand-made tie shows it.
  Championship f = fourDrivers();
  f.drivers[3].points = 5;
  f.drivers[3].lastPlace = 2;
  f.drivers[1].points = 5;
  f.drivers[1].lastPlace = 2;
  // Slots 1 and 3 tie in both points and last place, so the lower slot goes first. Slots 0 and 2
  // follow with no points, again in slot order.
  EXPECT_EQ(f.standings(), (std::vector<int>{1, 3, 0, 2}));
}

TEST(ChampionshipTest, ProgressRoundTrips) {
  Championship c = fourDrivers();
  ASSERT_TRUE(c.addRace({2, 1, 4, 3}));
  Championship back;
  std::string why;
  ASSERT_TRUE(back.decode(c.encode(), &why)) << why;
  EXPECT_EQ(back.seed, c.seed);
  EXPECT_EQ(back.difficulty, 1);
  EXPECT_EQ(back.aiCount, 3);
  EXPECT_EQ(back.racesRun, 1);
  EXPECT_EQ(back.car, "Comet");
  EXPECT_EQ(back.tracks, c.tracks);
  ASSERT_EQ(back.drivers.size(), 4u);
  for (size_t i = 0; i < 4; i++) {
    EXPECT_EQ(back.drivers[i].points, c.drivers[i].points);
    EXPECT_EQ(back.drivers[i].lastPlace, c.drivers[i].lastPlace);
  }
  // Comparing the bytes also covers whatever is encoded but not compared field by field above,
  // such as the self-driven mark.
  EXPECT_EQ(back.encode(), c.encode());
}

TEST(ChampionshipTest, DamagedProgressIsRefusedWholeAtEveryCut) {
  Championship c = fourDrivers();
  ASSERT_TRUE(c.addRace({2, 1, 4, 3}));
  const std::vector<unsigned char> good = c.encode();
  for (size_t n = 0; n < good.size(); n++) {
    // Starts with no race run while the bytes hold one, so a decode that stored part of its input
    // before failing would show in racesRun.
    Championship kept = fourDrivers();
    std::string why;
    EXPECT_FALSE(kept.decode(std::vector<unsigned char>(good.begin(), good.begin() + long(n)), &why)) << n;
    EXPECT_EQ(kept.racesRun, 0) << "a refused file changes nothing";
  }
  std::vector<unsigned char> longer = good;
  // The sound bytes are all still there, so this shows that decode checks for the end of its input
  // and does not just stop reading after the last field.
  longer.push_back(0);
  std::string why;
  EXPECT_FALSE(c.decode(longer, &why));
  EXPECT_EQ(why, "bytes left over");
}

TEST(ChampionshipTest, ImpossibleProgressIsRefused) {
  // Word offsets: 0 version, 1 seed, 2 difficulty, 3 computer cars, 4 races
  // run, 5 tracks; the car's name "Comet" at byte 24.
  const struct {
    const char* what;
    size_t offset;
    unsigned char value;
  } cases[] = {
      {"version", 0, 3},
      {"difficulty", 8, 3},
      {"computer cars past the field's limit", 12, 16},
      {"races run past the tracks", 16, 4},
      {"no tracks", 20, 0},
      {"a name with a slash", 25, '/'},
      {"a name with a control character", 26, 1},
      {"a hidden name", 25, '.'},
  };
  Championship c = fourDrivers();
  ASSERT_TRUE(c.addRace({2, 1, 4, 3}));
  const std::vector<unsigned char> good = c.encode();
  for (const auto& k : cases) {
    std::vector<unsigned char> bad = good;
    // The numbers are stored low byte first, so one changed byte is enough to set a small one:
    // byte 16 is the low byte of word 4, and 4 there claims four races run on three tracks.
    bad[k.offset] = k.value;
    Championship back;
    std::string why;
    EXPECT_FALSE(back.decode(bad, &why)) << k.what;
  }
  // Points no race can give, a place outside the field, and a place before
  // any race.
  Championship p = c;
  // One race has been run and a win gives 10, so 11 is out of reach.
  p.drivers[0].points = 11;
  EXPECT_FALSE(Championship().decode(p.encode(), nullptr));
  // Back to the sound championship, so that the next refusal is not owed to the points spoiled
  // above.
  p = c;
  p.drivers[2].lastPlace = 5;
  EXPECT_FALSE(Championship().decode(p.encode(), nullptr));
  p = fourDrivers();
  p.drivers[1].lastPlace = 1;
  EXPECT_FALSE(Championship().decode(p.encode(), nullptr));
  // The self-driven mark, the last word, is 0 or 1.
  std::vector<unsigned char> mark = good;
  // The low byte of the last word, four bytes from the end.
  mark[mark.size() - 4] = 2;
  EXPECT_FALSE(Championship().decode(mark, nullptr));
}

// A championship the computer drove part of says so after a save, and one
// saved before the mark existed (version 1, no mark) reads as the player's.
TEST(ChampionshipTest, TheSelfDrivenMarkIsKept) {
  Championship c = fourDrivers();
  ASSERT_TRUE(c.addRace({2, 1, 4, 3}));
  // The order matters: the loop leaves the mark set in c, and both the old-format check and the
  // check of begin() below rely on that.
  for (bool self : {false, true}) {
    c.selfDriven = self;
    Championship back;
    ASSERT_TRUE(back.decode(c.encode(), nullptr));
    EXPECT_EQ(back.selfDriven, self);
  }
  std::vector<unsigned char> old = c.encode();
  // Dropping the mark and setting version 1 belong together: the same cut under the current
  // version is refused as truncated. The mark dropped here was set, so false afterwards is the
  // default for old files.
  old.resize(old.size() - 4);
  old[0] = 1;
  Championship back;
  std::string why;
  ASSERT_TRUE(back.decode(old, &why)) << why;
  EXPECT_FALSE(back.selfDriven);
  EXPECT_EQ(back.racesRun, 1);
  c.begin(5, 0, 3, "Comet", {"A"});
  EXPECT_FALSE(c.selfDriven) << "a new championship is the player's";
}

TEST(ChampionshipTest, ProgressFileLoadsOnlyWhenSound) {
  TempDirectory dir;
  Championship c = fourDrivers();
  ASSERT_TRUE(c.addRace({2, 1, 4, 3}));
  const std::string path = dir.file("championship.tag");
  Championship back;
  EXPECT_FALSE(back.load(path.c_str())) << "missing";
  ASSERT_TRUE(writeTag(path, c.encode()));
  ASSERT_TRUE(back.load(path.c_str()));
  EXPECT_EQ(back.encode(), c.encode());

  // Truncated at every length, garbage, and a second tag: all refused.
  std::ifstream in(path, std::ios::binary);
  // The whole file is in memory before the loop below starts to overwrite it. The extra
  // parentheses round the first iterator keep the line from being parsed as a function
  // declaration.
  const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Unlike the cuts made to encode()'s bytes earlier, these also fall inside the tag file's own
  // framing around them.
  for (size_t n = 0; n < whole.size(); n++) {
    writeText(path, whole.substr(0, n));
    Championship t;
    EXPECT_FALSE(t.load(path.c_str())) << "cut at " << n;
  }
  writeText(path, "TAG1 this is no championship at all");
  EXPECT_FALSE(Championship().load(path.c_str()));
  writeText(path, std::string(200, '\xff'));
  EXPECT_FALSE(Championship().load(path.c_str()));
  {
    WriteTagFile file(path.c_str());
    const std::vector<unsigned char> bytes = c.encode();
    ASSERT_TRUE(file.writeTag(0, bytes.data(), unsigned(bytes.size()), 0));
    ASSERT_TRUE(file.writeTag(1, bytes.data(), 4, 0));
  }
  EXPECT_FALSE(Championship().load(path.c_str()));
}

TEST(ChampionshipTest, TrackListFile) {
  const std::vector<std::string> available = {"Alpha", "Beta", "Gamma"};
  // Names must match exactly, upper and lower case included, once the spaces, tabs and carriage
  // return around them are gone. A line that matches nothing is dropped without spoiling the rest:
  // "beta" goes, Alpha and Gamma stay.
  const struct {
    const char* what;
    const char* text;
    std::vector<std::string> tracks;
  } cases[] = {
      {"in the file's order", "Gamma\nAlpha\n", {"Gamma", "Alpha"}},
      {"no final newline", "Beta", {"Beta"}},
      {"blank lines, comments and spaces", "\n# the short one\n  Beta  \n\n\tGamma\r\n", {"Beta", "Gamma"}},
      {"unknown names skipped", "Alpha\nDelta\nbeta\nGamma\n", {"Alpha", "Gamma"}},
      {"a path is no name", "../Alpha\nAlpha/\n", {}},
      {"a track twice races twice", "Alpha\nAlpha\n", {"Alpha", "Alpha"}},
      {"empty", "", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(Championship::parseTrackList(c.text, available), c.tracks) << c.what;
  std::string many;
  // A list that is too long is cut at MaxTracks, not refused as a whole.
  for (int i = 0; i < 100; i++) many += "Alpha\n";
  EXPECT_EQ(Championship::parseTrackList(many, available).size(), size_t(Championship::MaxTracks));
}

TEST(ChampionshipTest, TrackListFromTheTracksFolder) {
  TempDirectory dir;
  // Empty folders are enough to count as tracks here. They are made out of name order, so the
  // sorted result cannot simply be the order of creation.
  for (const char* t : {"Beta", "Alpha", "Gamma"}) mkdir(dir.file(t).c_str(), 0755);
  EXPECT_EQ(Championship::trackList(dir.path().c_str()), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}))
      << "without a list: every track in name order";
  writeText(dir.file("championship.txt"), "Gamma\nBeta\n");
  EXPECT_EQ(Championship::trackList(dir.path().c_str()), (std::vector<std::string>{"Gamma", "Beta"}));
  writeText(dir.file("championship.txt"), "Nowhere\n");
  // This also shows that the list file, which lies in the same folder, is not itself taken for a
  // track.
  EXPECT_EQ(Championship::trackList(dir.path().c_str()), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}))
      << "a list naming no track falls back to every track";
  EXPECT_TRUE(Championship::trackList((dir.path() + "/missing").c_str()).empty());
}

TEST(ChampionshipTest, BestResultPerDifficulty) {
  Championship::BestResults best;
  EXPECT_TRUE(best.offer(1, 3, 20));
  // offer takes difficulty, place and points, and returns whether the result was kept. The place
  // is compared first and the points only between equal places; an identical result is not an
  // improvement.
  EXPECT_FALSE(best.offer(1, 4, 40)) << "a worse place, whatever the points";
  EXPECT_FALSE(best.offer(1, 3, 20));
  EXPECT_TRUE(best.offer(1, 3, 22)) << "the same place with more points";
  // A first place with 12 points replaces a third with 22.
  EXPECT_TRUE(best.offer(1, 1, 12));
  EXPECT_TRUE(best.offer(0, 5, 3)) << "each difficulty keeps its own";
  // Difficulties run from 0 to 2, so 3 and -1 have no entry and are refused even with a win.
  EXPECT_FALSE(best.offer(3, 1, 10));
  EXPECT_FALSE(best.offer(-1, 1, 10));
  EXPECT_EQ(best.byDifficulty[1].place, 1);
  EXPECT_EQ(best.byDifficulty[1].points, 12);
  // Nothing was offered for difficulty 2; place 0 stands for no result yet.
  EXPECT_EQ(best.byDifficulty[2].place, 0);

  Championship::BestResults back;
  ASSERT_TRUE(back.decode(best.encode()));
  EXPECT_EQ(back.encode(), best.encode());
  std::vector<unsigned char> bytes = best.encode();
  for (size_t n = 0; n < bytes.size(); n++) {
    EXPECT_FALSE(Championship::BestResults().decode(std::vector<unsigned char>(bytes.begin(), bytes.begin() + long(n))));
  }
  // Difficulty 0 held place 5 with 3 points. Clearing the place leaves the 3 points behind, which
  // no real result can do.
  bytes[0] = 0;  // no place but points
  EXPECT_FALSE(Championship::BestResults().decode(bytes));

  TempDirectory dir;
  const std::string path = dir.file("championship-best.tag");
  writeText(path, "garbage");
  // Starts with results in it, so the check below shows that a failed load clears them. A refused
  // Championship::decode does the opposite and leaves its object as it was.
  Championship::BestResults damaged = best;
  EXPECT_FALSE(damaged.load(path.c_str()));
  EXPECT_EQ(damaged.byDifficulty[1].place, 0) << "damaged: nothing kept";
}
