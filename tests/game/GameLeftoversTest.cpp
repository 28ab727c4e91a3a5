// Saves cut short by kill -9 leave temporaries beside the player's files; the
// game clears them away as it reads those files, and leaves alone what a
// running copy of the game may still be writing and what is not its own.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "GameFixture.h"
#include "GameProcess.h"

TEST(GameLeftovers, StaleTemporariesGoWhenTheirFilesAreRead) {
  GameFixture g;
  const std::string gone = std::to_string(endedProcessId());
  const std::string alive = std::to_string(long(getppid()));
  const std::vector<unsigned char> half = {'T', 'A', 'G', '1', 8, 0};
  const struct Case {
    std::string name;
    bool removed;
  } cases[] = {
      {"settings.tag.tmp." + gone + ".0", true},
      {"controls.tag.tmp." + gone + ".2", true},
      {std::string(GameTestData::OvalRecords) + ".tmp." + gone + ".1", true},
      {"settings.tag.tmp." + alive + ".0", false},
      {"cars/arrow/mesh.mesh.tmp." + gone + ".0", false},
      {"music.tmp." + gone + ".0", false},
  };
  for (const Case& k : cases) g.data.write(k.name, half);

  g.start();
  g.startRace();  // the track's records are read on the way
  for (const Case& k : cases) EXPECT_EQ(g.data.exists(k.name), !k.removed) << k.name;
}
