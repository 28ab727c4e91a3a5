// skimmer_modtool: the game's music as files.
//
//   skimmer_modtool pack IN.mod OUT.mod.tag
//       Converts a classic module to the packed form the game ships
//       ("music/menu.mod.tag", "tracks/NAME/music.mod.tag").
//   skimmer_modtool render IN OUT.wav [--rate HZ] [--bits 8|16] [--seconds S] [--volume V]
//       Plays a module of either form through the game's own mixer and player
//       and writes what the game would output. Without --seconds the whole
//       song is written, up to where it starts over. --volume is the music
//       volume of the settings (0-64, the game starts at 40; default 64), at
//       the mixer's unity gain, below the game's own.
//   skimmer_modtool effect IN.wav OUT.wav --freq HZ [--rate HZ] [--volume V] [--seconds S]
//       Plays a sound file on the game's effect channel at a playback rate of
//       HZ and the effects volume V (default 64): once, or with --seconds
//       looped for that long, as the engine sound is. For measuring levels
//       against the music.
//   skimmer_modtool info IN
//       Prints the song's layout.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>

#include "Mixer.h"
#include "ModFile.h"
#include "ModPlayer.h"
#include "SongRenderer.h"
#include "framework/common/WaveReader.h"
#include "WavWriter.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: skimmer_modtool pack IN.mod OUT.mod.tag\n"
               "       skimmer_modtool render IN OUT.wav [--rate HZ] [--bits 8|16] [--seconds S] [--volume V]\n"
               "       skimmer_modtool effect IN.wav OUT.wav --freq HZ [--rate HZ] [--volume V] [--seconds S]\n"
               "       skimmer_modtool info IN\n"
               "IN is a classic module or, when its name ends in .tag, a packed one.\n");
  return 2;
}

bool parseInt(const char* s, long lo, long hi, long& v) {
  char* end = nullptr;
  v = std::strtol(s, &end, 10);
  return end != s && *end == 0 && v >= lo && v <= hi;
}

int instrumentCount(const ModSong& song) {
  int n = 0;
  for (const auto& s : song.sample) n += s != nullptr;
  return n;
}

void describe(const char* name, const ModSong& song) {
  std::printf("%s: %d channels, %d order entries, %d patterns, %d instruments, speed %d\n", name, song.channels,
              song.songLength, song.patternCount, instrumentCount(song), song.songSpeed);
}

int pack(const char* in, const char* out) {
  Mixer mixer(22050, SongRenderer::MixerChannels);
  ModPlayer player(&mixer);
  if (!player.load(in)) {
    std::fprintf(stderr, "skimmer_modtool: cannot read module '%s'\n", in);
    return 1;
  }
  if (!player.save(out)) {
    std::fprintf(stderr, "skimmer_modtool: cannot write '%s'\n", out);
    return 1;
  }
  // Read the packed file back, as the game will.
  const ModSong& song = player.song;
  ModSong check;
  if (!ModFile::readPacked(check, out) || check.channels != song.channels || check.songLength != song.songLength ||
      check.patternCount != song.patternCount || instrumentCount(check) != instrumentCount(song)) {
    std::fprintf(stderr, "skimmer_modtool: '%s' does not read back as the song written\n", out);
    return 1;
  }
  describe(out, check);
  return 0;
}

// One "--name value" option of a whole number from lo to hi.
struct WholeOption {
  const char* name;
  long lo, hi;
  long* value;
};

// The "--name value" pairs after a command's two file names: the whole-number
// options given and "--seconds" (over 0, or from 0 when zeroSeconds, and at
// most maxSeconds). False on anything unknown, missing or out of range.
bool parseOptions(int argc, char** argv, std::initializer_list<WholeOption> options, double& seconds,
                  bool zeroSeconds, double maxSeconds) {
  for (int i = 2; i < argc; ++i) {
    if (i + 1 >= argc) return false;
    const char* opt = argv[i];
    const char* val = argv[++i];
    if (!std::strcmp(opt, "--seconds")) {
      char* end = nullptr;
      seconds = std::strtod(val, &end);
      if (end == val || *end || !(zeroSeconds ? seconds >= 0 : seconds > 0) || seconds > maxSeconds) return false;
      continue;
    }
    bool known = false;
    for (const WholeOption& o : options) {
      if (std::strcmp(opt, o.name)) continue;
      if (!parseInt(val, o.lo, o.hi, *o.value)) return false;
      known = true;
    }
    if (!known) return false;
  }
  return true;
}

int render(int argc, char** argv) {
  if (argc < 2) return usage();
  const char* in = argv[0];
  const char* out = argv[1];
  long rate = 22050, bits = 16, volume = 64;
  double seconds = -1;
  if (!parseOptions(argc, argv, {{"--rate", 1000, 384000, &rate}, {"--bits", 8, 16, &bits}, {"--volume", 0, 64, &volume}},
                    seconds, true, 24 * 3600) ||
      (bits != 8 && bits != 16))
    return usage();

  SongRenderer song{int(rate), int(bits)};
  if (!song.load(in)) {
    std::fprintf(stderr, "skimmer_modtool: cannot read module '%s'\n", in);
    return 1;
  }
  song.player.setVolume(int(volume));
  WavWriter wav;
  if (!wav.open(out, int(rate), int(bits))) {
    std::fprintf(stderr, "skimmer_modtool: cannot write '%s'\n", out);
    return 1;
  }
  const int64_t frames = seconds < 0 ? -1 : int64_t(seconds * double(rate) + 0.5);
  const int64_t written = song.render(frames, wav);
  if (written < 0 || !wav.close()) {
    std::fprintf(stderr, "skimmer_modtool: cannot write '%s'\n", out);
    return 1;
  }
  std::printf("%s: %lld frames, %.2f s at %ld Hz, %ld-bit mono, rows of up to %lld frames\n", out,
              (long long)written, double(written) / double(rate), rate, bits, (long long)song.longestRow);
  return 0;
}

int effect(int argc, char** argv) {
  if (argc < 2) return usage();
  const char* in = argv[0];
  const char* out = argv[1];
  long rate = 22050, freq = 0, volume = 64;
  double seconds = -1;
  if (!parseOptions(argc, argv, {{"--rate", 1000, 384000, &rate}, {"--freq", 1, 384000, &freq}, {"--volume", 0, 64, &volume}},
                    seconds, false, 3600))
    return usage();
  if (!freq) return usage();
  std::unique_ptr<Game::SampleChunk> sound(WaveReader::load(in, nullptr));
  if (!sound) {
    std::fprintf(stderr, "skimmer_modtool: cannot read sound '%s'\n", in);
    return 1;
  }
  Mixer mixer(int(rate), SongRenderer::MixerChannels);
  Channel* channel = mixer.getChannel(Mixer::EffectChannel);
  channel->setVolume(int(volume));
  channel->playSample(sound.get(), int(freq), seconds > 0);
  WavWriter wav;
  if (!wav.open(out, int(rate), 16)) {
    std::fprintf(stderr, "skimmer_modtool: cannot write '%s'\n", out);
    return 1;
  }
  // Once: until the channel falls idle; looped: the given time.
  const int64_t limit = seconds > 0 ? int64_t(seconds * double(rate) + 0.5) : int64_t(rate) * 3600;
  Game::SampleFormat format(16, 1);
  int64_t done = 0;
  while (done < limit && channel->isActive()) {
    const int n = int(std::min<int64_t>(limit - done, 256));
    Game::SampleChunk buffer(&format, n, int(rate));
    mixer.render(&buffer);
    if (!wav.write(buffer.data, n)) break;
    done += n;
  }
  if (!wav.close()) {
    std::fprintf(stderr, "skimmer_modtool: cannot write '%s'\n", out);
    return 1;
  }
  std::printf("%s: %lld frames, %.2f s at %ld Hz\n", out, (long long)done, double(done) / double(rate), rate);
  return 0;
}

int info(const char* in) {
  Mixer mixer(22050, SongRenderer::MixerChannels);
  ModPlayer player(&mixer);
  if (!player.load(in)) {
    std::fprintf(stderr, "skimmer_modtool: cannot read module '%s'\n", in);
    return 1;
  }
  const ModSong& song = player.song;
  describe(in, song);
  std::printf("order:");
  for (int i = 0; i < song.songLength; ++i) std::printf(" %d", song.order[i]);
  std::printf("\n");
  for (int i = 0; i < ModSong::MaxSamples; ++i) {
    const ModSong::ModSample* s = song.sample[i].get();
    if (s)
      std::printf("instrument %2d: %5d bytes, volume %2d, fine tune %2d, loop %d+%d\n", i + 1, s->sample->length,
                  s->volume, s->fineTune, s->loopStart, s->loopLength);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const std::string command = argv[1];
  if (command == "pack" && argc == 4) return pack(argv[2], argv[3]);
  if (command == "render") return render(argc - 2, argv + 2);
  if (command == "effect") return effect(argc - 2, argv + 2);
  if (command == "info" && argc == 3) return info(argv[2]);
  return usage();
}
