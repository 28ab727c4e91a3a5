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

TEST_F(TrackBuildTest, AFailedBuildWritesNothing) {
  const std::string folder = dir.file("out/Loop");
  const TrackBuild::Result result =
      TrackBuild::buildText("Loop.track", std::string(Loop) + "bridge 1 2\n", data(), folder);
  EXPECT_EQ(result.problems, std::vector<std::string>{"Loop.track:12: unknown statement \"bridge\""});
  EXPECT_FALSE(std::filesystem::exists(folder));
}

}  // namespace
