// The ghost's file: a lap written and read back is the same lap; a file that
// is damaged, cut short, foreign or too big is refused whole with one line on
// standard error, and a missing one quietly.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <functional>
#include <string>
#include <vector>

#include "ByteOrder.h"
#include "Car.h"
#include "GhostLap.h"
#include "TagFile.h"
#include "TempDirectory.h"

#include <zlib.h>

namespace {

// Handed to both write and read as the value a lap must match. The "another check" case stores
// 0x12345679 instead and is refused for it.
constexpr uint32_t Check = 0x12345678;

// A lap whose fields are filled with values inside the ranges unpackState accepts, since the tests
// read it back. Several are negative, so that a sign lost in packing would show up in the
// comparison.
GhostLap sampleLap() {
  GhostLap lap;
  Car::State& s = lap.start;
  s.origin = Vector(-0x40000, 0, 0x123456);
  s.velocity = Vector(0x1200, 0, -0x300);
  s.acceleration = Vector(12, 0, -3);
  s.angle = 300000;
  s.speed = 5000;
  s.thrust = true;
  s.steering = -1;
  s.steeringWheelPos = -7;
  s.thrustPos = 8;
  s.gateIndex = 0;
  s.lapCount = 2;
  s.carNumber = 0;
  // Energy has to lie between 0 and Car::fullEnergy: the StateWords test sees -1 and fullEnergy +
  // 1 refused.
  s.energy = Car::fullEnergy - 100;
  s.aiEnabled = true;
  s.bestLapTime = 23456;
  s.lapStart = 81234;
  s.raceStart = 30000;
  s.raceTime = -1;
  s.finishingRank = 1;
  s.lapsToFinish = 5;
  s.driver.reaction = 1;
  s.driver.brakeReach = 1;
  s.aiWait = 1;
  lap.steps = 2900;
  lap.lapTime = 22657;
  // Gate 0 is the line, so its time equals the lap time. The file's header has no word for it,
  // only for gates 1 to 3, yet expectSameLap compares it too: read has to set it from the lap
  // time.
  lap.gateTime[0] = 22657;
  lap.gateTime[1] = 5000;
  lap.gateTime[2] = 11000;
  lap.gateTime[3] = 17000;
  lap.inputs.record(0, Car::InputThrust);
  lap.inputs.record(40, Car::InputThrust | Car::InputLeft);
  lap.inputs.record(300, Car::InputSelfDriving | Car::InputThrust);
  // The last of 2900 steps, counted from 0, so a change at the very end of the lap has to be
  // accepted. With the step count cut to 100, as in "inputs past the lap", this change and the one
  // at step 300 fall outside.
  lap.inputs.record(2899, Car::InputBrake);
  return lap;
}

// Binary mode keeps newline bytes as they are, and truncation drops whatever longer file stood at
// the path. The stream closes on return, so the bytes are on file before a test reads them.
void writeFile(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A file of the tags given, each as (id, bytes), stored.
std::vector<unsigned char> tagFile(const std::vector<std::pair<int, std::vector<unsigned char>>>& tags) {
  // The magic comes first. A file that doesn't start with it is refused as "not a ghost file"
  // rather than as damaged.
  std::vector<unsigned char> out = {'T', 'A', 'G', '1'};
  for (const auto& t : tags) {
    unsigned char h[4];
    // Each tag is a little-endian word holding id and size, followed by its bytes with no padding,
    // so the next tag starts right after.
    ByteOrder::writeLE32(h, WriteTagFile::getHeader(t.first, static_cast<unsigned int>(t.second.size()), 0));
    out.insert(out.end(), h, h + 4);
    out.insert(out.end(), t.second.begin(), t.second.end());
  }
  return out;
}

// The file with its check tag (the CRC-32 of every byte before it) added.
std::vector<unsigned char> withCheck(std::vector<unsigned char> f) {
  unsigned char t[8];
  ByteOrder::writeLE32(t, WriteTagFile::getHeader(GhostLap::TagCheck, 4, 0));
  // The sum is taken before the tag is appended, so it covers the magic and the earlier tags but
  // not the check tag's own header. The inner crc32 call with Z_NULL gives zlib's starting value.
  ByteOrder::writeLE32(t + 4, static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), f.data(), uInt(f.size()))));
  f.insert(f.end(), t, t + 8);
  return f;
}

// Four bytes a word, lowest first: 2900 is 0x0b54 and becomes 54 0b 00 00.
std::vector<unsigned char> words(std::vector<uint32_t> w) {
  std::vector<unsigned char> out(w.size() * 4);
  for (size_t i = 0; i < w.size(); i++) ByteOrder::writeLE32(out.data() + 4 * i, w[i]);
  return out;
}

// The characters alone, without a closing zero: "oval" makes a tag of four bytes.
std::vector<unsigned char> bytesOf(const std::string& s) {
  return std::vector<unsigned char>(s.begin(), s.end());
}

// The sample lap's tags, each a function of a change to make first.
struct Parts {
  // Version, lap time, steps, check, the times of gates 1 to 3, and a spare word that must be 0.
  // The cases change these by index: word 5 at 4000 puts gate 2 before gate 1 at 5000, and word 6
  // at 30000 puts gate 3 after the lap's end at 22657.
  std::vector<uint32_t> header{GhostLap::Version, 22657, 2900, Check, 5000, 11000, 17000, 0};
  std::string track = "oval", car = "arrow";
  std::vector<int32_t> state;
  std::vector<uint8_t> inputs;
  Parts() {
    const GhostLap lap = sampleLap();
    // packState writes through a bare pointer, so the room has to be there before the call.
    state.resize(GhostLap::StateWords);
    GhostLap::packState(lap.start, state.data());
    lap.inputs.pack(inputs);
  }
  std::vector<std::pair<int, std::vector<unsigned char>>> extra;  // after the inputs
  // Checked as the game writes it when the header names this version, not
  // when it names the unchecked one (or none the game knows).
  std::vector<unsigned char> file() const {
    // The conversion to unsigned keeps the bit pattern, so negative state words reach the file
    // unchanged.
    std::vector<uint32_t> s(state.begin(), state.end());
    std::vector<std::pair<int, std::vector<unsigned char>>> tags = {
        {GhostLap::TagHeader, words(header)},
        {GhostLap::TagTrack, bytesOf(track)},
        {GhostLap::TagCar, bytesOf(car)},
        {GhostLap::TagStart, words(s)},
        {GhostLap::TagInputs, std::vector<unsigned char>(inputs.begin(), inputs.end())}};
    // Extra tags go in before the check is computed. A file with an unknown or repeated tag
    // therefore has a CRC that holds, and is refused for the tag itself.
    tags.insert(tags.end(), extra.begin(), extra.end());
    const std::vector<unsigned char> f = tagFile(tags);
    return header[0] == GhostLap::Version ? withCheck(f) : f;
  }
};

void expectSameLap(const GhostLap& a, const GhostLap& b) {
  EXPECT_TRUE(a.start == b.start);
  EXPECT_EQ(a.steps, b.steps);
  EXPECT_EQ(a.lapTime, b.lapTime);
  for (int g = 0; g < GhostLap::GateCount; g++) EXPECT_EQ(a.gateTime[g], b.gateTime[g]) << "gate " << g;
  // The sizes must agree before the loop indexes both lists. A failed ASSERT leaves this helper
  // only; the calling test carries on.
  ASSERT_EQ(a.inputs.getChanges().size(), b.inputs.getChanges().size());
  for (size_t i = 0; i < a.inputs.getChanges().size(); i++) {
    EXPECT_EQ(a.inputs.getChanges()[i].step, b.inputs.getChanges()[i].step);
    EXPECT_EQ(a.inputs.getChanges()[i].value, b.inputs.getChanges()[i].value);
  }
}

TEST(GhostLapTest, WrittenAndReadBack) {
  TempDirectory dir;
  const std::string path = dir.file("ghost-arrow.tag");
  const GhostLap lap = sampleLap();
  {
    // The inner block ends the writer's life before the file is read back.
    WriteTagFile file(path.c_str());
    ASSERT_TRUE(lap.write(file, "oval", "arrow", Check));
    ASSERT_TRUE(file.commit());
  }
  GhostLap back;
  // A good file must be read without a word on standard error, so the capture has to come out
  // empty.
  testing::internal::CaptureStderr();
  ASSERT_TRUE(back.read(path.c_str(), "oval", "arrow", Check));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  expectSameLap(back, lap);
  // The hand-made file of the same parts reads alike: the layout is the one
  // the header describes.
  writeFile(path, Parts().file());
  ASSERT_TRUE(back.read(path.c_str(), "oval", "arrow", Check));
  // The same object is read into again, so changes added to the earlier ones instead of replacing
  // them would fail the size comparison.
  expectSameLap(back, lap);
  // A lap of the version before the check is the player's own: still read.
  Parts unchecked;
  // With this version in the header, file() leaves the check tag off.
  unchecked.header[0] = GhostLap::UncheckedVersion;
  writeFile(path, unchecked.file());
  ASSERT_TRUE(back.read(path.c_str(), "oval", "arrow", Check));
  expectSameLap(back, lap);
}

// A ghost may come from another player: a change to any byte of a file the
// game wrote is refused, whatever the byte held and whatever it became.
TEST(GhostLapTest, EveryChangedByteIsRefused) {
  TempDirectory dir;
  const std::string path = dir.file("ghost-arrow.tag");
  {
    WriteTagFile file(path.c_str());
    ASSERT_TRUE(sampleLap().write(file, "oval", "arrow", Check));
    ASSERT_TRUE(file.commit());
  }
  std::vector<unsigned char> good;
  {
    std::ifstream in(path, std::ios::binary);
    // The bytes come from the game's own writer, not from Parts, so the test covers what a
    // player's file really holds.
    good.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Guards against a near-empty file, over which the loop below would pass having tried almost
  // nothing.
  ASSERT_GT(good.size(), 100u);
  for (size_t i = 0; i < good.size(); i++) {
    // The lowest bit, the highest bit and all eight: the magic's 'T', 0x54, becomes 0x55, 0xd4 and
    // 0xab. None of the masks is zero, so the byte does change.
    for (unsigned char flip : {0x01, 0x80, 0xff}) {
      // A fresh copy each time keeps the damage to a single byte.
      std::vector<unsigned char> bad = good;
      bad[i] ^= flip;
      writeFile(path, bad);
      GhostLap lap;
      testing::internal::CaptureStderr();
      const bool read = lap.read(path.c_str(), "oval", "arrow", Check);
      // The capture is ended before the next round starts one, as googletest allows one capture of
      // a stream at a time.
      const std::string err = testing::internal::GetCapturedStderr();
      EXPECT_FALSE(read) << "byte " << i << " ^ " << int(flip);
      EXPECT_FALSE(lap.valid()) << "byte " << i;
      // The magic alone decides "not a ghost file"; past it, any change is damage.
      if (i >= 4) {
        EXPECT_NE(err.find("ignored: damaged\n"), std::string::npos) << "byte " << i << ": " << err;
      }
    }
  }
}

TEST(GhostLapTest, MissingFileIsQuiet) {
  TempDirectory dir;
  // Starts out filled, so the last check shows that a failed read leaves no old lap behind.
  GhostLap lap = sampleLap();
  testing::internal::CaptureStderr();
  EXPECT_FALSE(lap.read(dir.file("none.tag").c_str(), "oval", "arrow", Check));
  // A null path counts as no file: refused, and just as quietly. One capture spans both reads.
  EXPECT_FALSE(lap.read(nullptr, "oval", "arrow", Check));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(lap.valid());
}

TEST(GhostLapTest, RefusedFiles) {
  // Shared by the cases that cut or lengthen a good file. Two bytes off the end cut into the
  // stored CRC; the first six bytes are the magic and half a tag header.
  const std::vector<unsigned char> good = Parts().file();
  const struct {
    const char* what;
    std::function<std::vector<unsigned char>()> make;
    const char* reason;
  } cases[] = {
      {"empty", [] { return std::vector<unsigned char>(); }, "not a ghost file"},
      {"garbage", [] { return std::vector<unsigned char>(300, 0xa5); }, "not a ghost file"},
      {"only the magic", [] { return bytesOf("TAG1"); }, "incomplete"},
      {"cut in the last tag", [&] { return std::vector<unsigned char>(good.begin(), good.end() - 2); }, "damaged"},
      {"cut in a header", [&] { return std::vector<unsigned char>(good.begin(), good.begin() + 6); }, "cut short"},
      {"another version", [] { Parts p; p.header[0] = 3; return p.file(); }, "made by another version of the game"},
      {"the check missing",
       [] {
         Parts p;
         p.header[0] = GhostLap::UncheckedVersion;
         std::vector<unsigned char> f = p.file();
         // Offset 8 is past the magic and the first tag's header, at the version word. Changing it
         // after file() has run gives a file that claims the checked version but has no check tag.
         ByteOrder::writeLE32(f.data() + 8, GhostLap::Version);
         return f;
       },
       "damaged"},
      {"a check on the unchecked version",
       [] {
         Parts p;
         p.header[0] = GhostLap::UncheckedVersion;
         // The CRC is right here; a check tag is refused simply because this version has none.
         return withCheck(p.file());
       },
       "damaged"},
      {"an unknown tag",
       [] {
         Parts p;
         p.extra = {{7, bytesOf("x")}};
         return p.file();
       },
       "damaged"},
      {"another check", [] { Parts p; p.header[3]++; return p.file(); }, "made with another version of the car or the track"},
      {"another track", [] { Parts p; p.track = "ring"; return p.file(); }, "made on another track"},
      {"another car", [] { Parts p; p.car = "blade"; return p.file(); }, "made with another car"},
      {"no lap time", [] { Parts p; p.header[1] = 0; return p.file(); }, "damaged"},
      {"a lap of hours", [] { Parts p; p.header[1] = 3600000; return p.file(); }, "damaged"},
      {"no steps", [] { Parts p; p.header[2] = 0; return p.file(); }, "damaged"},
      {"gates out of order", [] { Parts p; p.header[5] = 4000; return p.file(); }, "damaged"},
      {"a gate after the line", [] { Parts p; p.header[6] = 30000; return p.file(); }, "damaged"},
      {"the spare word set", [] { Parts p; p.header[7] = 1; return p.file(); }, "damaged"},
      {"a flag of 2", [] { Parts p; p.state[12] = 2; return p.file(); }, "damaged"},
      {"off the map", [] { Parts p; p.state[0] = 0x7fffffff; return p.file(); }, "damaged"},
      {"a fifth gate", [] { Parts p; p.state[18] = 4; return p.file(); }, "damaged"},
      {"a computer car", [] { Parts p; p.state[20] = 3; return p.file(); }, "damaged"},
      {"a short state",
       [] {
         Parts p;
         // One word short, with the tag's size and the CRC both matching the shorter data, so the
         // length of the state is what gets refused.
         p.state.pop_back();
         return p.file();
       },
       "damaged"},
      {"inputs past the lap", [] { Parts p; p.header[2] = 100; return p.file(); }, "damaged"},
      {"an input that is no control",
       [] {
         Parts p;
         p.inputs = {0, 64};
         return p.file();
       },
       "damaged"},
      {"damaged inputs",
       [] {
         Parts p;
         // Replaced before file() computes the CRC, so the check passes and the refusal has to
         // come from unpacking the inputs.
         p.inputs = {0x80, 0x80, 0x80};
         return p.file();
       },
       "damaged"},
      {"a tag twice",
       [] {
         Parts p;
         // The second car tag repeats the first one's name exactly: being there twice is enough
         // for refusal, even without a conflict.
         p.extra = {{GhostLap::TagCar, bytesOf("arrow")}};
         return p.file();
       },
       "a part appears twice"},
      {"no inputs",
       [] {
         Parts p;
         std::vector<uint32_t> s(p.state.begin(), p.state.end());
         // Built by hand because Parts::file() puts an inputs tag in even when it is empty. The
         // check is added so that the missing part, not a missing check, is the reason found.
         return withCheck(tagFile({{GhostLap::TagHeader, words(p.header)},
                                   {GhostLap::TagTrack, bytesOf(p.track)},
                                   {GhostLap::TagCar, bytesOf(p.car)},
                                   {GhostLap::TagStart, words(s)}}));
       },
       "incomplete"},
      {"too big",
       [&] {
         std::vector<unsigned char> f = good;
         // One byte over the limit, the added bytes being zeros. The null reason means that only
         // the refusal is tested, not its wording.
         f.resize(GhostLap::MaxFileBytes + 1);
         return f;
       },
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDirectory dir;
    const std::string path = dir.file("ghost-arrow.tag");
    writeFile(path, c.make());
    // Filled beforehand, so the checks for an invalid lap and empty inputs prove that a refusal
    // clears what was there.
    GhostLap lap = sampleLap();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(lap.read(path.c_str(), "oval", "arrow", Check));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(lap.valid());
    EXPECT_TRUE(lap.inputs.empty());
    if (c.reason) {
      // Matching through to the newline pins the whole reason: a longer message that merely starts
      // with the same words would fail.
      EXPECT_NE(err.find("Ghost " + path + " ignored: " + c.reason + "\n"), std::string::npos) << err;
    }
  }
}

// A state survives its words, and each kind of word out of range is refused.
TEST(GhostLapTest, StateWords) {
  const GhostLap lap = sampleLap();
  int32_t w[GhostLap::StateWords];
  GhostLap::packState(lap.start, w);
  Car::State back{};
  ASSERT_TRUE(GhostLap::unpackState(w, back));
  EXPECT_TRUE(back == lap.start);
  const struct {
    // An index into the packed words. Several values sit just past a limit, such as word 9 at -1
    // and at TWO_PI + 1.
    int word;
    int32_t value;
  } bad[] = {{1, -1},  {3, 0x2000000}, {9, -1},  {9, TWO_PI + 1},        {12, 2},  {13, -1}, {14, 2},
             {15, 33}, {16, 9},         {18, 4},  {19, 6},                 {20, 1},  {21, -1}, {21, Car::fullEnergy + 1},
             {22, 2},  {23, -1},        {28, 0},  {29, 0},                 {30, 2},  {33, 0},  {34, 3},
             {35, -1}, {37, 1001}};
  for (const auto& b : bad) {
    int32_t t[GhostLap::StateWords];
    // Starting from the good words each time leaves one bad word per try, so a refusal can be put
    // down to that word.
    std::copy(w, w + GhostLap::StateWords, t);
    t[b.word] = b.value;
    EXPECT_FALSE(GhostLap::unpackState(t, back)) << "word " << b.word << " = " << b.value;
  }
}

}  // namespace
