// How fast the game's mixer and module player make music: seconds of music
// rendered per second of processor time ("xRealTime"), at 22050 and 44100 Hz
// into 16-bit buffers of the size the host asks for.
//
// Songs: one built here (four channels busy on every row, short and long
// loops, one-shot drums, slides, vibrato, arpeggio and volume slides), and
// every classic module found in testdata/modules next to the build's bench
// directory (scripts/fetch-test-data.sh puts real songs there).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Mixer.h"
#include "ModPlayer.h"
#include "TempFile.h"

using Game::SampleChunk;
using Game::SampleFormat;

namespace {

constexpr int BufferFrames = 2048;

void put16(std::vector<uint8_t>& f, size_t at, int v) {
  f[at] = uint8_t(v >> 8);
  f[at + 1] = uint8_t(v);
}

// A classic 4-channel module, written byte by byte.
std::vector<uint8_t> builtModule() {
  const int patterns = 4;
  struct Instrument {
    int words, volume, loopStartWords, loopWords;
  } instruments[] = {
      {16, 48, 0, 16},     // square wave, a 32-byte loop: many loop turns per buffer
      {1500, 64, 0, 0},    // noise burst, played once
      {800, 40, 100, 700}, // long looping tone
      {2000, 56, 0, 0},    // falling tone, played once
  };
  const int count = int(sizeof instruments / sizeof instruments[0]);
  size_t size = 1084 + size_t(patterns) * 64 * 4 * 4;
  for (const Instrument& in : instruments) size += size_t(in.words) * 2;
  std::vector<uint8_t> f(size, 0);
  std::snprintf(reinterpret_cast<char*>(f.data()), 20, "bench song");
  for (int i = 0; i < count; ++i) {
    size_t h = 20 + size_t(i) * 30;
    put16(f, h + 22, instruments[i].words);
    f[h + 25] = uint8_t(instruments[i].volume);
    put16(f, h + 26, instruments[i].loopStartWords);
    put16(f, h + 28, instruments[i].loopWords);
  }
  const int songLength = 8;
  f[950] = songLength;
  const uint8_t order[songLength] = {0, 1, 2, 3, 1, 2, 0, 3};
  for (int i = 0; i < songLength; ++i) f[952 + size_t(i)] = order[i];
  std::memcpy(&f[1080], "M.K.", 4);

  static const int periods[] = {856, 762, 678, 640, 570, 508, 453, 428, 381, 339, 320, 285, 254, 226, 214, 190};
  // Effects that keep the channels busy on every tick.
  static const int effects[][2] = {{0x0, 0x37}, {0x4, 0x46}, {0xA, 0x02}, {0x1, 0x02}, {0x2, 0x02},
                                   {0x6, 0x01}, {0x7, 0x34}, {0x0, 0x00}, {0xC, 0x30}, {0x3, 0x08}};
  uint32_t rng = 12345;
  auto next = [&rng] {
    rng = rng * 1103515245u + 12345u;
    return rng >> 16;
  };
  size_t at = 1084;
  for (int p = 0; p < patterns; ++p) {
    for (int row = 0; row < 64; ++row) {
      for (int ch = 0; ch < 4; ++ch, at += 4) {
        int instrument = (row % 4 == 0 || next() % 3 == 0) ? int(next() % count) + 1 : 0;
        int period = instrument ? periods[next() % 16] : 0;
        const int* e = effects[next() % 10];
        f[at] = uint8_t((instrument & 0xF0) | (period >> 8));
        f[at + 1] = uint8_t(period);
        f[at + 2] = uint8_t((instrument & 0x0F) << 4 | e[0]);
        f[at + 3] = uint8_t(e[1]);
      }
    }
  }
  for (int i = 0; i < count; ++i) {
    const int bytes = instruments[i].words * 2;
    for (int j = 0; j < bytes; ++j, ++at) {
      int v;
      switch (i) {
        case 0: v = j < 16 ? 100 : -100; break;
        case 1: v = int(next() % 200) - 100; break;
        case 2: v = (j % 50) * 4 - 100; break;
        default: v = ((j * (200 - j / 20)) % 256) - 128; break;
      }
      f[at] = uint8_t(v);
    }
  }
  return f;
}

// The built song lives in a temporary file for the length of the run.
TempFile builtFile("built.mod");

std::string writeBuiltModule() {
  std::vector<unsigned char> f = builtModule();
  return builtFile.write(f) ? builtFile.path() : "";
}

std::string testDataDir() {
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return "";
  std::string path(exe, size_t(n));
  path = path.substr(0, path.rfind('/'));  // build/bench
  return path.substr(0, path.rfind('/')) + "/testdata/modules";
}

// Renders the buffer again and again for the benchmark's iterations; the
// output frames rendered.
int64_t renderBuffers(benchmark::State& state, Mixer& mixer, SampleChunk& buffer) {
  int64_t frames = 0;
  for (auto _ : state) {
    mixer.render(&buffer);
    benchmark::DoNotOptimize(buffer.data);
    benchmark::ClobberMemory();
    frames += buffer.length;
  }
  return frames;
}

void renderSong(benchmark::State& state, std::string file) {
  const int rate = int(state.range(0));
  Mixer mixer(rate, 6);
  ModPlayer player(&mixer);
  if (!player.load(file.c_str())) {
    state.SkipWithError(("cannot load " + file).c_str());
    return;
  }
  player.play();
  SampleFormat format(16, 1);
  SampleChunk buffer(&format, BufferFrames, rate);
  const int64_t frames = renderBuffers(state, mixer, buffer);
  // Rate counters divide by processor time: seconds of music per second.
  state.counters["xRealTime"] = benchmark::Counter(double(frames) / rate, benchmark::Counter::kIsRate);
}

int registerSongs() {
  std::vector<std::pair<std::string, std::string>> songs;
  std::string built = writeBuiltModule();
  if (!built.empty()) songs.push_back({"built", built});
  std::string dir = testDataDir();
  if (DIR* d = opendir(dir.c_str())) {
    std::vector<std::string> names;
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n.size() > 4 && n.compare(n.size() - 4, 4, ".mod") == 0) names.push_back(n);
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) songs.push_back({n.substr(0, n.size() - 4), dir + "/" + n});
  }
  Mixer mixer(22050, 6);
  ModPlayer probe(&mixer);
  for (auto& [name, file] : songs) {
    if (!probe.load(file.c_str())) continue;  // not a classic module, whatever its name
    benchmark::RegisterBenchmark(("Song/" + name).c_str(), renderSong, file)->Arg(22050)->Arg(44100);
  }
  return 0;
}

const int registered = registerSongs();

}  // namespace

namespace {

// One channel playing a long looping 8-bit chunk at a pitch that is not a
// whole step (every output frame lands between two chunk frames, so every
// frame interpolates), as the engine sound plays: processor time per output
// frame and channel ("ns/frame"). Arg: the playback rate in Hz at 22050 Hz
// output.
void BM_ChannelFrame(benchmark::State& state) {
  SampleFormat format8(8, 1);
  SampleChunk chunk(&format8, 4096, 2000);
  for (int i = 0; i < chunk.length; ++i) chunk.data[i] = Game::Sample8((i * 37) & 0xFF);
  Mixer mixer(22050, 1);
  Channel* ch = mixer.getChannel(0);
  ch->setVolume(48);
  ch->playSample(&chunk, int(state.range(0)), true);
  std::vector<Sample32> sum(BufferFrames, 0);
  int64_t frames = 0;
  for (auto _ : state) {
    ch->mix(sum.data(), BufferFrames);
    benchmark::DoNotOptimize(sum.data());
    benchmark::ClobberMemory();
    frames += BufferFrames;
  }
  state.counters["ns/frame"] =
      benchmark::Counter(double(frames) * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ChannelFrame)->Arg(2913)->Arg(22050);

// The output stage alone: six idle channels, so the time is the gain and the
// limiter per output frame.
void BM_OutputStageFrame(benchmark::State& state) {
  Mixer mixer(22050, 6);
  mixer.setGain(Mixer::GameGain);
  SampleFormat format(16, 1);
  SampleChunk buffer(&format, BufferFrames, 22050);
  const int64_t frames = renderBuffers(state, mixer, buffer);
  state.counters["ns/frame"] =
      benchmark::Counter(double(frames) * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_OutputStageFrame);

}  // namespace
