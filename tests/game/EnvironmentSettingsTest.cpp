/*
 * Checks how an Environment loads, saves and limits the player name, the two volumes and the AI
 * count, and how it turns ticks into milliseconds. Most tests build settings.tag byte by byte,
 * start an Environment on it and compare what the getters return. An Environment also writes the
 * file when it is destroyed, so tests that look at the saved bytes end its scope first. Files that
 * cannot be read whole must give all the defaults and leave a copy under a .damaged name.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "BitmapFont.h"
#include "Environment.h"
#include "MeshSet.h"
#include "ShellTestData.h"
#include "framework/headless/HeadlessFramework.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Least significant byte first, whatever the byte order of the machine: 40 becomes 40, 0, 0, 0. A
// negative setting is passed as its unsigned bit pattern, so -1 becomes four 0xff bytes.
Bytes le32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }

// The id takes the top byte and the payload size the lower 24 bits, so size must stay below 1 <<
// 24 or it would spill into the id. Id 1 with size 4 is 0x01000004, stored as 4, 0, 0, 1.
Bytes header(int id, uint32_t size) { return le32(uint32_t(id) << 24 | size); }

// A settings file from its tags (id, payload), stored uncompressed.
Bytes settingsFile(const std::vector<std::pair<int, Bytes>>& tags) {
  // Nothing is checked or sorted here: repeated ids, unknown ids and wrong sizes go out as given,
  // which is how the tests make damaged files.
  Bytes out = {'T', 'A', 'G', '1'};
  for (const auto& [id, payload] : tags) {
    Bytes h = header(id, uint32_t(payload.size()));
    out.insert(out.end(), h.begin(), h.end());
    out.insert(out.end(), payload.begin(), payload.end());
  }
  return out;
}

// Copies exactly eight bytes and does not stop at a NUL, so "\0       " gives a zero followed by
// seven spaces. The argument must have at least eight readable bytes.
Bytes name(const char* eight) { return Bytes(eight, eight + 8); }

// 4 bytes of magic, 12 for the name tag and 8 for each of the three number tags make 40. The name
// is one zero byte and seven spaces; the numbers are 48 for effects, 40 for music and 3 AI cars.
const Bytes DefaultFile = {
    'T', 'A', 'G', '1',  //
    8, 0, 0, 0,    0,  ' ', ' ', ' ', ' ', ' ', ' ', ' ',  //
    4, 0, 0, 1,    48, 0,   0,   0,                        //
    4, 0, 0, 2,    40, 0,   0,   0,                        //
    4, 0, 0, 3,    3,  0,   0,   0,                        //
};

class EnvironmentSettingsTest : public ::testing::Test {
protected:
  shelltest::DataDirectory data;
  std::unique_ptr<HeadlessFramework> host;

  void SetUp() override { host = std::make_unique<HeadlessFramework>(data.path); }

  // The environment gets a plain pointer to host, so it must be gone before the fixture is. The
  // tests keep it in a local variable for that reason.
  std::unique_ptr<Environment> build() { return std::make_unique<Environment>(nullptr, host.get(), host->screen); }

  // The four settings as an environment reads them from the file.
  struct Read {
    Bytes name;
    int sfx, music, ai;
  };
  // Callers put their file in place first. The values are copied into r because the environment,
  // and the name buffer with it, ends with this function.
  Read readBack() {
    auto env = build();
    Read r{Bytes(env->getPlayerName(), env->getPlayerName() + 8), env->getSfxVolume(), env->getMusicVolume(), env->getAiCount()};
    // Reading must not be what decides the next test's file.
    data.write("settings.tag", {});
    return r;
  }
};

TEST_F(EnvironmentSettingsTest, DefaultsAreWrittenByteForByte) {
  // Without this check a file left from elsewhere could pass for the one the destructor writes.
  EXPECT_FALSE(data.exists("settings.tag"));
  {
    auto env = build();
    EXPECT_EQ(Bytes(env->getPlayerName(), env->getPlayerName() + 8), name("\0       "));
    EXPECT_EQ(env->getSfxVolume(), Environment::DefaultSfxVolume);
    EXPECT_EQ(env->getMusicVolume(), Environment::DefaultMusicVolume);
    EXPECT_EQ(env->getAiCount(), 3);
    EXPECT_FALSE(data.exists("settings.tag")) << "written when the environment goes";
  }
  EXPECT_EQ(data.read("settings.tag"), DefaultFile);
  EXPECT_EQ(DefaultFile.size(), size_t(Environment::SettingsFileSize));
}

TEST_F(EnvironmentSettingsTest, RoundTrip) {
  {
    auto env = build();
    // The name is a fixed field of eight bytes that is edited in place through the returned
    // pointer, so memcpy is used and no terminator is added.
    memcpy(env->getPlayerName(), "SKIMMERS", 8);
    env->setSfxVolume(40);
    env->setMusicVolume(0);
    env->setAiCount(7);
  }
  Bytes file = data.read("settings.tag");
  ASSERT_EQ(file.size(), 40u);
  // The name's payload follows 4 bytes of magic and a 4-byte header. The effects volume starts at
  // 20, after the 12-byte name tag and one more header.
  EXPECT_EQ(Bytes(file.begin() + 8, file.begin() + 16), name("SKIMMERS"));
  EXPECT_EQ(Bytes(file.begin() + 20, file.begin() + 24), le32(40));
  {
    auto env = build();
    EXPECT_EQ(Bytes(env->getPlayerName(), env->getPlayerName() + 8), name("SKIMMERS")) << "all eight, no terminator";
    EXPECT_EQ(env->getSfxVolume(), 40);
    EXPECT_EQ(env->getMusicVolume(), 0);
    EXPECT_EQ(env->getAiCount(), 7);
  }
  // The second environment has also been destroyed by now, so this compares the file it wrote with
  // the one it read.
  EXPECT_EQ(data.read("settings.tag"), file) << "read and written again unchanged";
}

// The stored values all differ from the defaults, so each check can tell a value that was read
// from one that was not.
TEST_F(EnvironmentSettingsTest, EveryTruncationKeepsWhatCameBeforeOrIsKeptAside) {
  const Bytes full = settingsFile({{0, name("ABCDEFGH")}, {1, le32(24)}, {2, le32(56)}, {3, le32(5)}});
  ASSERT_EQ(full.size(), 40u);
  for (size_t length = 0; length <= full.size(); length++) {
    SCOPED_TRACE("length " + std::to_string(length));
    const Bytes cut(full.begin(), full.begin() + long(length));
    data.write("settings.tag", cut);
    testing::internal::CaptureStderr();
    Read r = readBack();
    const std::string err = testing::internal::GetCapturedStderr();
    // Cut between two tags the file is whole as far as it goes; anywhere
    // else (the magic included) it is damaged: all defaults, file aside.
    const bool whole = length == 4 || length == 16 || length == 24 || length == 32 || length == 40;
    // A cut at 20 ends after the header of tag 1 without its payload, so kept is 0 and even the
    // complete name is dropped. A cut at 24 keeps the name and the effects volume, while music and
    // the AI count stay at their defaults.
    const size_t kept = whole ? length : 0;
    EXPECT_EQ(r.name, kept >= 16 ? name("ABCDEFGH") : name("\0       "));
    EXPECT_EQ(r.sfx, kept >= 24 ? 24 : Environment::DefaultSfxVolume);
    EXPECT_EQ(r.music, kept >= 32 ? 56 : Environment::DefaultMusicVolume);
    EXPECT_EQ(r.ai, kept >= 40 ? 5 : 3);
    EXPECT_EQ(data.exists("settings.tag.damaged"), !whole);
    EXPECT_EQ(err.find("Settings file damaged, the defaults are used") != std::string::npos, !whole) << err;
    if (!whole) {
      EXPECT_EQ(data.read("settings.tag.damaged"), cut);
    }
    // The copy must go before the next length, or a whole file would seem to have been set aside
    // too.
    if (data.exists("settings.tag.damaged")) {
      ASSERT_EQ(unlink(data.file("settings.tag.damaged").c_str()), 0);
    }
  }
}

TEST_F(EnvironmentSettingsTest, BadMagicKeepsTheDefaults) {
  Bytes file = settingsFile({{1, le32(60)}, {3, le32(6)}});
  // Only the magic is wrong. The tags after it are valid and hold 60 and 6, so getting the
  // defaults shows that they were not applied.
  file[3] = '2';
  data.write("settings.tag", file);
  testing::internal::CaptureStderr();
  Read r = readBack();
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Bad magic"), std::string::npos);
  EXPECT_EQ(r.sfx, Environment::DefaultSfxVolume);
  EXPECT_EQ(r.ai, 3);
}

// The file may hold more AI cars than setAiCount accepts: a stored 12 is kept although the setter
// stops at 7. The limit for a stored count is 31, so 32 reads back as 31, while volumes go up to
// 64.
TEST_F(EnvironmentSettingsTest, ValuesAreBroughtIntoRangeOnlyWhenTheGameCannotCarryThem) {
  struct Case {
    int32_t stored;
    int sfx, music, ai;
  };
  const Case cases[] = {
      {0, 0, 0, 0},     {8, 8, 8, 8},          {12, 12, 12, 12},   {31, 31, 31, 31}, {32, 32, 32, 31},
      {64, 64, 64, 31}, {65, 64, 64, 31},      {-1, 0, 0, 0},      {INT_MIN, 0, 0, 0},
      {INT_MAX, 64, 64, 31},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    data.write("settings.tag", settingsFile({{1, le32(uint32_t(c.stored))}, {2, le32(uint32_t(c.stored))},
                                              {3, le32(uint32_t(c.stored))}}));
    Read r = readBack();
    EXPECT_EQ(r.sfx, c.sfx);
    EXPECT_EQ(r.music, c.music);
    EXPECT_EQ(r.ai, c.ai);
  }
  // The mesh pool draws every car of the largest race a file may ask for.
  EXPECT_EQ(Environment::MaxStoredAiCount + 1, MeshSet::MaxSorted);
}

// Damage anywhere discards the tags before it as well. In the two-byte case the AI count of 5
// comes first and is valid, yet 3 is expected.
TEST_F(EnvironmentSettingsTest, OddTags) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, Bytes>> tags;
    Bytes name;
    int sfx, ai;
    bool damaged;  // the defaults, the file kept aside
  };
  const int Sfx = Environment::DefaultSfxVolume;  // the default, kept when the tag is damaged
  const Case cases[] = {
      {"a short name replaces its first bytes", {{0, {'A', 'B', 'C'}}, {1, le32(8)}}, name("ABC     "), 8, 3, false},
      {"a name longer than 8 bytes is damage", {{0, Bytes(9, 'X')}, {1, le32(8)}}, name("\0       "), Sfx, 3, true},
      {"an empty name is damage", {{0, {}}, {1, le32(8)}}, name("\0       "), Sfx, 3, true},
      {"a two-byte number is damage", {{3, le32(5)}, {1, {7, 0}}}, name("\0       "), Sfx, 3, true},
      {"a six-byte number is damage", {{1, le32(8)}, {3, {5, 0, 0, 0, 0, 0}}}, name("\0       "), Sfx, 3, true},
      {"an unknown id is damage", {{1, le32(40)}, {4, le32(1)}, {3, le32(6)}}, name("\0       "), Sfx, 3, true},
      {"later tags win", {{3, le32(2)}, {3, le32(6)}}, name("\0       "), Sfx, 6, false},
      {"any order", {{3, le32(1)}, {0, name("ZZZZZZZZ")}, {1, le32(0)}}, name("ZZZZZZZZ"), 0, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes file = settingsFile(c.tags);
    data.write("settings.tag", file);
    testing::internal::CaptureStderr();
    Read r = readBack();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(r.name, c.name);
    EXPECT_EQ(r.sfx, c.sfx);
    EXPECT_EQ(r.ai, c.ai);
    EXPECT_EQ(data.exists("settings.tag.damaged"), c.damaged);
    if (c.damaged) {
      EXPECT_EQ(data.read("settings.tag.damaged"), file) << "kept as it was";
      // The whole text is compared, so any further output on stderr fails the case.
      EXPECT_EQ(err, "Settings file damaged, the defaults are used (it is kept as " + data.file("settings.tag") +
                         ".damaged)\n");
      ASSERT_EQ(unlink(data.file("settings.tag.damaged").c_str()), 0);
    } else {
      EXPECT_EQ(err, "");
    }
  }
}

TEST_F(EnvironmentSettingsTest, AFailedSaveKeepsTheOldFile) {
  const Bytes old = settingsFile({{0, name("PLAYER 1")}, {1, le32(32)}, {2, le32(8)}, {3, le32(2)}});
  data.write("settings.tag", old);
  auto env = build();
  env->setSfxVolume(64);

  // A file size limit below the file's 40 bytes makes the disk "full".
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Going over the limit raises SIGXFSZ, which ends the process by default. With the signal
  // ignored, the write fails with an error that saveSettings can report.
  void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
  struct rlimit low = saved;
  // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
  // again afterwards.
  low.rlim_cur = 16;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &low), 0);
  const bool saved1 = env->saveSettings();
  // The limit and the handler are put back before any check, since the limit holds for every file
  // the process writes, including the second save below.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, oldHandler);

  EXPECT_FALSE(saved1);
  EXPECT_EQ(data.read("settings.tag"), old);
  EXPECT_TRUE(env->saveSettings());
  const Bytes now = data.read("settings.tag");
  ASSERT_EQ(now.size(), 40u);
  EXPECT_EQ(Bytes(now.begin() + 20, now.begin() + 24), le32(64));
}

TEST_F(EnvironmentSettingsTest, NoDataDirectoryReadsAndWritesNothing) {
  // Built without a path, so there is no directory to load from. It is declared before both
  // environments and therefore outlives them.
  HeadlessFramework bare;
  {
    Environment env(nullptr, &bare, bare.screen);
    EXPECT_EQ(env.getAiCount(), 3);
    EXPECT_FALSE(env.saveSettings());
    EXPECT_EQ(env.getFont()->getHeight(), 0u);
    EXPECT_EQ(env.getCarDot(), nullptr);
  }
  // With no framework at all the clock reads 0 and saving reports failure.
  Environment hostless(nullptr, nullptr, bare.screen);
  EXPECT_EQ(hostless.getTimeInMs(), 0);
  EXPECT_FALSE(hostless.saveSettings());
}

// Each row pairs a setter with its getter through member pointers, so one loop covers values
// below, inside and above each range.
TEST_F(EnvironmentSettingsTest, SettersClamp) {
  auto env = build();
  struct Case {
    void (Environment::*set)(int);
    int (Environment::*get)() const;
    int in, out;
  };
  const Case cases[] = {
      {&Environment::setSfxVolume, &Environment::getSfxVolume, 100, 64},
      {&Environment::setSfxVolume, &Environment::getSfxVolume, 24, 24},
      {&Environment::setSfxVolume, &Environment::getSfxVolume, -8, 0},
      {&Environment::setMusicVolume, &Environment::getMusicVolume, -5, 0},
      {&Environment::setMusicVolume, &Environment::getMusicVolume, 64, 64},
      {&Environment::setMusicVolume, &Environment::getMusicVolume, 72, 64},
      {&Environment::setAiCount, &Environment::getAiCount, 9, 7},
      {&Environment::setAiCount, &Environment::getAiCount, -1, 0},
      {&Environment::setAiCount, &Environment::getAiCount, 7, 7},
      {&Environment::setAiCount, &Environment::getAiCount, 0, 0},
  };
  for (const Case& c : cases) {
    ((*env).*c.set)(c.in);
    EXPECT_EQ(((*env).*c.get)(), c.out) << c.in;
  }
}

// In 32 bits 4294967 * 1000 still fits, but 4294968 * 1000 wraps to 704, which divided by 1000
// gives 0. The result is rounded down, so 1000 ticks at 60 per second are 16666 ms, and a rate of
// 0 gives 0 instead of a division by zero.
TEST_F(EnvironmentSettingsTest, MillisecondClock) {
  struct Case {
    unsigned int ticks, perSecond, ms;
  };
  const Case cases[] = {
      {0, 1000, 0},
      {1234, 1000, 1234},
      {4294967u, 1000, 4294967u},      // the last tick the narrow product held
      {4294968u, 1000, 4294968u},      // the first it did not: it read 0 here
      {100000000u, 1000, 100000000u},  // a day and more
      {1000, 60, 16666},
      {3, 0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Environment::timeInMs(c.ticks, c.perSecond), c.ms) << c.ticks;
  // t stays below 4294967, so the 32-bit product on the expected side cannot wrap.
  for (unsigned int t = 0; t < 4294967u; t += 99991u) EXPECT_EQ(Environment::timeInMs(t, 1000), t * 1000u / 1000u);
  auto env = build();
  host->setTicks(4294968u + 250);
  const int start = env->getTimeInMs();
  host->advanceTicks(90000);
  EXPECT_EQ(env->getTimeInMs() - start, 90000) << "a race across the old wrap is timed right";
}

}  // namespace
