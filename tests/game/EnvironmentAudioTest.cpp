#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Environment.h"
#include "Mixer.h"
#include "ModBuilder.h"
#include "ModPlayer.h"
#include "ShellTestData.h"
#include "WavBuilder.h"
#include "framework/headless/HeadlessFramework.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A sample that counts its own deletions.
class CountedSample : public Game::SampleChunk {
public:
  std::atomic<int>* deletions;
  CountedSample(std::atomic<int>* d) : Game::SampleChunk(&format16(), 64, 22050), deletions(d) {
    memset(data, 0, size_t(bytes));
  }
  ~CountedSample() override { deletions->fetch_add(1); }
  static Game::SampleFormat& format16() {
    static Game::SampleFormat f(16, 1);
    return f;
  }
};

// A mono 8-bit WAV file of n samples.
Bytes wav(int n, uint8_t value) { return constantWav8(n, value, 11025); }

class EnvironmentAudioTest : public ::testing::Test {
protected:
  shelltest::DataDirectory data;
  std::unique_ptr<HeadlessFramework> host;
  std::unique_ptr<Environment> env;
  std::unique_ptr<Game::SampleChunk> buffer;

  void SetUp() override {
    host = std::make_unique<HeadlessFramework>(data.path);
    env = std::make_unique<Environment>(nullptr, host.get(), host->screen);
    Game::SampleFormat f(16, 1);
    buffer = std::make_unique<Game::SampleChunk>(&f, 256, 22050);
  }
  void TearDown() override { env.reset(); }

  void startAudio() { env->initializeSound(buffer.get()); }
};

TEST_F(EnvironmentAudioTest, WithoutAudioEverythingIsANoOp) {
  EXPECT_EQ(env->getMixer(), nullptr);
  EXPECT_EQ(env->getEngineSoundChannel(), nullptr);
  EXPECT_EQ(env->getSfxChannel(), nullptr);
  env->scheduleMusicChange("music/menu.mod.tag");
  EXPECT_FALSE(env->isMusicChangeScheduled());
  EXPECT_STREQ(env->getScheduledMusicName(), "");
  env->muteSoundEffects(true);
  env->setSfxVolume(100);
  EXPECT_EQ(env->getSfxVolume(), 64);
  env->doScheduledAudioEvents();

  memset(buffer->data, 0x55, size_t(buffer->bytes));
  env->renderAudio(buffer.get());
  for (int i = 0; i < buffer->bytes; i++) ASSERT_EQ(buffer->data[i], 0) << "silence at byte " << i;
}

TEST_F(EnvironmentAudioTest, SamplesHandedOverWithoutAMixerAreFreedAtOnce) {
  std::atomic<int> deletions{0};
  env->scheduleSampleDeletion(new CountedSample(&deletions));
  EXPECT_EQ(deletions, 1);
  EXPECT_EQ(env->getPendingSampleDeletions(), 0);
  env->scheduleSampleDeletion(nullptr);
  EXPECT_EQ(env->getPendingSampleDeletions(), 0);
}

TEST_F(EnvironmentAudioTest, SoundSetUp) {
  data.makeDirectory("sound");
  data.write("sound/damage.wav", wav(100, 200));
  env->setSfxVolume(40);
  env->setSfxVolume(90);  // out of range: held at the most
  env->setMusicVolume(24);
  startAudio();
  ASSERT_NE(env->getMixer(), nullptr);
  ASSERT_NE(env->getModPlayer(), nullptr);
  EXPECT_EQ(env->getMixer()->channelCount, 6);
  EXPECT_EQ(env->getMixer()->outputFreq, 22050);
  ASSERT_NE(env->getDamageSound(), nullptr);
  EXPECT_EQ(env->getDamageSound()->length, 100);
  EXPECT_EQ(env->getDamageSound()->rate, 11025);
  EXPECT_EQ(env->getDamageSound()->format.bits, 8) << "the file's own format";
  EXPECT_EQ(env->getRechargeSound(), nullptr) << "missing file";
  EXPECT_EQ(env->getSfxVolume(), 64);
  EXPECT_EQ(env->getEngineSoundChannel(), env->getMixer()->getChannel(4));
  EXPECT_EQ(env->getSfxChannel(), env->getMixer()->getChannel(5));
  EXPECT_EQ(env->getSfxChannel()->getVolume(), 64);
  EXPECT_EQ(env->getModPlayer()->volume.load(), 24);

  Mixer* first = env->getMixer();
  env->initializeSound(buffer.get());
  EXPECT_EQ(env->getMixer(), first) << "a second set-up changes nothing";
}

TEST_F(EnvironmentAudioTest, MuteAndVolumes) {
  startAudio();
  env->setSfxVolume(32);
  env->muteSoundEffects(true);
  EXPECT_EQ(env->getEngineSoundChannel()->getVolume(), 0);
  EXPECT_EQ(env->getSfxChannel()->getVolume(), 0);
  EXPECT_EQ(env->getSfxVolume(), 32);
  env->muteSoundEffects(false);
  EXPECT_EQ(env->getSfxChannel()->getVolume(), 32);
  EXPECT_EQ(env->getEngineSoundChannel()->getVolume(), 16) << "the engine at half";
  env->muteSoundEffects(true);
  env->setSfxVolume(8);
  EXPECT_EQ(env->getSfxChannel()->getVolume(), 8) << "setting the volume lifts a mute";
  EXPECT_EQ(env->getEngineSoundChannel()->getVolume(), 4);
  env->setMusicVolume(70);
  EXPECT_EQ(env->getModPlayer()->volume.load(), 64);
}

TEST_F(EnvironmentAudioTest, MusicRequests) {
  startAudio();
  env->scheduleMusicChange("a.mod.tag");
  EXPECT_TRUE(env->isMusicChangeScheduled());
  env->scheduleMusicChange("b.mod.tag");
  EXPECT_STREQ(env->getScheduledMusicName(), "b.mod.tag") << "a newer request replaces a waiting one";
  env->scheduleMusicChange(nullptr);
  env->renderAudio(buffer.get());
  EXPECT_FALSE(env->isMusicChangeScheduled());
  EXPECT_STREQ(env->getScheduledMusicName(), "b.mod.tag") << "kept after it is carried out";

  env->scheduleMusicChange("b.mod.tag");
  EXPECT_FALSE(env->isMusicChangeScheduled()) << "asking again leaves the music undisturbed";
  env->stopMusic();
  EXPECT_TRUE(env->isMusicChangeScheduled());
  EXPECT_STREQ(env->getScheduledMusicName(), "");
  env->doScheduledAudioEvents();
  env->scheduleMusicChange("b.mod.tag");
  EXPECT_TRUE(env->isMusicChangeScheduled()) << "after silence the same name starts again";

  std::string longName(300, 'm');
  env->doScheduledAudioEvents();
  env->scheduleMusicChange(longName.c_str());
  EXPECT_EQ(strlen(env->getScheduledMusicName()), 255u);
}

TEST_F(EnvironmentAudioTest, TheSongIsDecodedWhenAskedForAndHandedOverWhole) {
  startAudio();
  const std::string menu = data.path + "/menu.mod.tag";
  const std::string race = data.path + "/race.mod.tag";
  ASSERT_TRUE(ModBuilder::writePackedSong(menu, 4));
  ASSERT_TRUE(ModBuilder::writePackedSong(race, 6));

  env->scheduleMusicChange(menu.c_str());
  env->scheduleMusicChange("");
  env->scheduleMusicChange(race.c_str());
  // The files go before the audio thread runs: it must not need them.
  ASSERT_EQ(remove(menu.c_str()), 0);
  ASSERT_EQ(remove(race.c_str()), 0);
  env->renderAudio(buffer.get());
  EXPECT_TRUE(env->getModPlayer()->playing);
  EXPECT_EQ(env->getModPlayer()->song.channels, 6) << "the latest request is the one that plays";

  env->stopMusic();
  env->renderAudio(buffer.get());
  EXPECT_FALSE(env->getModPlayer()->playing);
  EXPECT_TRUE(env->getModPlayer()->song.isEmpty());

  env->scheduleMusicChange(menu.c_str());
  env->renderAudio(buffer.get());
  EXPECT_TRUE(env->getModPlayer()->song.isEmpty()) << "a missing file is silence";
}

TEST_F(EnvironmentAudioTest, RequestsAreCarriedOutBetweenBuffers) {
  startAudio();
  std::atomic<int> deletions{0};
  static Game::SampleFormat f(8, 1);
  Game::SampleChunk loop(&f, 1000, 22050);
  memset(loop.data, 40, size_t(loop.bytes));
  env->getEngineSoundChannel()->playSample(&loop, 22050, true);
  env->getSfxChannel()->playSample(&loop, 22050, true);

  env->scheduleSampleDeletion(new CountedSample(&deletions));
  env->scheduleSampleDeletion(new CountedSample(&deletions));
  env->stopSoundEffects();
  EXPECT_EQ(deletions, 0) << "nothing is freed on the main thread while there is a mixer";
  EXPECT_EQ(env->getPendingSampleDeletions(), 2);
  EXPECT_TRUE(env->getSfxChannel()->isActive());

  env->renderAudio(buffer.get());
  EXPECT_EQ(deletions, 2);
  EXPECT_EQ(env->getPendingSampleDeletions(), 0);
  EXPECT_FALSE(env->getEngineSoundChannel()->isActive());
  EXPECT_FALSE(env->getSfxChannel()->isActive());
  EXPECT_FALSE(env->isSfxStopScheduled());
}

// A car dropped while its engine still sounds (a restart, a replay) hands
// over the very chunk the engine channel plays; the next buffer must not mix
// it after freeing it. The effects channel's own chunk plays on.
TEST_F(EnvironmentAudioTest, AChunkStillPlayingIsStoppedBeforeItIsFreed) {
  startAudio();
  std::atomic<int> deletions{0};
  auto* engine = new CountedSample(&deletions);
  static Game::SampleFormat f(8, 1);
  Game::SampleChunk other(&f, 1000, 22050);
  memset(other.data, 40, size_t(other.bytes));
  env->getEngineSoundChannel()->playSample(engine, 22050, true);
  env->getSfxChannel()->playSample(&other, 22050, true);

  env->scheduleSampleDeletion(engine);
  env->renderAudio(buffer.get());
  EXPECT_EQ(deletions, 1);
  EXPECT_FALSE(env->getEngineSoundChannel()->isActive());
  EXPECT_TRUE(env->getSfxChannel()->isActive());
  EXPECT_EQ(env->getSfxChannel()->getSample(), &other);
  env->renderAudio(buffer.get());
}

TEST_F(EnvironmentAudioTest, DestroyingCarriesOutWhatIsPending) {
  startAudio();
  std::atomic<int> deletions{0};
  env->scheduleSampleDeletion(new CountedSample(&deletions));
  env->stopMusic();
  env.reset();
  EXPECT_EQ(deletions, 1);
  EXPECT_TRUE(data.exists("settings.tag"));
}

// The audio thread renders buffers while the main thread asks for music and
// hands over samples, some of them still playing, as in a game switching
// screens. Run under the thread and address sanitizers (its suite name puts
// it in the ThreadSanitizer run), it shows the hand-over safe; the counts show
// every sample freed exactly once and every accepted music request carried out.
using EnvironmentAudioThreadTest = EnvironmentAudioTest;

TEST_F(EnvironmentAudioThreadTest, HandOverUnderAnAudioThread) {
  startAudio();
  const int Samples = 2000;
  std::vector<std::atomic<int>> freed(Samples);
  for (auto& n : freed) n = 0;
  std::atomic<bool> running{true};
  std::atomic<int> buffers{0};
  Game::SampleFormat f(16, 1);
  Game::SampleChunk audioBuffer(&f, 64, 22050);

  std::thread audio([&] {
    while (running.load()) {
      env->renderAudio(&audioBuffer);
      buffers.fetch_add(1);
    }
    env->renderAudio(&audioBuffer);
  });
  // On a busy machine the audio thread may not be scheduled before the main
  // thread is done; the hand-over is only tested while both really run.
  while (buffers.load() == 0) std::this_thread::yield();

  const char* names[] = {"one.mod.tag", "two.mod.tag", ""};
  int accepted = 0;
  std::string last;
  for (int i = 0; i < Samples; i++) {
    // Every other sample is handed over while the engine channel plays it,
    // as a dropped car's engine is.
    auto* sample = new CountedSample(&freed[size_t(i)]);
    if (i % 2 == 0) env->getEngineSoundChannel()->playSample(sample, 22050, true);
    env->scheduleSampleDeletion(sample);
    const char* name = names[i % 3];
    env->scheduleMusicChange(name);
    // Only the main thread writes the name, and only when a request is taken.
    if (last != env->getScheduledMusicName()) {
      accepted++;
      last = env->getScheduledMusicName();
    }
    if (i % 64 == 0) std::this_thread::yield();
  }
  running = false;
  audio.join();

  EXPECT_FALSE(env->isMusicChangeScheduled()) << "the last request was carried out";
  EXPECT_GT(accepted, 0);
  EXPECT_GT(buffers.load(), 0);
  env->doScheduledAudioEvents();
  for (int i = 0; i < Samples; i++) ASSERT_EQ(freed[size_t(i)].load(), 1) << "sample " << i;
}

}  // namespace
