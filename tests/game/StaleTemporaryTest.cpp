// A save cut short by kill -9 leaves its temporary beside the file; the game
// removes such leftovers of its own, and nothing else, before it reads the
// file again.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "GameProcess.h"
#include "TagFile.h"
#include "TempDirectory.h"

namespace {

bool exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

void touch(const std::string& path) {
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fputs("TAG1", f);
  fclose(f);
}

}  // namespace

TEST(StaleTemporaryTest, RemovesOnlyTheTemporariesOfEndedWriters) {
  TempDirectory dir;
  ASSERT_TRUE(dir.isReady());
  const std::string target = dir.file("settings.tag");
  const std::string gone = std::to_string(endedProcessId());
  const std::string alive = std::to_string(long(getppid()));
  const std::string self = std::to_string(long(getpid()));
  const struct Case {
    std::string name;
    bool removed;
  } cases[] = {
      {"settings.tag.tmp." + gone + ".0", true},
      {"settings.tag.tmp." + gone + ".4294967295", true},
      // This process has no save of the file under way while it reads it.
      {"settings.tag.tmp." + self + ".7", true},
      // Another copy of the game may be saving right now.
      {"settings.tag.tmp." + alive + ".3", false},
      {"settings.tag", false},
      {"settings.tag.tmp." + gone, false},
      {"settings.tag.tmp." + gone + ".", false},
      {"settings.tag.tmp." + gone + ".1x", false},
      {"settings.tag.tmp.x" + gone + ".1", false},
      {"settings.tag.tmp..1", false},
      {"settings.tag.tmp.0.1", false},
      {"settings.tag.tmp.99999999999.1", false},
      {"settings.tag.tmp." + gone + ".1.bak", false},
      {"settings.tag.bak", false},
      {"controls.tag.tmp." + gone + ".0", false},
      {"xsettings.tag.tmp." + gone + ".0", false},
  };
  for (const Case& k : cases) touch(dir.file(k.name));
  // Only files the writer itself makes: never a directory, never a link.
  const std::string subdirectory = dir.file("settings.tag.tmp." + gone + ".8");
  const std::string link = dir.file("settings.tag.tmp." + gone + ".9");
  ASSERT_EQ(mkdir(subdirectory.c_str(), 0700), 0);
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);

  EXPECT_EQ(WriteTagFile::removeStaleTemporaries(target.c_str()), 3);
  for (const Case& k : cases) EXPECT_EQ(exists(dir.file(k.name)), !k.removed) << k.name;
  EXPECT_TRUE(exists(subdirectory));
  EXPECT_TRUE(exists(link));
  rmdir(subdirectory.c_str());

  EXPECT_EQ(WriteTagFile::removeStaleTemporaries(target.c_str()), 0);
  EXPECT_EQ(WriteTagFile::removeStaleTemporaries(dir.file("nosuchdir/settings.tag").c_str()), 0);
  EXPECT_EQ(WriteTagFile::removeStaleTemporaries(""), 0);
  EXPECT_EQ(WriteTagFile::removeStaleTemporaries(nullptr), 0);
}

// A writer's own temporary has the form the clean-up looks for: one killed
// between its start and its commit is found.
TEST(StaleTemporaryTest, FindsWhatAKilledWriterLeft) {
  TempDirectory dir;
  ASSERT_TRUE(dir.isReady());
  const std::string target = dir.file("times.tag");
  const pid_t child = fork();
  if (child == 0) {
    WriteTagFile file(target.c_str());
    const unsigned char data[4] = {1, 2, 3, 4};
    file.writeTag(0, data, sizeof data, 0);
    fflush(file.file);
    _exit(0);  // no destructor: as if killed before the commit
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_FALSE(exists(target));
  EXPECT_EQ(WriteTagFile::removeStaleTemporaries(target.c_str()), 1);
  EXPECT_EQ(WriteTagFile::removeStaleTemporaries(target.c_str()), 0);
}
