#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "Mixer.h"

using Game::SampleChunk;
using Game::SampleFormat;

namespace {

// An 8-bit mono chunk whose frame i holds values[i].
std::unique_ptr<SampleChunk> chunk8(const std::vector<int>& values, int rate = 22050) {
  SampleFormat f(8, 1);
  auto c = std::make_unique<SampleChunk>(&f, int(values.size()), rate);
  for (size_t i = 0; i < values.size(); ++i) c->setSample(int(i), 0, SampleChunk::Sample(values[i]));
  return c;
}

std::unique_ptr<SampleChunk> chunk16(const std::vector<int>& values, int rate = 22050) {
  SampleFormat f(16, 1);
  auto c = std::make_unique<SampleChunk>(&f, int(values.size()), rate);
  for (size_t i = 0; i < values.size(); ++i) c->setSample(int(i), 0, SampleChunk::Sample(values[i]));
  return c;
}

// Frame i holds i, so the values a channel yields at volume 1 are the frame
// numbers it visits (up to 127).
std::unique_ptr<SampleChunk> rampChunk(int length) {
  std::vector<int> v(static_cast<size_t>(length));
  for (int i = 0; i < length; ++i) v[size_t(i)] = i % 128;
  return chunk8(v);
}

std::vector<int> playFrames(Channel& ch, int n) {
  std::vector<int> out;
  for (int i = 0; i < n; ++i) out.push_back(ch.play());
  return out;
}

std::vector<int> range(int from, int to) {  // from ... to inclusive
  std::vector<int> v;
  for (int i = from; i <= to; ++i) v.push_back(i);
  return v;
}

std::vector<int> concat(std::initializer_list<std::vector<int>> parts) {
  std::vector<int> v;
  for (auto& p : parts) v.insert(v.end(), p.begin(), p.end());
  return v;
}

// The channel algorithm written out frame by frame with a separate fraction
// counter, to hold the mixer's run-at-a-time mixing against.
struct ReferenceChannel {
  const SampleChunk* sample = nullptr;
  int pos = 0, counter = 0, hspeed = 0, lspeed = 0, loopStart = 0, loopLength = 0, volume = 64;

  void start(const SampleChunk* s, int freq, int outputFreq, int ls, int ll) {
    sample = s;
    pos = counter = 0;
    loopStart = ls;
    loopLength = ll;
    hspeed = freq / outputFreq;
    lspeed = int(int64_t(freq % outputFreq) * 65536 / outputFreq);
  }

  int play() {
    if (!sample) return 0;
    if (loopLength != 0 && pos >= loopStart + loopLength) pos -= loopLength;
    if (pos >= sample->length) {
      sample = nullptr;
      return 0;
    }
    // Linear interpolation towards the next frame: inside the loop or the
    // chunk the one after, from a loop's last frame its first, and from the
    // last frame of a chunk that stops (or past a loop) the frame itself.
    const int loopEnd = loopStart + loopLength;
    const int limit = loopLength != 0 && loopEnd < sample->length ? loopEnd : sample->length;
    int next = pos;
    if (pos + 1 < limit)
      next = pos + 1;
    else if (loopLength != 0 && pos + 1 == loopEnd && loopStart >= 0 && loopStart < sample->length)
      next = loopStart;
    int v;
    if (sample->format.bytesPerSample == 1) {
      const int a = sample->data[pos], b = sample->data[next];
      v = int16_t((int64_t(a * 256 + (b - a) * (counter >> 8)) * volume) >> 8);
    } else {
      const int16_t* w = reinterpret_cast<const int16_t*>(sample->data);
      const int64_t a = w[pos], b = w[next];
      v = int16_t(((a + (((b - a) * counter) >> 16)) * volume) >> 8);
    }
    counter += lspeed;
    pos += hspeed;
    if (counter > 0xFFFF) {
      counter -= 0x10000;
      pos++;
    }
    return v;
  }
};

// A long one-shot chunk played at the output rate: the channel's position
// is then the number of output frames mixed since it started.
class FrameClock {
public:
  explicit FrameClock(Mixer* m, int ch = 0) : chunk(rampChunk(200000)), channel(m->getChannel(ch)) {
    channel->setVolume(0);
    channel->start(chunk.get(), m->outputFreq, 0, 0);
  }
  int frames() const { return channel->getPosition(); }
  std::unique_ptr<SampleChunk> chunk;
  Channel* channel;
};

class CountingTicker : public Ticker {
public:
  explicit CountingTicker(const FrameClock* c) : clock(c) {}
  void tick() override { at.push_back(clock->frames()); }
  const FrameClock* clock;
  std::vector<int> at;
};

}  // namespace

TEST(ChannelTest, NewChannelIsIdleAtFullVolume) {
  Channel ch(22050);
  EXPECT_FALSE(ch.isActive());
  EXPECT_EQ(ch.getSample(), nullptr);
  EXPECT_EQ(ch.getVolume(), 64);
  EXPECT_EQ(ch.getPosition(), 0);
  EXPECT_EQ(ch.getCounter(), 0);
  EXPECT_EQ(ch.getFrequency(), 0);
  EXPECT_EQ(ch.getHSpeed(), 0);
  EXPECT_EQ(ch.getLSpeed(), 0);
  EXPECT_EQ(ch.getLoopStart(), 0);
  EXPECT_EQ(ch.getLoopLength(), 0);
  EXPECT_EQ(ch.getOutputFrequency(), 22050);
  EXPECT_EQ(ch.play(), 0);
}

TEST(ChannelTest, SetFrequencySteps) {
  struct Case {
    int outputFreq, freq, hspeed, lspeed;
  } cases[] = {
      {22050, 22050, 1, 0},      // one chunk frame per output frame
      {22050, 11025, 0, 32768},  // each frame twice
      {22050, 8192, 0, 24347},
      {22050, 8363, 0, 24856},
      {22050, 44100, 2, 0},
      {22050, 33075, 1, 32768},
      {22050, 0, 0, 0},
      {44100, 8363, 0, 12428},
      {44100, 22050, 0, 32768},
      {8000, 31677, 3, 62889},
      // (freq mod output) * 65536 does not fit 32 bits here.
      {48000, 2000000000, 41666, 43690},
      {1, 2147483647, 2147483647 >> 16, 0xFFFF},
      // No meaning: the channel holds its frame.
      {22050, -11025, 0, 0},
      {0, 22050, 0, 0},
      {-22050, 22050, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.outputFreq << " Hz output, " << c.freq << " Hz");
    Channel ch(c.outputFreq);
    ch.setFrequency(c.freq);
    EXPECT_EQ(ch.getFrequency(), c.freq);
    if (c.outputFreq == 1) {
      // hspeed would need more than 16 bits of whole frames... it has 32.
      EXPECT_EQ(ch.getHSpeed(), 2147483647);
      EXPECT_EQ(ch.getLSpeed(), 0);
      continue;
    }
    EXPECT_EQ(ch.getHSpeed(), c.hspeed);
    EXPECT_EQ(ch.getLSpeed(), c.lspeed);
  }
}

TEST(ChannelTest, OutputFrequencyTakesEffectWithNextSetFrequency) {
  Channel ch(22050);
  ch.setFrequency(22050);
  ch.setOutputFrequency(44100);
  EXPECT_EQ(ch.getHSpeed(), 1);
  EXPECT_EQ(ch.getLSpeed(), 0);
  ch.setFrequency(22050);
  EXPECT_EQ(ch.getHSpeed(), 0);
  EXPECT_EQ(ch.getLSpeed(), 32768);
}

TEST(ChannelTest, PitchChangeKeepsPositionAndFraction) {
  auto c = rampChunk(100);
  Channel ch(22050);
  ch.setVolume(1);
  ch.start(c.get(), 11025, 0, 0);
  EXPECT_EQ(playFrames(ch, 5), (std::vector<int>{0, 0, 1, 1, 2}));
  EXPECT_EQ(ch.getPosition(), 2);
  EXPECT_EQ(ch.getCounter(), 32768);
  ch.setFrequency(44100);
  EXPECT_EQ(ch.getPosition(), 2);
  EXPECT_EQ(ch.getCounter(), 32768);
  EXPECT_EQ(playFrames(ch, 3), (std::vector<int>{2, 4, 6}));
}

TEST(ChannelTest, OneShotAndLoopingChunks) {
  struct Case {
    const char* name;
    int length, freq, loopStart, loopLength;
    std::vector<int> frames;
    bool activeAfter;
  } cases[] = {
      {"one-shot at the output rate", 100, 22050, 0, 0, concat({range(0, 99), std::vector<int>(5, 0)}), false},
      {"loop ending at the chunk's end", 30, 22050, 10, 20, concat({range(0, 29), range(10, 29), range(10, 29)}),
       true},
      {"loop reaching past the end stops at the end", 30, 22050, 10, 30, concat({range(0, 29), {0, 0}}), false},
      {"loop inside the chunk", 30, 22050, 5, 5, concat({range(0, 9), range(5, 9), range(5, 9)}), true},
      {"half speed plays each frame twice", 4, 11025, 0, 0, {0, 0, 1, 1, 2, 2, 3, 3, 0}, false},
      {"double speed wraps by the loop length", 30, 44100, 10, 20, concat({{0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20,
                                                                            22, 24, 26, 28, 10, 12}}),
       true},
      // The loop test subtracts the loop length once per frame, so a step
      // wider than the loop walks on past it until the chunk ends.
      {"step wider than the loop", 30, 110250, 10, 2, {0, 5, 10, 13, 16, 19, 22, 25, 28, 0}, false},
      {"zero rate holds the first frame", 10, 0, 0, 0, {0, 0, 0, 0}, true},
      {"empty chunk ends at once", 0, 22050, 0, 0, {0}, false},
      {"negative loop length", 30, 22050, 10, -5, {0, 1, 2, 3, 4, 10, 16, 22, 28, 0}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto chunk = rampChunk(c.length);
    Channel ch(22050);
    ch.setVolume(1);
    ch.start(chunk.get(), c.freq, c.loopStart, c.loopLength);
    EXPECT_TRUE(ch.isActive());
    EXPECT_EQ(playFrames(ch, int(c.frames.size())), c.frames);
    EXPECT_EQ(ch.isActive(), c.activeAfter);
  }
}

TEST(ChannelTest, InterpolatesBetweenFrames) {
  // Between two chunk frames a channel yields the straight line between them:
  // no stair steps at any pitch. At a loop's end the line runs to the loop's
  // first frame; at the end of a one-shot chunk the last frame holds.
  struct Case {
    const char* name;
    bool wide;
    std::vector<int> frames;
    int freq, loopStart, loopLength;
    std::vector<int> values;  // at volume 64
  } cases[] = {
      {"half speed", false, {0, 100, -100}, 11025, 0, 0, {0, 3200, 6400, 0, -6400, -6400, 0}},
      // A step just under a quarter; 8-bit frames take the fraction to 1/256.
      {"a quarter of the way", false, {0, 64}, 5512, 0, 0, {0, 1008, 2032, 3056, 4080, 4096}},
      {"a loop's end leans to its start", false, {10, 20, 30}, 11025, 1, 2, {640, 960, 1280, 1600, 1920, 1600, 1280}},
      {"16-bit frames", true, {0, 32000, -32000}, 11025, 0, 0, {0, 4000, 8000, 0, -8000, -8000, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto chunk = c.wide ? chunk16(c.frames) : chunk8(c.frames);
    Channel ch(22050);
    ch.start(chunk.get(), c.freq, c.loopStart, c.loopLength);
    EXPECT_EQ(playFrames(ch, int(c.values.size())), c.values);
  }
}

TEST(ChannelTest, OneShotEndLeavesChannelIdleAndReportsNoSample) {
  auto c = rampChunk(100);
  Channel ch(22050);
  ch.start(c.get(), 22050, 0, 0);
  playFrames(ch, 100);
  EXPECT_TRUE(ch.isActive());
  EXPECT_EQ(ch.play(), 0);
  EXPECT_FALSE(ch.isActive());
  EXPECT_EQ(ch.getSample(), nullptr);
  EXPECT_EQ(ch.getPosition(), 100);
}

TEST(ChannelTest, PlaySampleLoopsWholeChunk) {
  auto c = rampChunk(8);
  Channel ch(22050);
  ch.setVolume(1);
  ch.playSample(c.get(), 22050, true);
  EXPECT_EQ(ch.getLoopStart(), 0);
  EXPECT_EQ(ch.getLoopLength(), 8);
  EXPECT_EQ(playFrames(ch, 20), concat({range(0, 7), range(0, 7), range(0, 3)}));
  ch.playSample(c.get(), 22050, false);
  EXPECT_EQ(ch.getLoopLength(), 0);
  EXPECT_EQ(playFrames(ch, 9), concat({range(0, 7), {0}}));
  EXPECT_FALSE(ch.isActive());
}

TEST(ChannelTest, StartRestartsButKeepsVolume) {
  auto c = rampChunk(50);
  Channel ch(22050);
  ch.setVolume(2);
  ch.start(c.get(), 22050, 0, 0);
  playFrames(ch, 20);
  ch.start(c.get(), 11025, 3, 4);
  EXPECT_EQ(ch.getPosition(), 0);
  EXPECT_EQ(ch.getCounter(), 0);
  EXPECT_EQ(ch.getVolume(), 2);
  EXPECT_EQ(ch.getLoopStart(), 3);
  EXPECT_EQ(ch.getLoopLength(), 4);
  EXPECT_EQ(ch.getFrequency(), 11025);
  EXPECT_EQ(playFrames(ch, 3), (std::vector<int>{0, 1, 2})) << "half way between frames 0 and 1";
}

TEST(ChannelTest, StopKeepsEverythingButTheSample) {
  auto c = rampChunk(50);
  Channel ch(22050);
  ch.start(c.get(), 11025, 4, 6);
  ch.setVolume(9);
  playFrames(ch, 7);
  ch.stop();
  EXPECT_FALSE(ch.isActive());
  EXPECT_EQ(ch.getSample(), nullptr);
  EXPECT_EQ(ch.getPosition(), 3);
  EXPECT_EQ(ch.getCounter(), 32768);
  EXPECT_EQ(ch.getLoopStart(), 4);
  EXPECT_EQ(ch.getLoopLength(), 6);
  EXPECT_EQ(ch.getVolume(), 9);
  EXPECT_EQ(ch.getHSpeed(), 0);
  EXPECT_EQ(ch.play(), 0);
  EXPECT_EQ(ch.getPosition(), 3);
}

// A chunk about to be freed is stopped only where it still plays: a channel
// that has moved on to another chunk, or is idle, is left as it is.
TEST(ChannelTest, StopIfPlayingStopsOnlyThatChunk) {
  auto a = rampChunk(50);
  auto b = rampChunk(50);
  struct Case {
    const char* what;
    Game::SampleChunk* playing;  // null: idle
    bool stoppedBefore;
    bool expectStopped;
  } cases[] = {
      {"playing the chunk", a.get(), false, true},
      {"playing another chunk", b.get(), false, false},
      {"idle after the chunk", a.get(), true, false},
      {"never started", nullptr, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Channel ch(22050);
    if (c.playing) ch.start(c.playing, 22050, 0, 50);
    playFrames(ch, 5);
    if (c.stoppedBefore) ch.stop();
    const bool wasActive = ch.isActive();
    EXPECT_EQ(ch.stopIfPlaying(a.get()), c.expectStopped);
    EXPECT_EQ(ch.isActive(), wasActive && !c.expectStopped);
    if (c.playing == b.get()) {
      EXPECT_EQ(ch.getSample(), b.get());
    }
  }
}

TEST(ChannelTest, SetSampleKeepsPositionPitchAndLoop) {
  auto a = rampChunk(50);
  std::vector<int> v(50);
  for (int i = 0; i < 50; ++i) v[size_t(i)] = 100 - i;
  auto b = chunk8(v);
  Channel ch(22050);
  ch.setVolume(1);
  ch.start(a.get(), 22050, 10, 5);
  playFrames(ch, 12);
  ch.setSample(b.get());
  EXPECT_EQ(ch.getSample(), b.get());
  EXPECT_EQ(ch.getPosition(), 12);
  EXPECT_EQ(ch.getLoopStart(), 10);
  EXPECT_EQ(ch.getLoopLength(), 5);
  EXPECT_EQ(playFrames(ch, 5), (std::vector<int>{88, 87, 86, 90, 89}));
  // Giving an idle channel a chunk makes it play from where it stood.
  ch.stop();
  ch.setSample(a.get());
  EXPECT_TRUE(ch.isActive());
  EXPECT_EQ(ch.play(), 12);
  ch.setSample(nullptr);
  EXPECT_FALSE(ch.isActive());
}

TEST(ChannelTest, SetPosition) {
  auto c = rampChunk(40);
  Channel ch(22050);
  ch.setVolume(1);
  ch.start(c.get(), 11025, 0, 0);
  ch.play();
  ch.setPosition(30);
  EXPECT_EQ(ch.getCounter(), 32768);
  EXPECT_EQ(playFrames(ch, 3), (std::vector<int>{30, 31, 31}));
  // Positions outside the chunk end the sound instead of reading outside it.
  for (int pos : {40, 1000000, -1, -2147483647 - 1}) {
    ch.start(c.get(), 22050, 0, 0);
    ch.setPosition(pos);
    EXPECT_EQ(ch.play(), 0) << pos;
    EXPECT_FALSE(ch.isActive()) << pos;
  }
}

TEST(ChannelTest, SampleValuesAndVolumes) {
  struct Case {
    int bits, sample, volume, value;
  } cases[] = {
      {8, -128, 64, -8192},   {8, 127, 64, 8128},       {16, -32768, 64, -8192}, {16, 32767, 64, 8191},
      {8, 1, 64, 64},         {16, 12345, 64, 3086},    {16, -12345, 64, -3087},  // arithmetic shift
      {8, 100, 32, 3200},     {16, 256, 1, 1},          {16, 255, 1, 0},
      {8, 127, 255, 32385},   {8, -128, 255, -32640},   {8, -128, 256, -32768},
      // Kept to 16 bits: the module player's set-volume can go past 64.
      {8, 127, 300, 38100 - 65536}, {16, -32768, 300, 27136}, {16, 32767, 1000000, int16_t(((32767LL * 1000000) >> 8) & 0xFFFF)},
      {8, 100, -64, -6400},   {8, 77, 0, 0},            {16, -1, 0, 0},
      // Either side of the volumes whose 8-bit products fit 16 bits unwrapped.
      {8, -128, -255, 32640}, {8, -128, -256, -32768},  {8, 127, 257, 32639}, {8, -128, 257, 32640},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bits << "-bit " << c.sample << " at volume " << c.volume);
    auto chunk = c.bits == 8 ? chunk8({c.sample}) : chunk16({c.sample});
    Channel ch(22050);
    ch.setVolume(c.volume);
    ch.start(chunk.get(), 22050, 0, 1);
    EXPECT_EQ(ch.play(), c.value);
    EXPECT_EQ(ch.play(), c.value);
  }
}

TEST(ChannelTest, MutedChannelKeepsAdvancing) {
  auto c = rampChunk(10);
  Channel ch(22050);
  ch.setVolume(0);
  ch.start(c.get(), 22050, 0, 0);
  EXPECT_EQ(playFrames(ch, 6), std::vector<int>(6, 0));
  EXPECT_EQ(ch.getPosition(), 6);
  ch.setVolume(1);
  EXPECT_EQ(playFrames(ch, 5), (std::vector<int>{6, 7, 8, 9, 0}));
  EXPECT_FALSE(ch.isActive());
}

TEST(ChannelTest, StereoChunkIsPlayedAsMono) {
  // Frames are taken as consecutive elements: the first half of the data.
  SampleFormat f(8, 2);
  SampleChunk c(&f, 4, 22050);
  for (int i = 0; i < 8; ++i) c.data[i] = Game::Sample8(i + 1);
  Channel ch(22050);
  ch.setVolume(1);
  ch.start(&c, 22050, 0, 0);
  EXPECT_EQ(playFrames(ch, 5), (std::vector<int>{1, 2, 3, 4, 0}));
}

TEST(ChannelTest, UnplayableChunksStepInSilence) {
  SampleFormat f32(32, 1);
  SampleChunk wide(&f32, 5, 22050);
  std::memset(wide.data, 0x11, size_t(wide.bytes));
  SampleFormat f8(8, 1);
  SampleChunk empty(&f8, static_cast<Game::Sample8*>(nullptr), 5, 22050);
  for (SampleChunk* c : {&wide, &empty}) {
    Channel ch(22050);
    ch.start(c, 22050, 0, 0);
    EXPECT_EQ(playFrames(ch, 5), std::vector<int>(5, 0));
    EXPECT_TRUE(ch.isActive());
    EXPECT_EQ(ch.getPosition(), 5);
    EXPECT_EQ(ch.play(), 0);
    EXPECT_FALSE(ch.isActive());
  }
}

TEST(ChannelTest, StartWithoutSampleIsIdle) {
  Channel ch(22050);
  ch.start(nullptr, 22050, 0, 0);
  EXPECT_FALSE(ch.isActive());
  ch.playSample(nullptr, 22050, true);
  EXPECT_FALSE(ch.isActive());
  EXPECT_EQ(ch.getLoopLength(), 0);
}

TEST(ChannelTest, MixMatchesFrameByFramePlay) {
  // Run-at-a-time mixing must give exactly what the frame-by-frame algorithm
  // gives, across loops, ends, odd rates and both sample widths.
  std::mt19937 rng(1234);
  for (int trial = 0; trial < 300; ++trial) {
    int length = int(rng() % 400);
    std::vector<int> v(static_cast<size_t>(length));
    bool wide = rng() % 2;
    for (int& x : v) x = wide ? int(rng() % 65536) - 32768 : int(rng() % 256) - 128;
    auto c = wide ? chunk16(v) : chunk8(v);
    int out = (rng() % 2) ? 22050 : 44100;
    int freq = int(rng() % 100000);
    int loopStart = length ? int(rng() % uint32_t(length)) : 0;
    int loopLength = (rng() % 3) ? 0 : int(rng() % uint32_t(length + 20));
    int volume = int(rng() % 80);
    SCOPED_TRACE(testing::Message() << "trial " << trial);

    Channel ch(out);
    ch.setVolume(volume);
    ch.start(c.get(), freq, loopStart, loopLength);
    ReferenceChannel ref;
    ref.volume = volume;
    ref.start(c.get(), freq, out, loopStart, loopLength);

    std::vector<Sample32> sum(2000, 7);
    std::vector<Sample32> expected(2000, 7);
    for (int done = 0; done < 2000;) {
      int n = std::min(2000 - done, int(rng() % 700) + 1);
      ch.mix(sum.data() + done, n);
      for (int i = 0; i < n; ++i) expected[size_t(done + i)] += ref.play();
      done += n;
    }
    ASSERT_EQ(sum, expected);
    EXPECT_EQ(ch.isActive(), ref.sample != nullptr);
    if (ref.sample) {
      EXPECT_EQ(ch.getPosition(), ref.pos);
      EXPECT_EQ(ch.getCounter(), ref.counter);
    }
  }
}

TEST(MixerTest, Construction) {
  Mixer m(22050, 6);
  EXPECT_EQ(m.channelCount, 6);
  EXPECT_EQ(m.outputFreq, 22050);
  EXPECT_EQ(m.getTicker(), nullptr);
  EXPECT_EQ(m.getTickerCounter(), 0);
  EXPECT_EQ(m.getTickerInterval(), 0);
  for (int c = 0; c < 6; ++c) {
    ASSERT_NE(m.getChannel(c), nullptr);
    EXPECT_EQ(m.getChannel(c), &m.channel[c]);
    EXPECT_FALSE(m.getChannel(c)->isActive());
    EXPECT_EQ(m.getChannel(c)->getOutputFrequency(), 22050);
    EXPECT_EQ(m.getChannel(c)->getVolume(), 64);
  }
  EXPECT_EQ(m.getChannel(6), nullptr);
  EXPECT_EQ(m.getChannel(-1), nullptr);
  EXPECT_EQ(Mixer::EngineChannel, 4);
  EXPECT_EQ(Mixer::EffectChannel, 5);
}

TEST(MixerTest, PlaySampleFindsAChannel) {
  auto c = rampChunk(50);
  Mixer m(22050, 6);
  // The first idle channel but the last, then the last one over and over.
  for (int expected : {0, 1, 2, 3, 4, 5, 5}) {
    Channel* ch = m.playSample(c.get(), 11025, false);
    ASSERT_EQ(ch, m.getChannel(expected));
    EXPECT_TRUE(ch->isActive());
    EXPECT_EQ(ch->getFrequency(), 11025);
  }
  m.getChannel(2)->stop();
  EXPECT_EQ(m.playSample(c.get(), 22050, true), m.getChannel(2));
  EXPECT_EQ(m.getChannel(2)->getLoopLength(), 50);
  // A channel given by number is used busy or not; numbers of no channel give null.
  EXPECT_EQ(m.playSample(c.get(), 22050, false, 0), m.getChannel(0));
  EXPECT_EQ(m.playSample(c.get(), 22050, false, 6), nullptr);
  EXPECT_EQ(m.playSample(c.get(), 22050, false, -2), nullptr);
  Mixer none(22050, 0);
  EXPECT_EQ(none.playSample(c.get(), 22050, false), nullptr);
  Mixer negative(22050, -3);
  EXPECT_EQ(negative.channelCount, 0);
  EXPECT_EQ(negative.getChannel(0), nullptr);
  Mixer one(22050, 1);
  EXPECT_EQ(one.playSample(c.get(), 22050, false), one.getChannel(0));
}

TEST(MixerTest, MixingSumsAndShifts) {
  // A constant frame on every channel. Up to -1 dB of full scale the output is
  // the sum times the gain; beyond it the limiter holds it at that level
  // (29204 of 32767, 113 of 127), within a unit of rounding, and never wraps.
  struct Case {
    int bits, channels, sample, volume, gain;
    int value;  // of every output frame
    int slack;  // units it may fall short of it, towards 0
  } cases[] = {
      {16, 6, -128, 64, 256, -12288, 0},  // six channels at -8192
      {16, 6, 127, 64, 256, 12192, 0},
      {16, 1, 127, 64, 256, 2032, 0},
      {16, 3, -1, 64, 256, -48, 0},
      {16, 1, -1, 1, 256, -1, 0},  // arithmetic shift
      {16, 1, 127, 64, 512, 4064, 0},
      {16, 1, 127, 64, Mixer::GameGain, 8128 * Mixer::GameGain / 1024, 0},
      {16, 6, 127, 64, 0, 0, 0},
      {16, 16, -128, 64, 256, -29204, 1},  // -32768 would be full scale
      {16, 17, -128, 64, 256, -29204, 1},  // not the low 16 bits of -34816
      {16, 6, 127, 64, Mixer::MaxGain, 29204, 1},
      {16, 6, -128, 64, Mixer::MaxGain * 2, -29204, 1},  // the gain is kept to its largest
      {8, 1, 127, 64, 256, 31, 0},
      {8, 1, -128, 64, 256, -32, 0},
      {8, 6, -128, 64, 256, -113, 1},  // not the low 8 bits of -49152 >> 8
      {8, 4, 100, 64, 256, 100, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.channels << " channels of " << c.sample << " into " << c.bits
                                    << " bits at gain " << c.gain);
    auto chunk = chunk8({c.sample});
    Mixer m(22050, c.channels);
    m.setGain(c.gain);
    for (int ch = 0; ch < c.channels; ++ch) {
      m.getChannel(ch)->setVolume(c.volume);
      m.getChannel(ch)->start(chunk.get(), 22050, 0, 1);
    }
    SampleFormat f(c.bits, 1);
    SampleChunk out(&f, 3000, 22050);
    m.render(&out);
    for (int i = 0; i < out.length; ++i) {
      int v = c.bits == 16 ? reinterpret_cast<int16_t*>(out.data)[i] : out.data[i];
      const int shortBy = c.value < 0 ? v - c.value : c.value - v;
      ASSERT_TRUE(shortBy >= 0 && shortBy <= c.slack) << "frame " << i << ": " << v;
    }
  }
}

TEST(MixerTest, LimiterCatchesAPeakAndLetsGoOfIt) {
  // A loud burst that the gain would take far over full scale, then a quiet
  // tone: the burst comes out at the ceiling, never wrapped; the tone after it
  // is reduced at first and then, the reduction released, passes untouched.
  // The limiter carries its state from buffer to buffer.
  constexpr int Loud = 1000, Quiet = 22050;
  std::vector<int> v;
  for (int i = 0; i < Loud; ++i) v.push_back(i % 2 ? 20000 : -20000);
  for (int i = 0; i < Quiet; ++i) v.push_back(i % 2 ? 1000 : -1000);
  auto chunk = chunk16(v);
  const int gain = 8192;  // the quiet tone comes out at 2000, the burst would at 40000
  SampleFormat f(16, 1);
  std::vector<int> whole;
  {
    Mixer m(22050, 1);
    m.setGain(gain);
    m.getChannel(0)->start(chunk.get(), 22050, 0, 0);
    SampleChunk out(&f, Loud + Quiet, 22050);
    m.render(&out);
    whole.assign(reinterpret_cast<int16_t*>(out.data), reinterpret_cast<int16_t*>(out.data) + out.length);
  }
  for (int i = 0; i < Loud; ++i) {
    ASSERT_LE(std::abs(whole[size_t(i)]), 29204) << "frame " << i;
    ASSERT_GE(std::abs(whole[size_t(i)]), 29000) << "frame " << i;
    ASSERT_EQ(whole[size_t(i)] < 0, i % 2 == 0) << "frame " << i << " keeps its sign";
  }
  EXPECT_LT(std::abs(whole[Loud]), 1600) << "just after the burst the reduction still holds";
  EXPECT_GT(std::abs(whole[Loud]), 1000);
  for (int i = Loud + Quiet * 3 / 4; i < Loud + Quiet; ++i)
    ASSERT_EQ(std::abs(whole[size_t(i)]), 2000) << "frame " << i << ": released within 0.75 s";

  std::mt19937 rng(7);
  Mixer m(22050, 1);
  m.setGain(gain);
  m.getChannel(0)->start(chunk.get(), 22050, 0, 0);
  std::vector<int> pieces;
  while (pieces.size() < whole.size()) {
    SampleChunk out(&f, std::min(int(rng() % 3000) + 1, int(whole.size() - pieces.size())), 22050);
    m.render(&out);
    const int16_t* words = reinterpret_cast<int16_t*>(out.data);
    pieces.insert(pieces.end(), words, words + out.length);
  }
  EXPECT_EQ(pieces, whole);
}

TEST(MixerTest, IdleMixerRendersSilence) {
  Mixer m(22050, 6);
  SampleFormat f(16, 1);
  SampleChunk out(&f, 100, 22050);
  std::memset(out.data, 0x55, size_t(out.bytes));
  m.render(&out);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(reinterpret_cast<int16_t*>(out.data)[i], 0);
}

TEST(MixerTest, WritesExactlyLengthMonoFrames) {
  // A stereo output chunk of 2048 frames still gets 2048 values, one a frame.
  auto chunk = chunk8({10});
  Mixer m(22050, 6);
  m.getChannel(0)->start(chunk.get(), 22050, 0, 1);
  SampleFormat f(16, 2);
  SampleChunk out(&f, 2048, 22050);
  auto* words = reinterpret_cast<int16_t*>(out.data);
  for (int i = 0; i < 4096; ++i) words[i] = 12345;
  m.render(&out);
  for (int i = 0; i < 2048; ++i) ASSERT_EQ(words[i], 160) << i;
  for (int i = 2048; i < 4096; ++i) ASSERT_EQ(words[i], 12345) << i;
}

TEST(MixerTest, OtherOutputWidthsAreLeftAloneWithoutTicks) {
  Mixer m(22050, 2);
  FrameClock clock(&m);
  CountingTicker t(&clock);
  m.installTicker(&t, 22050);
  SampleFormat f(32, 1);
  SampleChunk out(&f, 64, 22050);
  std::memset(out.data, 0x5A, size_t(out.bytes));
  m.render(&out);
  for (int i = 0; i < out.bytes; ++i) ASSERT_EQ(uint8_t(out.data[i]), 0x5A);
  EXPECT_TRUE(t.at.empty());
  EXPECT_EQ(m.getTickerCounter(), 0);
  EXPECT_EQ(m.getChannel(0)->getPosition(), 0);
  m.render(nullptr);
}

TEST(MixerTest, TickerIntervalsAcrossBufferBoundaries) {
  struct Case {
    int outputFreq, hz, interval;
    std::vector<int> bufferSizes;
  } cases[] = {
      {22050, 50, 441, {100, 1000, 37, 4096, 1, 440, 441, 2048}},
      {44100, 50, 882, {881, 1, 882, 883, 5000, 512, 513}},
      {22050, 54, 408, {1024, 1024, 1024, 1024}},
      {22050, 13, 1696, {4096, 4096, 333}},
      {8000, 3, 2666, {1, 2, 3, 9000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.hz << " Hz at " << c.outputFreq);
    Mixer m(c.outputFreq, 6);
    FrameClock clock(&m, 3);
    CountingTicker t(&clock);
    m.installTicker(&t, c.hz);
    EXPECT_EQ(m.getTicker(), &t);
    EXPECT_EQ(m.getTickerInterval(), c.interval);
    SampleFormat f(16, 1);
    for (int size : c.bufferSizes) {
      SampleChunk out(&f, size, c.outputFreq);
      m.render(&out);
    }
    int total = 0;
    for (int s : c.bufferSizes) total += s;
    std::vector<int> expected;
    for (int at = c.interval; at <= total; at += c.interval) expected.push_back(at);
    EXPECT_EQ(t.at, expected);
    EXPECT_EQ(m.getTickerCounter(), total % c.interval);
  }
}

TEST(MixerTest, FractionalTickerRateNeverDrifts) {
  // Rates of whole and fractional ticks a second: tick k falls on output frame
  // floor(k × frames per tick), however the buffers cut the output (each
  // case stays inside the frame clock's 200000 frames).
  struct Case {
    int outputFreq, numerator, denominator;
    std::vector<int> bufferSizes;
  } cases[] = {
      {22050, 510, 5, {1024, 333, 4096, 1, 50000, 65536, 70000}},  // tempo 255: 102 Hz
      {22050, 64, 5, {4096, 4096, 4096, 4096, 4096, 170000}},       // tempo 32: 12.8 Hz
      {44100, 250, 5, {882, 881, 1, 100000}},                        // tempo 125: 50 Hz
      {22050, 274, 5, {7, 70000, 90000, 30000}},                     // tempo 137
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.numerator << "/" << c.denominator << " Hz at " << c.outputFreq);
    Mixer m(c.outputFreq, 6);
    FrameClock clock(&m, 3);
    CountingTicker t(&clock);
    m.installTicker(&t, c.numerator, c.denominator);
    SampleFormat f(16, 1);
    int64_t total = 0;
    for (int size : c.bufferSizes) {
      SampleChunk out(&f, size, c.outputFreq);
      m.render(&out);
      total += size;
    }
    const int64_t perTick = int64_t(c.outputFreq) * c.denominator;  // × 1 / numerator
    std::vector<int> expected;
    for (int64_t k = 1; k * perTick / c.numerator <= total; k++) expected.push_back(int(k * perTick / c.numerator));
    EXPECT_EQ(t.at, expected);
    EXPECT_EQ(int64_t(t.at.size()), total * c.numerator / perTick) << "no tick lost or gained";
  }
  // A rate that is not positive keeps the one installed before.
  Mixer m(22050, 1);
  CountingTicker t(nullptr);
  m.installTicker(&t, 250, 5);
  m.installTicker(&t, 0, 5);
  EXPECT_EQ(m.getTickerInterval(), 441);
  m.installTicker(&t, 250, 0);
  EXPECT_EQ(m.getTickerInterval(), 441);
}

namespace {

// Records, at each tick, how far the output has got, and changes a channel
// so that the test can see from which output frame the change is heard.
class VolumeTicker : public Ticker {
public:
  VolumeTicker(Mixer* m) : mixer(m) {}
  void tick() override {
    ++ticks;
    mixer->getChannel(0)->setVolume(ticks + 1);
  }
  Mixer* mixer;
  int ticks = 0;
};

}  // namespace

TEST(MixerTest, TickChangesAreHeardFromTheNextFrame) {
  auto chunk = chunk8({4});
  for (int bufferSize : {1, 100, 441, 442, 1000, 4096}) {
    SCOPED_TRACE(testing::Message() << "buffers of " << bufferSize);
    Mixer m(22050, 6);
    m.getChannel(0)->setVolume(1);
    m.getChannel(0)->start(chunk.get(), 22050, 0, 1);
    VolumeTicker t(&m);
    m.installTicker(&t, 50);
    SampleFormat f(16, 1);
    std::vector<int16_t> all;
    while (all.size() < 2000) {
      SampleChunk out(&f, bufferSize, 22050);
      m.render(&out);
      auto* w = reinterpret_cast<int16_t*>(out.data);
      all.insert(all.end(), w, w + bufferSize);
    }
    // Volume v gives 4 * v >> 2 = v.
    for (size_t i = 0; i < 2000; ++i) ASSERT_EQ(all[i], int(i / 441) + 1) << "frame " << i;
  }
}

namespace {

class TempoTicker : public Ticker {
public:
  explicit TempoTicker(Mixer* m, const FrameClock* clock) : mixer(m), clock(clock) {}
  void tick() override {
    at.push_back(clock->frames());
    // Like a tempo effect: reinstalling restarts the count at the new rate.
    if (at.size() == 2) mixer->installTicker(this, 100);
    if (at.size() == 4) mixer->installTicker(this, 0);
    if (at.size() == 6) mixer->installTicker(nullptr, 0);
  }
  Mixer* mixer;
  const FrameClock* clock;
  std::vector<int> at;
};

}  // namespace

TEST(MixerTest, TickerReinstalledFromItsTick) {
  Mixer m(22050, 6);
  FrameClock clock(&m);
  TempoTicker t(&m, &clock);
  m.installTicker(&t, 50);
  SampleFormat f(16, 1);
  SampleChunk out(&f, 5000, 22050);
  m.render(&out);
  // 441, 882, then every 220 frames, hz 0 keeping that rate, then none.
  EXPECT_EQ(t.at, (std::vector<int>{441, 882, 1102, 1322, 1542, 1762}));
  EXPECT_EQ(m.getTicker(), nullptr);
  EXPECT_EQ(m.getTickerInterval(), 220);
}

TEST(MixerTest, TickerEdgeRates) {
  // Installing with hz 0 before any rate was set, or a rate above the output
  // rate (an interval of 0 frames), never ticks and never crashes.
  for (int hz : {0, 30000, -5}) {
    Mixer m(22050, 2);
    FrameClock clock(&m);
    CountingTicker t(&clock);
    m.installTicker(&t, hz);
    SampleFormat f(16, 1);
    SampleChunk out(&f, 5000, 22050);
    m.render(&out);
    EXPECT_TRUE(t.at.empty()) << hz;
  }
}

namespace {

// Changes notes, pitches and volumes at random on every tick, on the mixer
// and on reference channels alike; before each change it brings the
// reference output up to the tick's frame.
class ScriptTicker : public Ticker {
public:
  ScriptTicker(Mixer* m, const std::vector<std::unique_ptr<SampleChunk>>* c, int bits)
      : mixer(m), chunks(c), bits(bits) {}

  void advanceReference(int toFrame) {
    while (int(expected.size()) < toFrame) {
      Sample32 sum = 0;
      for (auto& r : ref) sum += r.play();
      expected.push_back(bits == 16 ? int(int16_t(sum >> 2)) : int(int8_t(sum >> 8)));
    }
  }

  void tick() override {
    ++ticks;
    advanceReference(ticks * mixer->getTickerInterval());
    const int out = mixer->outputFreq;
    for (int c = 0; c < 6; ++c) {
      Channel* ch = mixer->getChannel(c);
      switch (rng() % 6) {
        case 0: {
          SampleChunk* s = (*chunks)[rng() % chunks->size()].get();
          int f = int(rng() % 40000), ls = int(rng() % uint32_t(s->length)), ll = int(rng() % 300);
          if (rng() % 2) ll = 0;
          ch->start(s, f, ls, ll);
          ref[c].start(s, f, out, ls, ll);
          break;
        }
        case 1: {
          int vol = int(rng() % 65);
          ch->setVolume(vol);
          ref[c].volume = vol;
          break;
        }
        case 2: {
          int f = int(rng() % 40000);
          ch->setFrequency(f);
          ref[c].hspeed = f / out;
          ref[c].lspeed = int(int64_t(f % out) * 65536 / out);
          break;
        }
        case 3:
          ch->stop();
          ref[c].sample = nullptr;
          break;
        default:
          break;
      }
    }
  }

  Mixer* mixer;
  const std::vector<std::unique_ptr<SampleChunk>>* chunks;
  int bits;
  int ticks = 0;
  ReferenceChannel ref[6];
  std::vector<int> expected;
  std::mt19937 rng{7};
};

}  // namespace

TEST(MixerTest, LargeBuffersMatchFrameByFrameRendering) {
  // The whole mixer against the reference channels, with a ticker that
  // changes pitch, volume and notes, over buffers of many sizes.
  std::mt19937 rng(99);
  std::vector<std::unique_ptr<SampleChunk>> chunks;
  for (int i = 0; i < 5; ++i) {
    std::vector<int> v(static_cast<size_t>(200 + 300 * i));
    for (int& x : v) x = int(rng() % 256) - 128;
    chunks.push_back(chunk8(v));
  }
  std::vector<int> v16(3000);
  for (int& x : v16) x = int(rng() % 65536) - 32768;
  chunks.push_back(chunk16(v16));

  for (int out : {22050, 44100}) {
    for (int bits : {16, 8}) {
      SCOPED_TRACE(testing::Message() << out << " Hz, " << bits << " bits");
      Mixer m(out, 6);
      ScriptTicker script(&m, &chunks, bits);
      m.installTicker(&script, 50 + int(rng() % 100));
      SampleFormat f(bits, 1);
      std::vector<int> got;
      for (int b = 0; b < 40; ++b) {
        int size = int(rng() % 3000) + 1;
        SampleChunk buf(&f, size, out);
        m.render(&buf);
        for (int i = 0; i < size; ++i)
          got.push_back(bits == 16 ? int(reinterpret_cast<int16_t*>(buf.data)[i]) : int(buf.data[i]));
      }
      script.advanceReference(int(got.size()));
      EXPECT_GT(script.ticks, 100);
      ASSERT_EQ(got, script.expected);
    }
  }
}
