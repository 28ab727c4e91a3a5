/*
 * Checks the subdirectory listing against real directories on disk. The fixture makes a fresh root
 * before each test and removes it with its contents afterwards. Tests add entries by name under
 * that root and compare the whole returned list, order included.
 */
#include "DirectoryList.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

class DirectoryListTest : public ::testing::Test {
protected:
  std::string root;
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array.
    char pattern[] = "/tmp/skimmer-dirlist-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
  }
  void TearDown() override {
    std::string cmd = "rm -rf '" + root + "'";
    ASSERT_EQ(system(cmd.c_str()), 0);
  }
  void makeDir(const std::string& name) { ASSERT_EQ(mkdir((root + "/" + name).c_str(), 0755), 0); }
  void makeFile(const std::string& name) {
    FILE* f = fopen((root + "/" + name).c_str(), "w");
    ASSERT_NE(f, nullptr);
    fclose(f);
  }
};

TEST_F(DirectoryListTest, SortedSubdirectoriesOnly) {
  makeDir("zeta");
  makeDir("alpha");
  makeDir("Beta");
  makeDir(".hidden");
  makeFile("notes.txt");
  makeDir("mid");
  // Names sort by byte value, so the capital B comes before the small a.
  std::vector<std::string> expected = {"Beta", "alpha", "mid", "zeta"};
  EXPECT_EQ(DirectoryList::subdirectories(root.c_str()), expected);
}

TEST_F(DirectoryListTest, NamesThatPathsCannotHoldAreSkipped) {
  // 63 characters is the longest name still listed; 64 is already left out.
  std::string longest(63, 'a');
  std::string tooLong(64, 'b');
  std::string farTooLong(200, 'c');
  makeDir(longest);
  makeDir(tooLong);
  makeDir(farTooLong);
  std::vector<std::string> expected = {longest};
  EXPECT_EQ(DirectoryList::subdirectories(root.c_str()), expected);
}

TEST_F(DirectoryListTest, MissingOrEmptyPathGivesNothing) {
  EXPECT_TRUE(DirectoryList::subdirectories((root + "/absent").c_str()).empty());
  // Nothing has been made under the root here, so this is an existing but empty directory.
  EXPECT_TRUE(DirectoryList::subdirectories(root.c_str()).empty());
  EXPECT_TRUE(DirectoryList::subdirectories("").empty());
  EXPECT_TRUE(DirectoryList::subdirectories(nullptr).empty());
}

}  // namespace
