// Where the SDL host is run in the host tests: an empty data directory with
// the working directory two levels below it (top/data beside top/run/LEAF),
// the layout in which the host finds its data. enter() makes it and moves in;
// the object moves back to where the test was when it goes.
#pragma once

#include <string>

#include "TempDirectory.h"

class HostRunDirectory {
public:
  explicit HostRunDirectory(const std::string& leaf = "host") : leaf(leaf) {}
  ~HostRunDirectory() { leave(); }

  HostRunDirectory(const HostRunDirectory&) = delete;
  HostRunDirectory& operator=(const HostRunDirectory&) = delete;

  // A failure here is a fatal test failure: call it as
  // ASSERT_NO_FATAL_FAILURE(run.enter()).
  void enter();
  // Back to the working directory of before enter(); nothing when not in.
  void leave();

  const TempDirectory& top() const { return directory; }

private:
  TempDirectory directory;
  std::string leaf;
  std::string before;
};
