#include "Mixer.h"

#include <algorithm>
#include <cstring>

using Game::SampleChunk;

namespace {

constexpr uint64_t PosMask = 0xFFFFFFFFu;
constexpr int CounterShift = 32;
constexpr int IdleShift = 48;
constexpr int VoiceShift = 49;
constexpr uint64_t VoiceMask = 3;
constexpr int TagShift = 51;
constexpr uint64_t TagMask = 0x1FFF;

// Frames mixed per pass into the sum buffer; between two ticks the mixer
// works in passes of at most this many frames.
constexpr int BlockFrames = 512;

// The forms of a chunk frame, chosen by overload so that the inner loop never
// branches on them.
struct Wide8 {};    // 8-bit samples at any volume
struct Narrow8 {};  // 8-bit samples at a volume of -255 ... 256
struct Word16 {};   // 16-bit samples

// The chunk's value between frames `index` and `next` at the 16-bit fraction
// `frac`, on the scale of a 16-bit frame: linear interpolation, so a chunk
// played at any pitch has no stair steps (whose images ring at the top of the
// spectrum). At fraction 0 it is exactly the frame at `index`.
inline int32_t rawValue(const Game::Sample8* data, int64_t index, int64_t next, uint32_t frac, Wide8) {
  const int32_t a = data[index], b = data[next];
  return a * 256 + ((b - a) * int32_t(frac >> 8));
}

inline int32_t rawValue(const Game::Sample8* data, int64_t index, int64_t next, uint32_t frac, Narrow8) {
  return rawValue(data, index, next, frac, Wide8());
}

inline int32_t rawValue(const Game::Sample8* data, int64_t index, int64_t next, uint32_t frac, Word16) {
  // The words go through memcpy so that a chunk wrapped around memory at an
  // odd address is still read correctly; compilers turn it into plain loads.
  int16_t a, b;
  std::memcpy(&a, data + index * 2, 2);
  std::memcpy(&b, data + next * 2, 2);
  return int32_t(a) + int32_t((int64_t(b - a) * frac) >> 16);
}

inline int32_t scaled(int32_t raw, int32_t volume, Wide8) {
  // Only the low 16 bits of the result are kept, as for 8-bit frames times
  // any volume.
  return int16_t((int64_t(raw) * volume) >> 8);
}

// The range every game sound and module uses: the product fits 32 bits and
// the result 16 bits, with no wrapping.
inline int32_t scaled(int32_t raw, int32_t volume, Narrow8) { return (raw * volume) >> 8; }

inline int32_t scaled(int32_t raw, int32_t volume, Word16) { return int16_t((int64_t(raw) * volume) >> 8); }

// Adds `frames` values of the chunk starting at the 16.16 position p. Every
// frame read and the one after it lie inside the chunk.
template <typename Form>
void mixRun(const Game::Sample8* data, int64_t p, int64_t step, int32_t volume, Sample32* sum, int frames) {
#pragma GCC unroll 4
  for (int i = 0; i < frames; ++i) {
    const int64_t index = p >> 16;
    sum[i] += scaled(rawValue(data, index, index + 1, uint32_t(p & 0xFFFF), Form()), volume, Form());
    p += step;
  }
}

// One frame whose neighbour is given: the last frame of a loop leans towards
// the loop's first, the last of a one-shot chunk holds.
template <typename Form>
void mixOne(const Game::Sample8* data, int64_t p, int64_t next, int32_t volume, Sample32* sum) {
  *sum += scaled(rawValue(data, p >> 16, next, uint32_t(p & 0xFFFF), Form()), volume, Form());
}

constexpr int64_t UnityReduction = int64_t(1) << 30;

// The peak limiter, one frame: x is a frame times the gain, ceiling the
// largest magnitude let through, both in the output's units << Shift;
// reduction (UnityReduction: none) carries from frame to frame.
//
// It has no look-ahead, so that nothing is delayed: a frame that the current
// reduction would leave over the ceiling lowers it at once to just what that
// frame needs; the reduction then eases off towards none by a 1/2^releaseShift
// share of what is left every frame (a time constant of about 0.1 s). Below
// the ceiling with no reduction pending, a frame passes untouched.
inline int64_t limitFrame(int64_t x, int64_t ceiling, int64_t& reduction, int releaseShift) {
  const int64_t magnitude = x < 0 ? -x : x;
  if (reduction == UnityReduction && magnitude <= ceiling) return x;
  if (reduction != UnityReduction) {
    const int64_t rest = UnityReduction - reduction;
    // Within 1/4096 of none (a few units at full scale) it ends at once.
    reduction = rest < (UnityReduction >> 12) ? UnityReduction : reduction + (rest >> releaseShift);
  }
  // The products are formed from operands shortened by 8 bits each so that
  // they fit 64 bits at any gain; the shortening only ever rounds down.
  if (((magnitude >> 8) * (reduction >> 8)) >> 14 > ceiling) reduction = ceiling * UnityReduction / magnitude;
  if (reduction == UnityReduction) return x;
  const int64_t y = ((x >> 8) * (reduction >> 8)) >> 14;
  // What the shortened operands leave over the ceiling is a unit or two.
  return std::clamp(y, -ceiling, ceiling);
}

}  // namespace

uint64_t Channel::pack(const State& s) {
  return uint64_t(uint32_t(s.pos)) | uint64_t(s.counter & 0xFFFF) << CounterShift | uint64_t(s.idle) << IdleShift |
         uint64_t(s.voice & VoiceMask) << VoiceShift | uint64_t(s.tag & TagMask) << TagShift;
}

Channel::State Channel::unpack(uint64_t word) {
  State s;
  s.pos = int32_t(uint32_t(word & PosMask));
  s.counter = uint32_t(word >> CounterShift) & 0xFFFF;
  s.idle = (word >> IdleShift) & 1;
  s.voice = uint32_t(word >> VoiceShift & VoiceMask);
  s.tag = uint32_t(word >> TagShift & TagMask);
  return s;
}

Channel::Channel(int outputFreq) : outputFreq(outputFreq) {
  static_assert(VoiceCount == int(VoiceMask) + 1, "the state word names every voice record");
  state.store(pack(State{0, 0, true, 0, 0}), std::memory_order_relaxed);
}

int Channel::claimVoice() {
  // Claims a record that is neither held by another writer nor current. The
  // current record is checked after the claim: its publisher released it only
  // after publishing, so the check sees that publication.
  for (int v = 0;; v = (v + 1) % VoiceCount) {
    bool expected = false;
    if (!voice[v].busy.compare_exchange_strong(expected, true, std::memory_order_acquire, std::memory_order_relaxed))
      continue;
    if (unpack(state.load(std::memory_order_acquire)).voice != uint32_t(v)) return v;
    voice[v].busy.store(false, std::memory_order_release);
  }
}

void Channel::releaseVoice(int v) { voice[v].busy.store(false, std::memory_order_release); }

template <typename F>
void Channel::publish(F change) {
  uint64_t word = state.load(std::memory_order_acquire);
  for (;;) {
    State s = unpack(word);
    change(s);
    s.tag = (s.tag + 1) & TagMask;
    if (state.compare_exchange_weak(word, pack(s), std::memory_order_acq_rel, std::memory_order_acquire)) return;
  }
}

bool Channel::read(uint64_t& word, State& s, SampleChunk*& sample, int32_t& loopStart, int32_t& loopLength,
                   int attempts) const {
  for (int i = 0; attempts <= 0 || i < attempts; ++i) {
    word = state.load(std::memory_order_acquire);
    s = unpack(word);
    const Voice& v = voice[s.voice];
    // The record is rewritten only after the word has moved on; if the word
    // is still the same, what was read belongs to it. Acquire loads keep the
    // second look at the word after them, and a value from a rewrite brings
    // the newer word with it.
    sample = v.sample.load(std::memory_order_acquire);
    loopStart = v.loopStart.load(std::memory_order_acquire);
    loopLength = v.loopLength.load(std::memory_order_acquire);
    if (state.load(std::memory_order_relaxed) == word) return true;
  }
  return false;
}

Channel::Snapshot Channel::getSnapshot() const {
  uint64_t word;
  State s;
  Snapshot r;
  read(word, s, r.sample, r.loopStart, r.loopLength, 0);
  if (s.idle) r.sample = nullptr;
  r.pos = s.pos;
  r.counter = int(s.counter);
  return r;
}

bool Channel::isActive() const { return !unpack(state.load(std::memory_order_acquire)).idle; }

void Channel::start(SampleChunk* sample, int f, int loopStart, int loopLength) {
  // The pitch goes first: under a race the old chunk may play its last frames
  // at the new pitch, but the new chunk never starts at the old one.
  setFrequency(f);
  int v = claimVoice();
  voice[v].sample.store(sample, std::memory_order_release);
  voice[v].loopStart.store(loopStart, std::memory_order_release);
  voice[v].loopLength.store(loopLength, std::memory_order_release);
  publish([&](State& s) {
    s.pos = 0;
    s.counter = 0;
    s.voice = uint32_t(v);
    s.idle = sample == nullptr;
  });
  releaseVoice(v);
}

void Channel::playSample(SampleChunk* sample, int f, bool loop) {
  start(sample, f, 0, loop && sample ? sample->length : 0);
}

void Channel::stop() {
  publish([](State& s) { s.idle = true; });
}

bool Channel::stopIfPlaying(SampleChunk* chunk) {
  for (;;) {
    uint64_t word;
    State s;
    SampleChunk* current;
    int32_t loopStart, loopLength;
    read(word, s, current, loopStart, loopLength, 0);
    if (s.idle || current != chunk) return false;
    s.idle = true;
    s.tag = (s.tag + 1) & TagMask;
    if (state.compare_exchange_weak(word, pack(s), std::memory_order_acq_rel, std::memory_order_acquire)) return true;
  }
}

void Channel::setFrequency(int f) {
  freq.store(f, std::memory_order_relaxed);
  const int out = outputFreq.load(std::memory_order_relaxed);
  // A negative rate or output rate has no meaning; the channel then holds its
  // frame instead of running backwards out of its chunk.
  int64_t s = 0;
  if (f > 0 && out > 0) s = int64_t(f / out) * 65536 + int64_t(f % out) * 65536 / out;
  step.store(s, std::memory_order_relaxed);
}

void Channel::setSample(SampleChunk* sample) {
  int v = claimVoice();
  voice[v].sample.store(sample, std::memory_order_release);
  publish([&](State& s) {
    // The loop comes from the record current in the word the exchange
    // replaces; that record cannot be rewritten while it is current.
    const Voice& current = voice[s.voice];
    voice[v].loopStart.store(current.loopStart.load(std::memory_order_relaxed), std::memory_order_release);
    voice[v].loopLength.store(current.loopLength.load(std::memory_order_relaxed), std::memory_order_release);
    s.voice = uint32_t(v);
    s.idle = sample == nullptr;
  });
  releaseVoice(v);
}

void Channel::setPosition(int pos) {
  publish([pos](State& s) { s.pos = pos; });
}

void Channel::setVolume(int v) { volume.store(v, std::memory_order_relaxed); }

void Channel::setOutputFrequency(int out) { outputFreq.store(out, std::memory_order_relaxed); }

Channel::Sample Channel::play() {
  Sample32 sum = 0;
  mix(&sum, 1);
  return Sample(sum);
}

void Channel::mix(Sample32* sum, int frames) {
  if (frames <= 0) return;
  uint64_t word;
  State s;
  SampleChunk* chunk;
  int32_t loopStart, loopLength;
  // Under a storm of changes the channel sits this pass out rather than wait.
  if (!read(word, s, chunk, loopStart, loopLength, 4) || s.idle) return;

  const int64_t step = this->step.load(std::memory_order_relaxed);
  const int32_t vol = volume.load(std::memory_order_relaxed);
  const int64_t length = chunk ? chunk->length : 0;
  const int width = chunk ? chunk->format.bytesPerSample : 0;
  const Game::Sample8* data = chunk ? chunk->data : nullptr;
  // Chunks of another width, or without data, step along in silence.
  const bool silent = vol == 0 || !data || (width != 1 && width != 2);
  const int64_t loopEnd = int64_t(loopStart) + loopLength;
  // While the position stays below this, neither the loop nor the end test
  // can fire, so whole runs of frames need no test at all.
  const int64_t limit = loopLength != 0 && loopEnd < length ? loopEnd : length;

  // 16.16 position; adding the step carries the fraction into the frame
  // exactly as a separate 16-bit counter would.
  int64_t p = int64_t(s.pos) * 65536 + s.counter;
  bool ended = false;
  for (int i = 0; i < frames;) {
    int64_t pos = p >> 16;
    if (loopLength != 0 && pos >= loopEnd) {
      p -= int64_t(loopLength) * 65536;
      pos -= loopLength;
    }
    if (pos < 0 || pos >= length) {
      ended = true;
      break;
    }
    // Runs stop one frame short of the limit, where the next frame is still
    // the one after; the frame at the limit's edge is mixed on its own.
    int run = 1;
    if (pos + 1 < limit) {
      int64_t left = frames - i;
      int64_t reach = step > 0 ? ((limit - 1) * 65536 - p + step - 1) / step : left;
      run = int(std::min(reach, left));
    }
    if (!silent) {
      const bool single = pos + 1 >= limit;
      const bool wraps = loopLength != 0 && pos + 1 == loopEnd && loopStart >= 0 && loopStart < length;
      const int64_t next = !single ? pos + 1 : wraps ? loopStart : pos;
      const bool narrow = vol >= -255 && vol <= 256;
      if (width == 1 && narrow) {
        if (single) mixOne<Narrow8>(data, p, next, vol, sum + i);
        else mixRun<Narrow8>(data, p, step, vol, sum + i, run);
      } else if (width == 1) {
        if (single) mixOne<Wide8>(data, p, next, vol, sum + i);
        else mixRun<Wide8>(data, p, step, vol, sum + i, run);
      } else {
        if (single) mixOne<Word16>(data, p, next, vol, sum + i);
        else mixRun<Word16>(data, p, step, vol, sum + i, run);
      }
    }
    p += step * run;
    i += run;
  }

  State n = s;
  int64_t pos = p >> 16;
  n.pos = int32_t(std::clamp<int64_t>(pos, INT32_MIN, INT32_MAX));
  n.counter = uint32_t(p & 0xFFFF);
  n.idle = ended;
  // Fails when anyone changed the channel since it was read: their change
  // wins and this pass's advance is dropped.
  state.compare_exchange_strong(word, pack(n), std::memory_order_release, std::memory_order_relaxed);
}

Mixer::Mixer(int freq, int count)
    : channelCount(std::max(count, 0)), outputFreq(freq), channel(new Channel[size_t(std::max(count, 0))]) {
  for (int c = 0; c < channelCount; ++c) channel[c].setOutputFrequency(outputFreq);
  // The release's time: 2^releaseShift frames, the power of two nearest a
  // tenth of a second at the output rate.
  while (releaseShift < 20 && (int64_t(1) << (releaseShift + 1)) <= int64_t(freq) / 10 * 3 / 2) releaseShift++;
}

Mixer::~Mixer() { delete[] channel; }

Channel* Mixer::getChannel(int ch) const { return ch >= 0 && ch < channelCount ? &channel[ch] : nullptr; }

Channel* Mixer::playSample(SampleChunk* sample, int freq, bool loop, int ch) {
  if (ch == -1) {
    if (channelCount == 0) return nullptr;
    ch = channelCount - 1;
    for (int c = 0; c < channelCount - 1; ++c) {
      if (!channel[c].isActive()) {
        ch = c;
        break;
      }
    }
  }
  Channel* c = getChannel(ch);
  if (c) c->playSample(sample, freq, loop);
  return c;
}

void Mixer::installTicker(Ticker* t, int hz) {
  ticker.store(t, std::memory_order_release);
  tickerCounter.store(0, std::memory_order_relaxed);
  if (t && hz != 0) {
    tickerFrames.store(outputFreq / hz, std::memory_order_relaxed);
    tickerRemainder.store(0, std::memory_order_relaxed);
    tickerDivisor.store(1, std::memory_order_relaxed);
    tickerError.store(0, std::memory_order_relaxed);
    tickerInterval.store(outputFreq / hz, std::memory_order_relaxed);
  }
}

void Mixer::installTicker(Ticker* t, int hzNumerator, int hzDenominator) {
  ticker.store(t, std::memory_order_release);
  tickerCounter.store(0, std::memory_order_relaxed);
  if (t && hzNumerator > 0 && hzDenominator > 0) {
    const int64_t frames = int64_t(outputFreq) * hzDenominator;
    tickerFrames.store(int32_t(std::min<int64_t>(frames / hzNumerator, INT32_MAX)), std::memory_order_relaxed);
    tickerRemainder.store(int32_t(frames % hzNumerator), std::memory_order_relaxed);
    tickerDivisor.store(hzNumerator, std::memory_order_relaxed);
    tickerError.store(0, std::memory_order_relaxed);
    tickerInterval.store(nextTickerInterval(), std::memory_order_relaxed);
  }
}

int32_t Mixer::nextTickerInterval() {
  const int32_t frames = tickerFrames.load(std::memory_order_relaxed);
  const int32_t divisor = tickerDivisor.load(std::memory_order_relaxed);
  int32_t error = tickerError.load(std::memory_order_relaxed) + tickerRemainder.load(std::memory_order_relaxed);
  const bool extra = error >= divisor;
  if (extra) error -= divisor;
  tickerError.store(error, std::memory_order_relaxed);
  return frames + extra;
}

void Mixer::setGain(int g) { gain.store(std::clamp(g, 0, MaxGain), std::memory_order_relaxed); }

template <typename T, int Shift>
void Mixer::renderFrames(Game::Sample8* out, int frames) {
  // The ceiling in the sum's units times the gain: -1 dB of the output's full
  // scale (29204 of 32767, 113 of 127).
  constexpr int64_t Ceiling = (sizeof(T) == 2 ? int64_t(29204) : int64_t(113)) << Shift;
  Sample32 sum[BlockFrames];
  const int64_t g = gain.load(std::memory_order_relaxed);
  for (int done = 0; done < frames;) {
    int n = std::min(frames - done, BlockFrames);
    Ticker* t = ticker.load(std::memory_order_acquire);
    const int interval = tickerInterval.load(std::memory_order_relaxed);
    int counter = tickerCounter.load(std::memory_order_relaxed);
    // A ticker whose interval can never be reached (0 frames, or a count
    // already past it) never ticks; its count then stays where it is.
    const bool ticking = t && interval > 0 && counter < interval;
    if (ticking) n = std::min(n, interval - counter);

    std::fill(sum, sum + n, 0);
    for (int c = 0; c < channelCount; ++c) channel[c].mix(sum, n);
    int64_t r = reduction;
    for (int i = 0; i < n; ++i) {
      T v = T(limitFrame(int64_t(sum[i]) * g, Ceiling, r, releaseShift) >> Shift);
      std::memcpy(out + size_t(done + i) * sizeof v, &v, sizeof v);
    }
    reduction = r;
    done += n;

    if (ticking) {
      counter += n;
      if (counter == interval) {
        tickerCounter.store(0, std::memory_order_relaxed);
        // Set before the tick, which may install another rate.
        tickerInterval.store(nextTickerInterval(), std::memory_order_relaxed);
        t->tick();
      } else {
        tickerCounter.store(counter, std::memory_order_relaxed);
      }
    }
  }
}

void Mixer::render(SampleChunk* buffer) {
  if (!buffer || !buffer->data || buffer->length <= 0) return;
  switch (buffer->format.bytesPerSample) {
    case 2:
      renderFrames<int16_t, 10>(buffer->data, buffer->length);
      break;
    case 1:
      renderFrames<int8_t, 16>(buffer->data, buffer->length);
      break;
    default:
      break;
  }
}
