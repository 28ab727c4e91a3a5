// The challenge file: a lap written and read back is the same lap with its
// track's identity and source; a file damaged anywhere, cut short, too big,
// of a self-driven lap or whose header disagrees with its ghost is refused.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "Car.h"
#include "Challenge.h"
#include "DataFile.h"
#include "GhostLap.h"
#include "TagFile.h"
#include "TempDirectory.h"

namespace {

// The two checks differ on purpose: a make, write or read that mixed up the ghost's check with the
// track's would fail the comparisons in the round trip below.
constexpr uint32_t Check = 0x2468ace0;
constexpr uint32_t TrackCheck = 0x13579bdf;

// Builds one lap whose parts agree with each other, because a challenge is refused when its lap
// time or step count departs from its ghost's. A test that changes one of these values must expect
// that refusal.
GhostLap sampleLap(bool selfDriven = false) {
  GhostLap lap;
  Car::State& s = lap.start;
  s.origin = Vector(-0x40000, 0, 0x123456);
  s.angle = 300000;
  s.speed = 5000;
  s.thrustPos = 8;
  s.lapCount = 2;
  s.energy = Car::fullEnergy;
  s.raceTime = -1;
  s.finishingRank = 1;
  s.lapsToFinish = 5;
  s.driver.reaction = 1;
  s.aiWait = 1;
  lap.steps = 2900;
  // Entry 0 holds the time of the whole lap, while entries 1 to 3 rise within it: 5000, 11000 and
  // 17000, all below 22657.
  lap.lapTime = lap.gateTime[0] = 22657;
  lap.gateTime[1] = 5000;
  lap.gateTime[2] = 11000;
  lap.gateTime[3] = 17000;
  lap.inputs.record(0, Car::InputThrust);
  lap.inputs.record(40, Car::InputThrust | Car::InputLeft);
  // One self-driving record among the player's is enough to make the lap unfit for a challenge. It
  // goes in here to keep the steps rising: 0, 40, 300, 2899.
  if (selfDriven) lap.inputs.record(300, Car::InputSelfDriving | Car::InputThrust);
  // Steps count from 0, so 2899 is the last of the lap's 2900.
  lap.inputs.record(2899, Car::InputBrake);
  return lap;
}

std::vector<unsigned char> fileBytes(const std::string& path) {
  std::vector<unsigned char> bytes;
  // The limit passed to the read is 1 << 24, or 16777216 bytes.
  DataFile::read(path.c_str(), 1u << 24, bytes);
  return bytes;
}

// The names and the check written here are fixed, so a challenge made from these bytes under
// another track's name has to fail.
std::vector<unsigned char> ghostBytes(const TempDirectory& dir, const GhostLap& lap) {
  const std::string path = dir.file("ghost.tag");
  {
    // The writer lives in its own block, so it is gone before the file is read back.
    WriteTagFile file(path.c_str());
    EXPECT_TRUE(lap.write(file, "Dune", "Swift", Check) && file.commit());
  }
  return fileBytes(path);
}

// Writes the challenge just as it stands, contradictions included. The tests of bad content need
// this to get a well-formed file around wrong values.
std::vector<unsigned char> challengeBytes(const TempDirectory& dir, const Challenge& c) {
  const std::string path = dir.file("challenge.tag");
  {
    WriteTagFile file(path.c_str());
    EXPECT_TRUE(c.write(file) && file.commit());
  }
  return fileBytes(path);
}

Challenge sample(const TempDirectory& dir, const std::vector<unsigned char>& source = {}) {
  Challenge c;
  const char* why = "";
  EXPECT_TRUE(c.make(ghostBytes(dir, sampleLap()), "Dune", "Swift", Check, TrackCheck, source, why)) << why;
  return c;
}

TEST(ChallengeTest, ALapWrittenIsReadBackWithItsTrackAndSource) {
  TempDirectory dir;
  const std::string text = "name Dune\nmusic desert\n";
  for (const std::vector<unsigned char>& source :
       {std::vector<unsigned char>{}, std::vector<unsigned char>(text.begin(), text.end())}) {
    SCOPED_TRACE(source.size());
    const Challenge sent = sample(dir, source);
    const std::vector<unsigned char> bytes = challengeBytes(dir, sent);
    Challenge back;
    const char* why = "";
    ASSERT_TRUE(back.readBytes(bytes, why)) << why;
    EXPECT_EQ(back.track, "Dune");
    EXPECT_EQ(back.car, "Swift");
    EXPECT_EQ(back.trackCheck, TrackCheck);
    EXPECT_EQ(back.ghostCheck, Check);
    EXPECT_EQ(back.source, source);
    EXPECT_EQ(back.ghostFile, sent.ghostFile);
    EXPECT_EQ(back.lap.lapTime, 22657);
    EXPECT_EQ(back.lap.steps, 2900u);
    EXPECT_TRUE(back.lap.start == sent.lap.start);
    // Both checks must agree. Flipping the lowest bit of one at a time shows that the reason given
    // names the side that differs.
    EXPECT_TRUE(back.matches(TrackCheck, Check, why));
    EXPECT_FALSE(back.matches(TrackCheck ^ 1, Check, why));
    EXPECT_STREQ(why, "made on another version of the track");
    EXPECT_FALSE(back.matches(TrackCheck, Check ^ 1, why));
    EXPECT_STREQ(why, "made with another version of the car");
  }
  EXPECT_EQ(Challenge::fileName("Dune", "Swift"), "challenge-Dune-Swift.tag");
}

// Every byte changed and every length cut short is refused whole.
TEST(ChallengeTest, DamageAnywhereAndEveryCutAreRefused) {
  TempDirectory dir;
  const std::vector<unsigned char> good = challengeBytes(dir, sample(dir));
  Challenge c;
  const char* why = "";
  for (size_t i = 0; i < good.size(); i++) {
    std::vector<unsigned char> bad = good;
    // Flipping a bit, unlike storing a fixed value, is sure to change the byte whatever it held.
    bad[i] ^= 0x04;
    EXPECT_FALSE(c.readBytes(bad, why)) << "byte " << i;
    EXPECT_FALSE(c.valid());
  }
  // Runs from the empty file up to one byte short; the full length is left out because it is a
  // good challenge.
  for (size_t n = 0; n < good.size(); n++) {
    EXPECT_FALSE(c.readBytes(std::vector<unsigned char>(good.begin(), good.begin() + long(n)), why)) << n;
  }
  // One byte over the limit is the smallest size that must be refused.
  std::vector<unsigned char> huge(Challenge::MaxFileBytes + 1, 0);
  EXPECT_FALSE(c.readBytes(huge, why));
  EXPECT_STREQ(why, "too big");
  // And from a file, before a byte is read.
  {
    // The block closes the stream, so all its bytes are on disk before the read.
    std::ofstream out(dir.file("huge.tag"), std::ios::binary);
    out.write(reinterpret_cast<const char*>(huge.data()), std::streamsize(huge.size()));
  }
  std::string reason;
  EXPECT_FALSE(c.read(dir.file("huge.tag").c_str(), reason));
  EXPECT_EQ(reason, "larger than a challenge can be");
  EXPECT_FALSE(c.read(dir.file("none.tag").c_str(), reason));
  EXPECT_EQ(reason, "missing");
  EXPECT_FALSE(c.read(dir.path().c_str(), reason));
  EXPECT_EQ(reason, "not a file");
}

// Files whose every check holds but whose content is not a challenge.
TEST(ChallengeTest, ConsistentFilesOfBadContentAreRefused) {
  TempDirectory dir;
  const char* why = "";
  struct Case {
    const char* name;
    void (*change)(Challenge&);
    const char* reason;
  } cases[] = {
      {"time", [](Challenge& c) { c.lap.lapTime -= 100; }, "its lap time is not its ghost's"},
      {"steps", [](Challenge& c) { c.lap.steps += 1; }, "its lap time is not its ghost's"},
      {"path in the name", [](Challenge& c) { c.track = "../Dune"; }, "damaged"},
      {"another track's ghost", [](Challenge& c) { c.track = "Mesa"; }, "its ghost lap is damaged"},
      {"no ghost", [](Challenge& c) { c.ghostFile.clear(); }, "its ghost lap is damaged"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Made afresh for each case, as the change spoils it.
    Challenge c = sample(dir);
    k.change(c);
    Challenge back;
    EXPECT_FALSE(back.readBytes(challengeBytes(dir, c), why));
    EXPECT_STREQ(why, k.reason);
  }
  // A lap the computer drove in part is no challenge, made or read.
  Challenge c;
  const std::vector<unsigned char> selfDriven = ghostBytes(dir, sampleLap(true));
  EXPECT_FALSE(c.make(selfDriven, "Dune", "Swift", Check, TrackCheck, {}, why));
  EXPECT_STREQ(why, "the computer drove part of the lap");
  Challenge forged = sample(dir);
  // Since make refuses such a lap, a good challenge gets the ghost and the lap swapped in. Both
  // must change together, or the mismatch between them could be the reason for the refusal.
  forged.ghostFile = selfDriven;
  forged.lap = sampleLap(true);
  EXPECT_FALSE(c.readBytes(challengeBytes(dir, forged), why));
  EXPECT_STREQ(why, "the computer drove part of its lap");
  // A ghost of other names, or a source too big, is not made into one.
  EXPECT_FALSE(c.make(ghostBytes(dir, sampleLap()), "Mesa", "Swift", Check, TrackCheck, {}, why));
  // Everything but the source is valid here, so its one byte too many is what the reason must
  // name.
  EXPECT_FALSE(c.make(ghostBytes(dir, sampleLap()), "Dune", "Swift", Check, TrackCheck,
                      std::vector<unsigned char>(Challenge::MaxSourceBytes + 1, 'x'), why));
  EXPECT_STREQ(why, "the track's source is too big");
}

}  // namespace
