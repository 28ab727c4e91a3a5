// The replay file: what is written reads back whole, and a file that is
// damaged, cut short, foreign or out of range is refused whole with a reason.
#include "Replay.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ByteOrder.h"
#include "TagFile.h"
#include "TempDirectory.h"

#include <zlib.h>

namespace {

Replay sample(uint32_t steps = 5000) {
  Replay r;
  r.gameVersion = "1.0.0";
  r.track = "oval";
  r.cars = {"arrow", "blade", "comet", "arrow"};
  r.carChecks = {0x11111111, 0x22222222, 0x33333333, 0x11111111};
  r.driverSeed = 0xdeadbeef;
  r.difficulty = 2;
  r.laps = 5;
  r.trackCheck = 0xcafef00d;
  r.clockBase = 0xfffff000;  // the clock about to wrap
  r.started = true;
  r.startClock = 2000;
  r.steps = steps;
  for (uint32_t s = 0; s < r.steps; s += 2) r.clock.record(s, 2000 + s * 8);
  r.inputs.record(0, 1);
  r.inputs.record(300, 9);
  r.inputs.record(steps - 1, 16);
  r.pauses.record(steps / 4, 3500);
  r.pauses.record(steps, 4000);
  return r;
}

std::vector<unsigned char> bytesOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void put(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The bytes written to path and read as a replay, quietly; the reason in error.
bool readAs(const std::string& path, const std::vector<unsigned char>& bytes, std::string& error) {
  put(path, bytes);
  Replay r;
  error.clear();
  testing::internal::CaptureStderr();
  const bool ok = Replay::read(path.c_str(), r, error);
  testing::internal::GetCapturedStderr();
  return ok;
}

bool save(const Replay& r, const std::string& path) {
  WriteTagFile file(path.c_str());
  return r.write(file) && file.commit();
}

std::vector<unsigned char> tag(int id, const std::vector<unsigned char>& data) {
  std::vector<unsigned char> out(4);
  ByteOrder::writeLE32(out.data(), WriteTagFile::getHeader(id, unsigned(data.size()), 0));
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

// The replay's check tag, the last; not one of the parts.
constexpr int CheckTag = 8;

// The bytes without their trailing check tag.
std::vector<unsigned char> unchecked(const std::vector<unsigned char>& f) {
  return std::vector<unsigned char>(f.begin(), f.end() - 8);
}

// The bytes with a check tag that holds for them, as the game would write it.
std::vector<unsigned char> checked(std::vector<unsigned char> f) {
  unsigned char t[8];
  ByteOrder::writeLE32(t, WriteTagFile::getHeader(CheckTag, 4, 0));
  ByteOrder::writeLE32(t + 4, static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), f.data(), uInt(f.size()))));
  f.insert(f.end(), t, t + 8);
  return f;
}

TEST(ReplayFile, ReadsBackWhatWasWritten) {
  TempDirectory dir("replay");
  const Replay r = sample();
  const std::string path = dir.file("r.tag");
  ASSERT_TRUE(save(r, path));
  Replay back;
  std::string error;
  ASSERT_TRUE(Replay::read(path.c_str(), back, error)) << error;
  EXPECT_EQ(back.gameVersion, r.gameVersion);
  EXPECT_EQ(back.track, r.track);
  EXPECT_EQ(back.cars, r.cars);
  EXPECT_EQ(back.carChecks, r.carChecks);
  EXPECT_EQ(back.driverSeed, r.driverSeed);
  EXPECT_EQ(back.difficulty, r.difficulty);
  EXPECT_EQ(back.laps, r.laps);
  EXPECT_EQ(back.trackCheck, r.trackCheck);
  EXPECT_EQ(back.clockBase, r.clockBase);
  EXPECT_EQ(back.started, r.started);
  EXPECT_EQ(back.startClock, r.startClock);
  EXPECT_EQ(back.steps, r.steps);
  for (uint32_t s = 0; s <= r.steps; s += 97) {
    EXPECT_EQ(back.inputs.at(s), r.inputs.at(s)) << s;
    EXPECT_EQ(back.clockAt(s), r.clockAt(s)) << s;
    EXPECT_EQ(back.pauses.at(s), r.pauses.at(s)) << s;
  }
  // Across the clock's wrap.
  EXPECT_EQ(back.clockAt(4000), 0xfffff000u + 2000u + 32000u);

  // A replay of the version before the check is still the player's: read.
  std::vector<unsigned char> old = unchecked(bytesOf(path));
  ASSERT_EQ(ByteOrder::readLE32(&old[8]), Replay::FormatVersion) << "the header is stored plainly";
  ByteOrder::writeLE32(&old[8], Replay::UncheckedVersion);
  put(path, old);
  ASSERT_TRUE(Replay::read(path.c_str(), back, error)) << error;
  EXPECT_EQ(back.steps, r.steps);
  EXPECT_EQ(back.driverSeed, r.driverSeed);
}

// A shared replay is a file from someone else: a change to any byte of one
// the game wrote is refused as damage, never run as another race.
TEST(ReplayFile, EveryChangedByteIsRefused) {
  TempDirectory dir("replay");
  const std::string path = dir.file("r.tag");
  ASSERT_TRUE(save(sample(600), path));
  const std::vector<unsigned char> whole = bytesOf(path);
  const std::string bad = dir.file("bad.tag");
  for (size_t i = 0; i < whole.size(); i++) {
    for (unsigned char flip : {0x01, 0x80, 0xff}) {
      std::vector<unsigned char> b = whole;
      b[i] ^= flip;
      std::string error;
      EXPECT_FALSE(readAs(bad, b, error)) << "byte " << i << " ^ " << int(flip);
      // Past the magic (whose change makes it no replay at all), damage.
      if (i >= 4) {
        EXPECT_NE(error.find("damaged"), std::string::npos) << "byte " << i << ": " << error;
      }
    }
  }
}

TEST(ReplayFile, EveryCutIsRefused) {
  TempDirectory dir("replay");
  const std::string path = dir.file("r.tag");
  // Short logs: every part is still there to be cut.
  ASSERT_TRUE(save(sample(400), path));
  const std::vector<unsigned char> whole = bytesOf(path);
  const std::string cut = dir.file("cut.tag");
  for (size_t n = 0; n < whole.size(); n++) {
    std::string error;
    EXPECT_FALSE(readAs(cut, std::vector<unsigned char>(whole.begin(), whole.begin() + long(n)), error))
        << "cut at " << n << " of " << whole.size();
    EXPECT_FALSE(error.empty());
  }
}

TEST(ReplayFile, DamagedAndForeignFilesAreRefusedWithAReason) {
  TempDirectory dir("replay");
  const std::string path = dir.file("r.tag");
  ASSERT_TRUE(save(sample(), path));
  const std::vector<unsigned char> whole = bytesOf(path);
  // The first tag is the header, stored plainly or compressed.
  const uint32_t first = ByteOrder::readLE32(&whole[4]);
  const long headerEnd = 4 + 4 + ((first >> 28) & 1 ? 4 : 0) + long(first & 0xffffff);
  auto headerWith = [&](int word, uint32_t value) {
    Replay r = sample();
    std::vector<unsigned char> h(40);
    const uint32_t words[10] = {Replay::FormatVersion, r.steps, r.driverSeed, uint32_t(r.difficulty),
                                uint32_t(r.laps),      r.clockBase, r.startClock, 1, r.trackCheck,
                                uint32_t(r.cars.size())};
    for (int i = 0; i < 10; i++) ByteOrder::writeLE32(&h[4 * size_t(i)], i == word ? value : words[i]);
    // The sample's file with its header tag (the first, stored plainly)
    // replaced, and checked again: what the parts say is judged, not the
    // check.
    std::vector<unsigned char> out(whole.begin(), whole.begin() + 4);
    const std::vector<unsigned char> t = tag(0, h);
    out.insert(out.end(), t.begin(), t.end());
    out.insert(out.end(), whole.begin() + headerEnd, whole.end() - 8);
    return checked(out);
  };
  std::vector<unsigned char> repeated = unchecked(whole);
  repeated.insert(repeated.end(), whole.begin() + 4, whole.begin() + headerEnd);
  repeated = checked(repeated);
  std::vector<unsigned char> unknown = unchecked(whole);
  const std::vector<unsigned char> extra = tag(12, {1, 2, 3});
  unknown.insert(unknown.end(), extra.begin(), extra.end());
  unknown = checked(unknown);
  std::vector<unsigned char> garbage(whole.size());
  for (size_t i = 0; i < garbage.size(); i++) garbage[i] = static_cast<unsigned char>(i * 131 + 7);
  std::vector<unsigned char> garbageTags(whole.begin(), whole.begin() + 4);
  garbageTags.insert(garbageTags.end(), garbage.begin(), garbage.end());

  struct Case {
    const char* name;
    std::vector<unsigned char> bytes;
    const char* reason;
  } cases[] = {
      {"empty", {}, "not a replay"},
      {"not a tag file", garbage, "not a replay"},
      {"garbage tags", garbageTags, "damaged"},
      {"a part twice", repeated, "repeated"},
      {"an unknown part", unknown, "unknown"},
      {"another format", headerWith(0, 3), "another format"},
      {"the old format with a check", headerWith(0, Replay::UncheckedVersion), "check is missing or out of place"},
      {"the new format without its check", unchecked(whole), "check is missing or out of place"},
      {"too many steps", headerWith(1, Replay::MaxSteps + 1), "longer than the 76800 (10 minutes)"},
      {"too many cars", headerWith(9, Replay::MaxCars + 1), "33 cars, more than the 32"},
      {"no such difficulty", headerWith(3, 3), "out of range"},
      {"no laps", headerWith(4, 0), "out of range"},
      {"no cars", headerWith(9, 0), "out of range"},
      {"more cars than names", headerWith(9, 5), "car names"},
      {"fewer steps than the logs", headerWith(1, 100), "step log"},
  };
  const std::string bad = dir.file("bad.tag");
  for (const Case& c : cases) {
    put(bad, c.bytes);
    Replay r;
    std::string error;
    testing::internal::CaptureStderr();
    const bool ok = Replay::read(bad.c_str(), r, error);
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(ok) << c.name;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
  }
}

TEST(ReplayFile, NamesThatCouldNotBeTheGameOwnAreRefused) {
  TempDirectory dir("replay");
  struct Case {
    const char* name;
    void (*change)(Replay&);
  } cases[] = {
      {"a path as track", [](Replay& r) { r.track = "../oval"; }},
      {"an empty car", [](Replay& r) { r.cars[1] = ""; }},
      {"a control character", [](Replay& r) { r.cars[0] = "ar\x01row"; }},
      {"a long name", [](Replay& r) { r.track = std::string(64, 'x'); }},
      {"no version", [](Replay& r) { r.gameVersion = ""; }},
  };
  const std::string path = dir.file("r.tag");
  for (const Case& c : cases) {
    Replay r = sample();
    c.change(r);
    ASSERT_TRUE(save(r, path));
    Replay back;
    std::string error;
    EXPECT_FALSE(Replay::read(path.c_str(), back, error)) << c.name;
    EXPECT_NE(error.find("damaged"), std::string::npos) << c.name << ": " << error;
  }
}

}  // namespace
