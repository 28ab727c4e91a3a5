// Real modules written by others (the music of a Debian game-data package,
// unpacked by scripts/fetch-test-data.sh into the build tree): each loads, packs, reads back the
// same, and plays a minute through the game's mixer without touching the
// engine and effect channels. Missing files fail the test: they are fetched
// by the setup step, never skipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Mixer.h"
#include "ModBuilder.h"
#include "ModFile.h"
#include "ModPlayer.h"
#include "RealModules.h"
#include "SameSong.h"
#include "TempFile.h"

namespace {

const std::string& MusicDir = RealModuleDir;

bool exists(const std::string& path) {
  FILE* f = fopen(path.c_str(), "rb");
  if (f) fclose(f);
  return f != nullptr;
}

// Renders `seconds` of 22050 Hz output in buffers of 1024 frames.
std::vector<int16_t> render(Mixer& mixer, int seconds) {
  std::vector<int16_t> out(size_t(seconds) * 22050);
  Game::SampleFormat format(16, 1);
  for (size_t at = 0; at < out.size(); at += 1024) {
    const int n = int(std::min<size_t>(1024, out.size() - at));
    Game::SampleChunk chunk(&format, reinterpret_cast<Game::Sample8*>(&out[at]), n, 22050);
    mixer.render(&chunk);
  }
  return out;
}

class ModRealSongsTest : public ::testing::TestWithParam<const char*> {};

TEST_P(ModRealSongsTest, LoadsPacksAndPlaysAMinute) {
  const std::string path = MusicDir + GetParam();
  ASSERT_TRUE(exists(path)) << path << " is missing: run scripts/fetch-test-data.sh";

  Mixer mixer(22050, 6);
  ModPlayer song(&mixer);
  ASSERT_TRUE(song.load(path.c_str()));
  EXPECT_EQ(song.song.channels, 4);
  EXPECT_GT(song.song.patternCount, 0);
  int instruments = 0;
  for (const auto& s : song.song.sample) instruments += s != nullptr;
  EXPECT_GT(instruments, 0);

  TempFile packed("song.mod.tag");
  ASSERT_TRUE(song.save(packed.c_str()));
  ModSong copy;
  ASSERT_TRUE(ModFile::readPacked(copy, packed.c_str()));
  expectSameSong(song.song, copy);

  // The game's own sounds hold channels 4 and 5 while the music plays.
  Game::SampleFormat format(8, 1);
  Game::SampleChunk engine(&format, 64, 8000);
  for (int i = 0; i < 64; i++) engine.data[i] = Game::Sample8(i - 32);
  mixer.getChannel(Mixer::EngineChannel)->playSample(&engine, 11025, true);
  mixer.getChannel(Mixer::EngineChannel)->setVolume(0);
  mixer.getChannel(Mixer::EffectChannel)->playSample(&engine, 9000, true);
  mixer.getChannel(Mixer::EffectChannel)->setVolume(0);

  song.play();
  int rows = 0, lastRow = song.currentRow, lastOrder = song.currentOrder;
  std::vector<int16_t> all;
  for (int second = 0; second < 60; second++) {
    const std::vector<int16_t> out = render(mixer, 1);
    all.insert(all.end(), out.begin(), out.end());
    if (song.currentRow != lastRow || song.currentOrder != lastOrder) rows++;
    lastRow = song.currentRow;
    lastOrder = song.currentOrder;
    for (int ch = 0; ch < 4; ch++) ASSERT_GE(mixer.getChannel(ch)->getFrequency(), 0);
  }
  EXPECT_GT(rows, 30);  // the song moves on
  for (int ch : {Mixer::EngineChannel, Mixer::EffectChannel}) {
    EXPECT_EQ(mixer.getChannel(ch)->getSample(), &engine) << ch;
    EXPECT_EQ(mixer.getChannel(ch)->getVolume(), 0) << ch;
  }
  EXPECT_EQ(mixer.getChannel(Mixer::EngineChannel)->getFrequency(), 11025);
  EXPECT_EQ(mixer.getChannel(Mixer::EffectChannel)->getFrequency(), 9000);

  // Music is heard: most seconds have sound in them.
  int loudSeconds = 0;
  for (size_t s = 0; s < 60; s++) {
    int peak = 0;
    for (size_t i = s * 22050; i < (s + 1) * 22050; i++) peak = std::max(peak, std::abs(int(all[i])));
    loudSeconds += peak > 256;
  }
  EXPECT_GT(loudSeconds, 40);

  // The packed copy plays the very same samples.
  Mixer classicMixer(22050, 4), packedMixer(22050, 4);
  ModPlayer classic(&classicMixer), repacked(&packedMixer);
  ASSERT_TRUE(classic.load(path.c_str()));
  ASSERT_TRUE(repacked.load(packed.c_str()));
  // The packed form stores the speed the song starts at.
  EXPECT_EQ(repacked.songSpeed, classic.songSpeed);
  classic.play();
  repacked.play();
  EXPECT_EQ(render(classicMixer, 10), render(packedMixer, 10));
}

INSTANTIATE_TEST_SUITE_P(Tecnoballz, ModRealSongsTest, ::testing::ValuesIn(RealModules), realModuleName);

TEST(ModRealSongsOther, ExtendedModuleIsRefused) {
  // The package's one file in a later tracker's format is no classic module.
  const std::string path = MusicDir + "area1-game2.mod";
  ASSERT_TRUE(exists(path)) << path << " is missing: run scripts/fetch-test-data.sh";
  ModPlayer p(nullptr);
  EXPECT_FALSE(p.load(path.c_str()));
  EXPECT_EQ(p.song.channels, 0);
}

}  // namespace
