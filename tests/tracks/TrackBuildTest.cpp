// The track build as the game and the track tool call it: a source held in
// memory made into a track folder, or checked alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TempDirectory.h"
#include "TrackBuild.h"
#include "TrackSources.h"

namespace {

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A data directory holding the one packed song the small sources name.
class TrackBuildTest : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isReady());
    std::filesystem::create_directories(data() + "/music");
    std::ofstream(data() + "/music/song.mod.tag", std::ios::binary) << "packed song bytes";
  }
  std::string data() const { return dir.file("data"); }

  TempDirectory dir;
};

TEST_F(TrackBuildTest, BuildsTheFolderTheGameRaces) {
  const std::string folder = dir.file("out/Loop");
  const TrackBuild::Result result = TrackBuild::buildText("Loop.track", Loop, data(), folder);
  ASSERT_TRUE(result.ok()) << result.problems[0];
  for (const char* file : {"track.trk", "ground.png", "sky.png", "tile1.png", "tile64.png"})
    EXPECT_GT(std::filesystem::file_size(folder + "/" + file), 0u) << file;
  EXPECT_EQ(readAll(folder + "/music.mod.tag"), "packed song bytes");
}

TEST_F(TrackBuildTest, CheckGivesTheLapAndItsTurbo) {
  const TrackBuild::Result plain = TrackBuild::checkText("Loop.track", Loop, data());
  ASSERT_TRUE(plain.ok()) << plain.problems[0];
  EXPECT_GT(plain.lapLength, 300);
  EXPECT_LT(plain.lapLength, 500);
  EXPECT_EQ(plain.turboCells, 0);
  const TrackBuild::Result turbo = TrackBuild::checkText("Loop.track", std::string(Loop) + "turbo 10 12\n", data());
  ASSERT_TRUE(turbo.ok()) << turbo.problems[0];
  EXPECT_EQ(turbo.lapLength, plain.lapLength);
  EXPECT_GT(turbo.turboCells, 4);
  EXPECT_LT(turbo.turboCells, 12);
}

// Each problem comes with the cell it lies at, for an editor to mark; one
// about the source as a whole (its name) with none.
TEST_F(TrackBuildTest, ProblemsNameTheirCells) {
  const TrackBuild::Result result = TrackBuild::checkText(
      std::string(70, 'e') + ".track",
      "music song\nwidth 10\npoint 60 100\npoint 128 128\npoint 196 156\npoint 220 128\npoint 196 100\n"
      "point 128 128\npoint 60 156\npoint 36 128\n",
      data());
  ASSERT_EQ(result.cells.size(), result.problems.size());
  ASSERT_GE(result.problems.size(), 2u);
  EXPECT_FALSE(result.cells[0].known()) << result.problems[0];
  EXPECT_NE(result.problems[1].find("crosses itself at cell 128,127"), std::string::npos) << result.problems[1];
  EXPECT_EQ(result.cells[1].x, 128);
  EXPECT_EQ(result.cells[1].y, 127);
  for (size_t i = 2; i < result.problems.size(); i++)
    EXPECT_TRUE(result.cells[i].known()) << result.problems[i];

  const TrackBuild::Result unparsed = TrackBuild::checkText("Loop.track", "bridge\n", data());
  EXPECT_EQ(unparsed.cells.size(), 1u);
}

// A build replaces what an earlier one made (a tile no longer used goes),
// keeps what it does not make (the player's records), and leaves nothing
// beside the folder; a failed one removes the old track, so that the game
// does not race a version of the source that no longer builds.
TEST_F(TrackBuildTest, ABuildReplacesTheOldOneAndAFailedOneRemovesIt) {
  const std::string folder = dir.file("out/Loop");
  ASSERT_TRUE(TrackBuild::buildText("Loop.track", std::string(Loop) + "turbo 10 12\n", data(), folder).ok());
  ASSERT_TRUE(std::filesystem::exists(folder + "/tile8.png"));
  std::ofstream(folder + "/times.tag") << "records";
  std::ofstream(folder + "/ghost-Hornet.tag") << "ghost";

  const TrackBuild::Result plain = TrackBuild::buildText("Loop.track", Loop, data(), folder);
  ASSERT_TRUE(plain.ok()) << plain.problems[0];
  EXPECT_FALSE(std::filesystem::exists(folder + "/tile8.png")) << "the old turbo tile is stale";
  EXPECT_TRUE(std::filesystem::exists(folder + "/track.trk"));
  EXPECT_EQ(readAll(folder + "/times.tag"), "records");
  std::vector<std::string> beside;
  for (const auto& entry : std::filesystem::directory_iterator(dir.file("out")))
    beside.push_back(entry.path().filename().string());
  EXPECT_EQ(beside, std::vector<std::string>{"Loop"});

  const TrackBuild::Result failed =
      TrackBuild::buildText("Loop.track", std::string(Loop) + "bridge 1 2\n", data(), folder);
  EXPECT_EQ(failed.problems, std::vector<std::string>{"Loop.track:12: unknown statement \"bridge\""});
  for (const char* file : {"track.trk", "ground.png", "sky.png", "tile1.png", "music.mod.tag"})
    EXPECT_FALSE(std::filesystem::exists(folder + "/" + file)) << file;
  EXPECT_EQ(readAll(folder + "/times.tag"), "records");
  EXPECT_EQ(readAll(folder + "/ghost-Hornet.tag"), "ghost");

  // With nothing of the player's in it, the folder goes too.
  const std::string other = dir.file("out/Other");
  ASSERT_TRUE(TrackBuild::buildText("Other.track", Loop, data(), other).ok());
  EXPECT_FALSE(TrackBuild::buildText("Other.track", "theme moon\n", data(), other).ok());
  EXPECT_FALSE(std::filesystem::exists(other));
}

// What a source is refused for beyond its own lines: its name and its song.
struct BuildCase {
  const char* name;
  std::string fileName;
  std::string text;
  std::string problem;  // the first, in full; DATA stands for the data directory
};

class TrackBuildProblems : public TrackBuildTest, public testing::WithParamInterface<BuildCase> {};

TEST_P(TrackBuildProblems, AreSentencesNamingTheFile) {
  std::ofstream(data() + "/music/desert.mod.tag") << "another song";
  const BuildCase& c = GetParam();
  const TrackBuild::Result result = TrackBuild::checkText(c.fileName, c.text, data());
  ASSERT_FALSE(result.ok());
  std::string expected = c.problem;
  for (size_t at; (at = expected.find("DATA")) != std::string::npos;) expected.replace(at, 4, data());
  EXPECT_EQ(result.problems[0], expected);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, TrackBuildProblems,
    testing::Values(
        BuildCase{"UnknownSong", "Loop.track", std::string(Loop).replace(13, 11, "music absent\n"),
                  "Loop.track:2: no song \"absent\" (DATA/music/absent.mod.tag); the songs are desert, song"},
        BuildCase{"NameNotAscii", "tracks/Caf\xc3\xa9.track", Loop,
                  "tracks/Caf\xc3\xa9.track: the track name \"Caf\\xc3\\xa9\" may hold only printable ASCII (letters, "
                  "digits, spaces and punctuation)"},
        BuildCase{"NameWithAControlCharacter", "Lo\top.track", Loop,
                  "Lo\top.track: the track name \"Lo\\x09op\" may hold only printable ASCII (letters, digits, spaces "
                  "and punctuation)"},
        BuildCase{"NameTooLong", std::string(64, 'a') + ".track", Loop,
                  std::string(64, 'a') + ".track: the track name \"" + std::string(64, 'a') +
                      "\" must have 1 to 63 characters"},
        BuildCase{"SourceTooLarge", "Loop.track", std::string(Loop) + std::string(65536, ';'),
                  "Loop.track: a track source has at most 65536 bytes"}),
    [](const testing::TestParamInfo<BuildCase>& info) { return info.param.name; });

}  // namespace
