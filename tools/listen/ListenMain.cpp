// skimmer_listen: what the player hears, written as WAV files. The whole game
// runs on the headless framework over a copy of a data directory (so that the
// settings it saves stay out of the original), frames 16 ticks apart and the
// audio taken the way the SDL host takes it: a 2048-frame buffer at 22050 Hz
// each time one has played. By keys, as a player would press them:
//   PREFIX-menu.wav     the main menu, for --menu seconds
//   PREFIX-race.wav     the first car and track, the intro and the countdown
//                       by Return, then --race seconds with A (thrust) held
//   PREFIX-results.wav  the car drives itself (R) to the finish; from the
//                       results' first frame, --results seconds
// With --volumes max both volumes are first raised to the top in Settings;
// --music and --sfx set one of them there (0 to 64, in the menu's steps of 8).
// A part of 0 seconds is left out (and the later parts with it).
//
//   skimmer_listen --data DIR --out PREFIX [--menu S] [--race S]
//                  [--results S] [--volumes default|max] [--music V] [--sfx V]
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "Environment.h"
#include "GameEngine.h"
#include "framework/headless/HeadlessFramework.h"

namespace {

using Key = Game::Event::Key;
constexpr unsigned int FrameTicks = 16;
constexpr int Rate = 22050;
constexpr int BufferFrames = 2048;

int usage() {
  std::fprintf(stderr,
               "usage: skimmer_listen --data DIR --out PREFIX [--menu S] [--race S] [--results S]\n"
               "                      [--volumes default|max] [--music V] [--sfx V]\n"
               "  S: 0 to 600 seconds (defaults 20, 30 and 30); V: 0 to 64.\n");
  return 2;
}

class Listener {
public:
  explicit Listener(const std::string& data) : host(options(data)) {}

  static HeadlessFramework::Options options(const std::string& data) {
    HeadlessFramework::Options o;
    o.dataDirectory = data;
    o.audio = true;
    o.audioRate = Rate;
    o.audioFrames = BufferFrames;
    o.recordLookups = false;
    return o;
  }

  void start() {
    host.setTicks(1000);
    host.start();
    startTicks = host.ticks;
    frame();
  }

  // One frame, then the buffers the device would have asked for by now.
  bool frame() {
    host.advanceTicks(FrameTicks);
    if (!host.frame()) return false;
    const uint64_t played = uint64_t(host.ticks - startTicks) * Rate / 1000;
    while (buffers < played / BufferFrames + 1) {
      const Game::SampleChunk* b = host.renderAudio();
      if (!b) return false;
      const auto* words = reinterpret_cast<const int16_t*>(b->data);
      recorded.insert(recorded.end(), words, words + b->length);
      buffers++;
    }
    return true;
  }

  void frames(int n) {
    for (int i = 0; i < n; i++) frame();
  }
  void seconds(double s) { frames(int(s * 1000 / FrameTicks + 0.5)); }
  void key(int code, int after = 14) {
    host.pressAndReleaseKey(code);
    frames(after);
  }
  void entry(int downs) {
    for (int i = 0; i < downs; i++) key(Key::KeyDown, 1);
    key(Key::KeyReturn);
  }
  // What was heard from here on goes to the next take().
  void mark() { recorded.clear(); }
  bool take(const std::string& file) {
    bool ok = writeWav(file, recorded);
    recorded.clear();
    return ok;
  }

  static bool writeWav(const std::string& file, const std::vector<int16_t>& s) {
    FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) return false;
    auto le = [f](uint32_t v, int bytes) {
      for (int i = 0; i < bytes; i++) std::fputc(int(v >> (8 * i) & 0xFF), f);
    };
    const uint32_t bytes = uint32_t(s.size() * 2);
    std::fwrite("RIFF", 1, 4, f);
    le(36 + bytes, 4);
    std::fwrite("WAVEfmt ", 1, 8, f);
    le(16, 4);
    le(1, 2);
    le(1, 2);
    le(Rate, 4);
    le(Rate * 2, 4);
    le(2, 2);
    le(16, 2);
    std::fwrite("data", 1, 4, f);
    le(bytes, 4);
    for (int16_t v : s) le(uint16_t(v), 2);
    return std::fclose(f) == 0;
  }

  HeadlessFramework host;

private:
  unsigned int startTicks = 0;
  uint64_t buffers = 0;
  std::vector<int16_t> recorded;
};

bool parseSeconds(const char* text, double& out) {
  char* end = nullptr;
  out = std::strtod(text, &end);
  return end != text && !*end && out >= 0 && out <= 600;
}

}  // namespace

int main(int argc, char** argv) {
  std::string data, out;
  double menu = 20, race = 30, results = 30;
  bool loud = false;
  long music = -1, sfx = -1;
  auto parseVolume = [](const char* text, long& v) {
    char* end = nullptr;
    v = std::strtol(text, &end, 10);
    return end != text && !*end && v >= 0 && v <= 64;
  };
  for (int i = 1; i < argc; i++) {
    const char* opt = argv[i];
    const char* val = i + 1 < argc ? argv[i + 1] : nullptr;
    if (!val) return usage();
    i++;
    if (!std::strcmp(opt, "--data")) {
      data = val;
    } else if (!std::strcmp(opt, "--out")) {
      out = val;
    } else if (!std::strcmp(opt, "--menu")) {
      if (!parseSeconds(val, menu)) return usage();
    } else if (!std::strcmp(opt, "--race")) {
      if (!parseSeconds(val, race)) return usage();
    } else if (!std::strcmp(opt, "--results")) {
      if (!parseSeconds(val, results)) return usage();
    } else if (!std::strcmp(opt, "--music")) {
      if (!parseVolume(val, music)) return usage();
    } else if (!std::strcmp(opt, "--sfx")) {
      if (!parseVolume(val, sfx)) return usage();
    } else if (!std::strcmp(opt, "--volumes")) {
      if (!std::strcmp(val, "max")) loud = true;
      else if (std::strcmp(val, "default")) return usage();
    } else {
      return usage();
    }
  }
  if (data.empty() || out.empty()) return usage();

  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path copy = fs::temp_directory_path(error) / ("skimmer-listen-" + std::to_string(getpid()));
  fs::copy(data, copy, fs::copy_options::recursive, error);
  if (error) {
    std::fprintf(stderr, "skimmer_listen: cannot copy %s: %s\n", data.c_str(), error.message().c_str());
    fs::remove_all(copy, error);
    return 1;
  }
  fs::remove(copy / "settings.tag", error);

  int status = 0;
  {
    Listener l(copy.string());
    l.start();
    l.frames(120);  // the menu's glide comes to rest
    if (loud) music = sfx = 64;
    if (music >= 0 || sfx >= 0) {
      l.entry(3);  // Settings: the effects volume, then the music's
      const Environment* env = static_cast<GameEngine*>(l.host.engine)->getEnvironment();
      for (int item = 0; item < 2; item++) {
        const long want = item == 0 ? sfx : music;
        for (int i = 0; want >= 0 && i < 8; i++) {
          const int now = item == 0 ? env->getSfxVolume() : env->getMusicVolume();
          if (now == want) break;
          l.key(now < want ? Key::KeyRight : Key::KeyLeft, 2);
        }
        l.key(Key::KeyDown, 2);
      }
      l.key(Key::KeyEscape);
      l.frames(60);
    }
    l.mark();
    if (menu > 0) {
      l.seconds(menu);
      if (!l.take(out + "-menu.wav")) status = 1;
      if (race > 0) {
        l.entry(0);  // Single Race
        l.entry(0);  // the first car
        l.entry(0);  // the first track
        l.frames(3);
        l.key(Key::KeyReturn, 1);  // the intro to the countdown
        l.mark();
        l.host.pressKey(Key::KeyA);
        l.seconds(race);
        if (!l.take(out + "-race.wav")) status = 1;
        if (results > 0) {
          l.host.releaseKey(Key::KeyA);
          l.key(Key::KeyR, 1);
          auto* engine = static_cast<GameEngine*>(l.host.engine);
          for (int i = 0; i < 600 * 60 && engine->getState() != GameEngine::RaceOutroState; i++) l.frame();
          l.mark();
          l.seconds(results);
          if (!l.take(out + "-results.wav")) status = 1;
        }
      }
    }
    l.host.stop();
  }
  fs::remove_all(copy, error);
  if (status) std::fprintf(stderr, "skimmer_listen: cannot write %s-*.wav\n", out.c_str());
  return status;
}
