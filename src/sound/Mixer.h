// The game's software mixer: a fixed set of voices (Channel) summed into the
// host's output buffer once per audio callback, with an optional Ticker called
// at a fixed rate of output frames from inside the mixing loop.
//
// Conventions:
// - Output is mono, one value per frame, at the rate the mixer was built with.
// - A channel steps through its chunk in 16.16 fixed point (whole frames and
//   1/65536 fractions) and interpolates linearly between the frame at or
//   below the position and the next one (in a loop, the last frame leans
//   towards the loop's first; the last frame of a one-shot chunk holds).
// - At volume 64 a channel yields -8192 ... 8191 whether its chunk is 8- or
//   16-bit. The mixer sums the channels, multiplies the sum by its gain
//   (UnityOutputGain: a shift by 2 for 16-bit output, by 8 for 8-bit output) and
//   never wraps: a peak limiter keeps every frame within -1 dB of the
//   output's full scale (see limitFrame in Mixer.cpp).
// - The game's mixer has six channels: 0 to 3 for music, EngineChannel and
//   EffectChannel for its own sounds.
//
// Threads: render(), Channel::play() and the ticker run on the audio thread.
// Any thread may change a channel (start, stop, pitch, volume) while it is
// being mixed; no lock is taken anywhere. A channel's chunk, loop and position
// change together as one published record, so a start that meets a running
// mix never leaves the channel playing one chunk with another's position or
// loop (see Channel). The chunks themselves are not owned and must outlive
// their use on a channel.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/Audio.h"

// The type of the mixing sum.
typedef int32_t Sample32;

// Something called at a fixed rate of output frames from inside
// Mixer::render. Nothing is ever deleted through this interface.
class Ticker {
public:
  virtual void tick() = 0;

protected:
  ~Ticker() = default;
};

// One voice: plays one sample chunk at any pitch, once or looping, at a volume.
//
// The main thread and the audio thread may both change a channel while the
// audio thread mixes it. Pitch and volume are single atomic words. The chunk
// and its loop live in one of a few voice records; the position, the fraction,
// the idle flag and the number of the current record live in one 64-bit word.
// A change of chunk fills a record that is not current and then swaps the word;
// the mixing reads the word, reads the record it names, checks that the word
// has not moved, mixes, and writes its new position back with a
// compare-and-swap that fails when anyone changed the channel meanwhile, so a
// concurrent start always wins over the advance of the old chunk.
class alignas(64) Channel {
public:
  typedef Game::SampleChunk::Sample Sample;

  explicit Channel(int outputFreq = 0);

  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  bool isActive() const;

  // Plays sample from frame 0 at freq Hz; loopLength 0 plays it once. The
  // volume is left as it is.
  void start(Game::SampleChunk* sample, int freq, int loopStart, int loopLength);
  // start() with the whole chunk as the loop when loop is set.
  void playSample(Game::SampleChunk* sample, int freq, bool loop);
  // The channel goes idle; position, pitch, loop and volume stay.
  void stop();
  // Stops the channel only if it is playing chunk, as one step: a chunk
  // started meanwhile by another thread keeps playing. True if it stopped.
  bool stopIfPlaying(Game::SampleChunk* chunk);

  // Sets the pitch without restarting the sound: position and fraction stay.
  void setFrequency(int freq);
  // Swaps the chunk under the current position and loop.
  void setSample(Game::SampleChunk* sample);
  void setPosition(int pos);
  void setVolume(int volume);
  // Takes effect with the next setFrequency().
  void setOutputFrequency(int outputFreq);

  // The channel's value for one output frame; advances the channel.
  Sample play();
  // Adds the channel's values for the next `frames` output frames to sum[0]
  // ... sum[frames - 1] and advances the channel: the same as that many
  // play() calls, with the channel's settings read once.
  void mix(Sample32* sum, int frames);

  // The chunk, position and loop as one consistent view; sample is null when
  // the channel is idle.
  struct Snapshot {
    Game::SampleChunk* sample;
    int pos;
    int counter;  // fraction of a frame accumulated so far, in 1/65536
    int loopStart;
    int loopLength;
  };
  Snapshot getSnapshot() const;

  Game::SampleChunk* getSample() const { return getSnapshot().sample; }
  int getPosition() const { return getSnapshot().pos; }
  int getCounter() const { return getSnapshot().counter; }
  int getFrequency() const { return freq.load(std::memory_order_relaxed); }
  // Whole frames and 1/65536 fractions of the step per output frame.
  int getHSpeed() const { return int(step.load(std::memory_order_relaxed) >> 16); }
  int getLSpeed() const { return int(step.load(std::memory_order_relaxed) & 0xFFFF); }
  int getLoopStart() const { return getSnapshot().loopStart; }
  int getLoopLength() const { return getSnapshot().loopLength; }
  int getVolume() const { return volume.load(std::memory_order_relaxed); }
  int getOutputFrequency() const { return outputFreq.load(std::memory_order_relaxed); }

private:
  // Records are reused, so there must be more of them than writers that can
  // hold one at a time plus the current one.
  static constexpr int VoiceCount = 4;

  struct Voice {
    std::atomic<Game::SampleChunk*> sample{nullptr};
    std::atomic<int32_t> loopStart{0};
    std::atomic<int32_t> loopLength{0};
    // Held by a writer from filling the record until it is published.
    std::atomic<bool> busy{false};
  };

  // The unpacked form of `state`.
  struct State {
    int32_t pos;
    uint32_t counter;  // 0 ... 0xFFFF
    bool idle;
    uint32_t voice;    // 0 ... VoiceCount - 1
    uint32_t tag;      // bumped by every change a writer makes
  };
  static uint64_t pack(const State& s);
  static State unpack(uint64_t word);

  int claimVoice();
  void releaseVoice(int v);
  // Publishes a change of the state word made by `change`, retrying until no
  // other change slipped in between.
  template <typename F> void publish(F change);
  // Reads the state word and the record it names as one consistent view.
  // Gives up after `attempts` tries when writers keep changing the channel.
  bool read(uint64_t& word, State& s, Game::SampleChunk*& sample, int32_t& loopStart, int32_t& loopLength,
            int attempts) const;

  std::atomic<uint64_t> state;
  Voice voice[VoiceCount];
  // hspeed << 16 | lspeed, one word so that a pitch change is never half seen.
  std::atomic<int64_t> step{0};
  std::atomic<int32_t> freq{0};
  std::atomic<int32_t> volume{64};
  std::atomic<int32_t> outputFreq;
};

class Mixer {
public:
  // The channels the game keeps for its own sounds; the music has the others.
  enum ChannelNumber { EngineChannel = 4, EffectChannel = 5 };

  const int channelCount;
  const int outputFreq;
  Channel* const channel;  // channelCount channels, owned

  Mixer(int outputFreq, int channelCount);
  ~Mixer();

  Mixer(const Mixer&) = delete;
  Mixer& operator=(const Mixer&) = delete;

  // The output's gain, in 1/256 of the sum shifted by 2 (16-bit output) or by
  // 8 (8-bit output): 256 gives that sum as it is.
  static constexpr int UnityOutputGain = 256;
  static constexpr int MaxGain = 65536;
  // The game's own gain: its sounds and songs leave most of the output's
  // range unused at the unity gain.
  static constexpr int GameGain = 1088;

  // Fills buffer->length mono frames of 8- or 16-bit output; buffers of any
  // other sample width are left alone.
  void render(Game::SampleChunk* buffer);

  // 0 ... MaxGain; any thread, heard from the next buffer.
  void setGain(int gain);
  int getGain() const { return gain.load(std::memory_order_relaxed); }

  // Starts sample on channel ch, or with ch -1 on the first idle channel but
  // the last, else on the last one. Null when ch names no channel.
  Channel* playSample(Game::SampleChunk* sample, int freq, bool loop, int ch = -1);

  // Calls t->tick() after every outputFreq / hz output frames (truncated)
  // from now on; null removes the ticker, hz 0 keeps the previous rate.
  void installTicker(Ticker* t, int hz);
  // Calls t->tick() at exactly hzNumerator / hzDenominator ticks a second:
  // the ticks fall on the output frames nearest below their exact times, so
  // the rate never drifts however long it runs. Null removes the ticker; a
  // rate that is not positive keeps the previous one.
  void installTicker(Ticker* t, int hzNumerator, int hzDenominator);

  // Null for numbers that name no channel.
  Channel* getChannel(int ch) const;

  Ticker* getTicker() const { return ticker.load(std::memory_order_acquire); }
  int getTickerCounter() const { return tickerCounter.load(std::memory_order_relaxed); }
  int getTickerInterval() const { return tickerInterval.load(std::memory_order_relaxed); }

private:
  template <typename T, int Shift> void renderFrames(Game::Sample8* out, int frames);
  std::atomic<int32_t> gain{UnityOutputGain};
  // The limiter's state, touched only by render: the factor the frames are
  // multiplied by, in 1/2^30 (2^30: none), and the release's speed.
  int64_t reduction = int64_t(1) << 30;
  int releaseShift = 0;

  std::atomic<Ticker*> ticker{nullptr};
  std::atomic<int32_t> tickerCounter{0};
  std::atomic<int32_t> tickerInterval{0};
  // The exact interval is tickerFrames + tickerRemainder / tickerDivisor
  // output frames; tickerError carries the fractions from tick to tick.
  std::atomic<int32_t> tickerFrames{0};
  std::atomic<int32_t> tickerRemainder{0};
  std::atomic<int32_t> tickerDivisor{1};
  std::atomic<int32_t> tickerError{0};

  // The interval of the next tick.
  int32_t nextTickerInterval();
};
