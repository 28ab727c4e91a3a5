// The test-support temporaries: every file gets a directory no other test or
// process shares, keeps the name the test chose, and leaves nothing behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TempDirectory.h"
#include "TempFile.h"

namespace fs = std::filesystem;

namespace {

std::vector<unsigned char> readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(TempFileTest, SameNameNeverSharesAFile) {
  // Two runs of one test (or two tests choosing one name) used to meet in
  // /tmp/hull.mesh; now each file has a directory of its own.
  TempFile a("hull.mesh"), b("hull.mesh");
  EXPECT_NE(a.path(), b.path());
  EXPECT_EQ(fs::path(a.path()).filename(), "hull.mesh");
  EXPECT_EQ(fs::path(b.path()).filename(), "hull.mesh");
  ASSERT_TRUE(a.write({1, 2, 3}));
  ASSERT_TRUE(b.write({4}));
  EXPECT_EQ(readAll(a.path()), (std::vector<unsigned char>{1, 2, 3}));
  EXPECT_EQ(readAll(b.path()), (std::vector<unsigned char>{4}));
}

TEST(TempFileTest, DirectoryNamesTheRunningTest) {
  TempDirectory dir;
  ASSERT_TRUE(dir.isReady());
  const std::string name = fs::path(dir.path()).filename();
  EXPECT_EQ(name.rfind("skimmer-TempFileTest.DirectoryNamesTheRunningTest-", 0), 0u) << name;
  EXPECT_TRUE(fs::is_directory(dir.path()));
  EXPECT_EQ(dir.file("x.tag"), dir.path() + "/x.tag");
  EXPECT_FALSE(fs::exists(dir.file("x.tag"))) << "naming a file creates nothing";

  TempDirectory labelled("bench/run");
  const std::string other = fs::path(labelled.path()).filename();
  EXPECT_EQ(other.rfind("skimmer-bench_run-", 0), 0u) << other;
}

TEST(TempFileTest, WriteReplacesTheContent) {
  TempFile f("song.mod");
  EXPECT_FALSE(fs::exists(f.path()));
  ASSERT_TRUE(f.write({9, 9, 9, 9}));
  ASSERT_TRUE(f.write({}));
  EXPECT_TRUE(fs::exists(f.path()));
  EXPECT_EQ(fs::file_size(f.path()), 0u);
}

TEST(TempFileTest, NothingIsLeftBehind) {
  std::string dirPath, filePath;
  {
    TempDirectory dir;
    dirPath = dir.path();
    fs::create_directories(dir.file("a/b"));
    std::ofstream(dir.file("a/b/c.bin")) << "data";
    std::ofstream(dir.file("top.txt")) << "data";
  }
  EXPECT_FALSE(fs::exists(dirPath));
  {
    TempFile f("written.tag");
    filePath = f.path();
    ASSERT_TRUE(f.write({1}));
  }
  EXPECT_FALSE(fs::exists(filePath));
  EXPECT_FALSE(fs::exists(fs::path(filePath).parent_path()));
  {
    TempFile unwritten("never.tag");
    filePath = unwritten.path();
  }
  EXPECT_FALSE(fs::exists(fs::path(filePath).parent_path()));
}

TEST(TempFileTest, UnwritableBaseIsReportedNotHidden) {
  // gtest takes its base from TEST_TMPDIR; a base that does not exist leaves
  // the directory unmade, the paths empty and every write false.
  const char* saved = getenv("TEST_TMPDIR");
  const std::string savedValue = saved ? saved : "";
  setenv("TEST_TMPDIR", "/nonexistent/skimmer-base", 1);
  {
    TempDirectory dir;
    TempFile f("x.bin");
    EXPECT_FALSE(dir.isReady());
    EXPECT_EQ(dir.path(), "");
    EXPECT_EQ(dir.file("x.bin"), "");
    EXPECT_EQ(f.path(), "");
    EXPECT_FALSE(f.write({1}));
  }
  if (saved) setenv("TEST_TMPDIR", savedValue.c_str(), 1);
  else unsetenv("TEST_TMPDIR");
}

// Copying built content leaves the players' files other tests write among it.
TEST(TempFileTest, ContentCopyLeavesPlayersFiles) {
  TempDirectory from("content-from"), to("content-to");
  namespace fs = std::filesystem;
  const char* content[] = {"fonts/default.png", "tracks/oval/track.trk", "tracks/oval/source.track", "music/menu.mod.tag"};
  const char* players[] = {"settings.tag",        "replay-001.tag",   "tracks/oval/ghost-arrow.tag", "challenge-oval-arrow.tag",
                           "records/oval-1.tag",  "cache/tracks/x/t", "tracks/.oval.build/track.trk", "controls.tag.tmp.12.0"};
  for (const char* name : content) {
    fs::create_directories(fs::path(from.file(name)).parent_path());
    std::ofstream(from.file(name)) << "content";
  }
  for (const char* name : players) {
    fs::create_directories(fs::path(from.file(name)).parent_path());
    std::ofstream(from.file(name)) << "a player's";
  }
  ASSERT_TRUE(to.copyContent(from.path()));
  for (const char* name : content) EXPECT_TRUE(fs::exists(to.file(name))) << name;
  for (const char* name : players) EXPECT_FALSE(fs::exists(to.file(name))) << name;
  EXPECT_FALSE(to.copyContent(from.file("absent")));
}
