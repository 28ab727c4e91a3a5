/*
 * Makes the data and run folders, moves the process into the leaf and later moves it back; the
 * saved path also marks that there is a move to undo.
 */
#include "HostRunDirectory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

void HostRunDirectory::enter() {
  ASSERT_TRUE(directory.isReady());
  ASSERT_EQ(mkdir(directory.file("data").c_str(), 0700), 0);
  ASSERT_EQ(mkdir(directory.file("run").c_str(), 0700), 0);
  ASSERT_EQ(mkdir(directory.file("run/" + leaf).c_str(), 0700), 0);
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(directory.file("run/" + leaf).c_str()), 0);
  // Set only after chdir succeeds, so leave() does nothing after a failed enter().
  before = cwd;
}

void HostRunDirectory::leave() {
  if (before.empty()) return;
  EXPECT_EQ(chdir(before.c_str()), 0);
  before.clear();
}
