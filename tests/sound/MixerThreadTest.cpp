// The main thread changes channels while the audio thread mixes them: these
// tests run both at once and check that a channel never ends up playing one
// chunk with another chunk's position or loop.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <random>
#include <thread>

#include "Mixer.h"

using Game::SampleChunk;
using Game::SampleFormat;

namespace {

std::unique_ptr<SampleChunk> filledChunk(int length, int value) {
  SampleFormat f(8, 1);
  auto c = std::make_unique<SampleChunk>(&f, length, 22050);
  for (int i = 0; i < length; ++i) c->data[i] = Game::Sample8(value);
  return c;
}

// Renders into its own buffer on a second thread until told to stop.
class AudioThread {
public:
  AudioThread(Mixer* m, int frames) : mixer(m), frames(frames) {
    thread = std::thread([this] {
      SampleFormat f(16, 1);
      SampleChunk buffer(&f, this->frames, 22050);
      while (!done.load(std::memory_order_acquire)) {
        mixer->render(&buffer);
        renders.fetch_add(1, std::memory_order_release);
      }
    });
  }
  ~AudioThread() { finish(); }
  void finish() {
    done.store(true, std::memory_order_release);
    if (thread.joinable()) thread.join();
  }
  // Waits until n more buffers have been rendered from now.
  // Spins first, so that the caller goes on while the audio thread is
  // already into its next buffer.
  void waitRenders(int n) {
    long target = renders.load(std::memory_order_acquire) + n;
    for (int spins = 0; renders.load(std::memory_order_acquire) < target; ++spins)
      if (spins > 20000) std::this_thread::yield();
  }

  Mixer* mixer;
  int frames;
  std::atomic<bool> done{false};
  std::atomic<long> renders{0};
  std::thread thread;
};

// The looping chunk's loop ends at its end, so once started it never stops
// by itself; the one-shot chunk is long, so its position runs far past the
// looping chunk's length.
struct Chunks {
  std::unique_ptr<SampleChunk> looping = filledChunk(300, 1);
  std::unique_ptr<SampleChunk> oneShot = filledChunk(60000, 2);
  std::unique_ptr<SampleChunk> shortLoop = filledChunk(20, 3);

  // Whether a channel view pairs its chunk with that chunk's own loop and a
  // position the chunk can have reached.
  bool consistent(const Channel::Snapshot& s) const {
    if (!s.sample) return true;
    if (s.sample == looping.get()) return s.loopStart == 100 && s.loopLength == 200 && s.pos >= 0 && s.pos < 305;
    if (s.sample == oneShot.get()) return s.loopStart == 0 && s.loopLength == 0 && s.pos >= 0 && s.pos <= 60005;
    if (s.sample == shortLoop.get()) return s.loopStart == 5 && s.loopLength == 10 && s.pos >= 0 && s.pos < 25;
    return false;
  }
};

}  // namespace

TEST(MixerThreadTest, StartNeverInheritsThePositionOfTheChunkBeingMixed) {
  Chunks chunks;
  Mixer mixer(22050, 1);
  Channel* ch = mixer.getChannel(0);
  AudioThread audio(&mixer, 1024);
  std::mt19937 rng(5);
  int broken = 0;
  for (int i = 0; i < 1000; ++i) {
    ch->start(chunks.oneShot.get(), 22050 + int(rng() % 66150), 0, 0);
    if (rng() % 2) ch->setPosition(1000 + int(rng() % 58000));
    audio.waitRenders(1);
    // Started while the audio thread may be in the middle of the one-shot
    // chunk: an advance written back from that mix would push the looping
    // chunk past its end and silence it.
    ch->start(chunks.looping.get(), 22050 + int(rng() % 22050), 100, 200);
    audio.waitRenders(2);
    Channel::Snapshot s = ch->getSnapshot();
    if (s.sample != chunks.looping.get() || !chunks.consistent(s)) ++broken;
  }
  audio.finish();
  EXPECT_EQ(broken, 0);
}

namespace {

// On the audio thread, between output frames: restarts or stops the channel
// that the main thread is changing at the same time, and checks every view
// of it.
class RacingTicker : public Ticker {
public:
  RacingTicker(Channel* c, const Chunks* k) : channel(c), chunks(k) {}
  void tick() override {
    switch (rng() % 4) {
      case 0:
        channel->start(chunks->shortLoop.get(), 11025 + int(rng() % 66150), 5, 10);
        break;
      case 1:
        channel->stop();
        break;
      case 2:
        channel->setPosition(int(rng() % 20));
        break;
      default:
        break;
    }
    if (!chunks->consistent(channel->getSnapshot())) broken.fetch_add(1, std::memory_order_relaxed);
    ticks.fetch_add(1, std::memory_order_relaxed);
  }
  Channel* channel;
  const Chunks* chunks;
  std::mt19937 rng{11};
  std::atomic<int> broken{0};
  std::atomic<int> ticks{0};
};

}  // namespace

TEST(MixerThreadTest, TwoThreadsChangingOneChannelKeepItConsistent) {
  Chunks chunks;
  Mixer mixer(22050, 2);
  Channel* ch = mixer.getChannel(0);
  RacingTicker ticker(ch, &chunks);
  mixer.installTicker(&ticker, 2205);  // every 10 output frames
  AudioThread audio(&mixer, 512);
  std::mt19937 rng(17);
  int broken = 0;
  for (int i = 0; i < 40000 || ticker.ticks.load(std::memory_order_relaxed) < 20000; ++i) {
    switch (rng() % 6) {
      case 0:
        ch->start(chunks.looping.get(), 11025 + int(rng() % 66150), 100, 200);
        break;
      case 1:
        ch->playSample(chunks.oneShot.get(), 11025 + int(rng() % 66150), false);
        break;
      case 2:
        ch->setFrequency(int(rng() % 88200));
        break;
      case 3:
        ch->setVolume(int(rng() % 65));
        break;
      case 4:
        ch->setPosition(int(rng() % 20));
        break;
      default:
        mixer.getChannel(1)->playSample(chunks.looping.get(), 22050, true);
        break;
    }
    if (!chunks.consistent(ch->getSnapshot())) ++broken;
  }
  audio.waitRenders(2);
  audio.finish();
  EXPECT_EQ(broken, 0);
  EXPECT_EQ(ticker.broken.load(), 0);
  EXPECT_GT(ticker.ticks.load(), 0);
}
