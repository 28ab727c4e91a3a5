// skimmer_fuzzseeds OUTDIR
//
// Writes a seed corpus for each fuzzing harness into OUTDIR/<harness>: valid
// files of the kind the harness reads, made by the game's own writers (mesh,
// packed module, settings, track, record and championship files) and by the test builders
// (classic modules, tracks), plus inputs in the harnesses' own layouts for
// the image conversion and the font cutting. scripts/fuzz.sh adds the
// images, sounds and songs the content build makes.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Car.h"
#include "Championship.h"
#include "Environment.h"
#include "Challenge.h"
#include "GhostLap.h"
#include "MeshFile.h"
#include "ModBuilder.h"
#include "ModFile.h"
#include "Replay.h"
#include "TagFile.h"
#include "Track.h"
#include "TrackBuilder.h"
#include "TrackPlace.h"
#include "framework/headless/HeadlessFramework.h"

namespace fs = std::filesystem;

namespace {

typedef std::vector<unsigned char> Bytes;

bool put(const fs::path& path, const Bytes& bytes) {
  fs::create_directories(path.parent_path());
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = bytes.empty() || fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return fclose(f) == 0 && ok;
}

bool put(const fs::path& path, const std::string& text) { return put(path, Bytes(text.begin(), text.end())); }

void le(Bytes& b, uint32_t v, int n) {
  for (int i = 0; i < n; i++) b.push_back((unsigned char)(v >> (8 * i)));
}

// A canonical 44-byte-header WAV of a short sine-like ramp.
Bytes wave(int bits, int channels, int frames, int rate) {
  const uint32_t dataBytes = uint32_t(frames * channels * bits / 8);
  Bytes b;
  b.insert(b.end(), {'R', 'I', 'F', 'F'});
  le(b, 36 + dataBytes, 4);
  b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  le(b, 16, 4);
  le(b, 1, 2);
  le(b, uint32_t(channels), 2);
  le(b, uint32_t(rate), 4);
  le(b, uint32_t(rate * channels * bits / 8), 4);
  le(b, uint32_t(channels * bits / 8), 2);
  le(b, uint32_t(bits), 2);
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  le(b, dataBytes, 4);
  for (int i = 0; i < frames * channels; i++) le(b, uint32_t((i * 37) % 251) << (bits - 8), bits / 8);
  return b;
}

ModBuilder song(int channels, const char* signature) {
  ModBuilder m;
  m.signature = signature;
  m.channels = channels;
  m.setPatterns(2);
  m.songLength = 3;
  m.orders[0] = 0;
  m.orders[1] = 1;
  m.orders[2] = 0;
  m.addInstrument(1, 64, 64, 0, 64).addInstrument(2, 32, 40).addInstrument(4, 16, 64, 4, 8);
  // A note on every fourth row with a spread of the effects the player knows.
  for (int row = 0; row < 64; row += 4)
    for (int ch = 0; ch < channels; ch++) m.set(row / 32, row, ch, 1 + (row / 4 + ch) % 4, 214 + row * 4, row / 4 % 16, row * 3);
  return m;
}

Bytes meshFile(const MeshFile& mesh) {
  const fs::path tmp = fs::temp_directory_path() / ("skimmer-seed-mesh-" + std::to_string(getpid()));
  mesh.write(tmp.c_str());
  Bytes bytes;
  if (FILE* f = fopen(tmp.c_str(), "rb")) {
    int c;
    while ((c = fgetc(f)) != EOF) bytes.push_back((unsigned char)c);
    fclose(f);
  }
  fs::remove(tmp);
  return bytes;
}

Bytes readAll(const fs::path& path) {
  Bytes bytes;
  if (FILE* f = fopen(path.c_str(), "rb")) {
    int c;
    while ((c = fgetc(f)) != EOF) bytes.push_back((unsigned char)c);
    fclose(f);
  }
  return bytes;
}

// The image conversion harness's layout: sizes, storage, palette size, then
// palette or masks, then pixels.
Bytes convertedImage(int w, int h, int depthIndex, int colours, const Bytes& masksOrPalette) {
  Bytes b;
  b.reserve(4 + masksOrPalette.size() + size_t(w) * h * 4);
  for (int v : {w - 1, h - 1, depthIndex, colours}) b.push_back((unsigned char)v);
  for (unsigned char v : masksOrPalette) b.push_back(v);
  for (int i = 0; i < w * h * 4; i++) b.push_back((unsigned char)(i * 7));
  return b;
}

// The font harness's layout: a strip of glyphs '!' .. 127, each 3 columns
// wide, separated by columns whose top pixel is set.
Bytes fontStrip(int height) {
  const int glyphs = 127 - 33 + 1, width = glyphs * 4;
  Bytes b = {(unsigned char)((width - 1) & 0xff), (unsigned char)((width - 1) >> 8), (unsigned char)(height - 1)};
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) {
      const bool separator = x % 4 == 3 && y == 0;
      const bool ink = x % 4 != 3 && (x + y) % 3 == 0;
      le(b, separator ? 0xf800u : ink ? 0xffffu : 0u, 2);
    }
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: skimmer_fuzzseeds OUTDIR\n");
    return 1;
  }
  const fs::path out = argv[1];
  const fs::path work = out / ".work";
  bool ok = true;

  // Meshes: the car hull, a small one, and an empty file.
  const Bytes hull = meshFile(MeshFile::makeHull(10, 11, FPInt(1), FPInt(1) / 2, FPInt(2)));
  const Bytes small = meshFile(MeshFile::makeHull(3, 2, FPInt(1), FPInt(1), FPInt(1)));
  ok &= put(out / "MeshFuzz/hull.mesh", hull) && put(out / "MeshFuzz/small.mesh", small);

  // Songs: classic modules of 4, 6 and 8 channels, and their packed forms.
  const char* signatures[] = {"M.K.", "6CHN", "8CHN"};
  for (int i = 0; i < 3; i++) {
    const Bytes classic = song(4 + 2 * i, signatures[i]).bytes();
    const std::string name = std::string("song") + std::to_string(4 + 2 * i);
    ok &= put(out / "ClassicModuleFuzz" / (name + ".mod"), classic);
    ModSong parsed;
    ok &= ModFile::readModule(parsed, classic.data(), classic.size());
    fs::create_directories(out / "PackedModuleFuzz");
    ok &= ModFile::writePacked(parsed, (out / "PackedModuleFuzz" / (name + ".mod.tag")).c_str());
  }

  // Sounds: 8- and 16-bit, mono and stereo.
  ok &= put(out / "WaveFuzz/mono8.wav", wave(8, 1, 200, 11025)) && put(out / "WaveFuzz/stereo16.wav", wave(16, 2, 100, 22050));

  // Tracks: the stadium with and without special tiles, and its records,
  // written by the game itself; its tile images for the image harness.
  {
    fs::create_directories(work);
    TrackBuilder::Options withoutSpecials;
    withoutSpecials.specials = false;
    TrackBuilder specials, plain(withoutSpecials);
    ok &= specials.write(work.string(), "specials") && plain.write(work.string(), "plain");
    ok &= put(out / "TrackFuzz/specials.trk", readAll(work / "tracks/specials/track.trk"));
    ok &= put(out / "TrackFuzz/plain.trk", readAll(work / "tracks/plain/track.trk"));
    for (const auto& e : fs::directory_iterator(work / "tracks"))
      if (e.path().extension() == ".png") ok &= put(out / "PngFuzz" / e.path().filename(), readAll(e.path()));

    HeadlessFramework::Options o;
    o.dataDirectory = work.string();
    HeadlessFramework host(o);
    Game::PixelFormat format(16);
    Game::Surface screen(&format, 176, 208);
    std::string recordsFile;
    {
      Environment env(nullptr, &host, &screen);
      Track* track = env.getTrack();
      track->setBestLapTime(31250, "Ada");
      track->setBestTotalTime(160500, "Grace Hopper");
      ok &= track->saveTimes("specials");
      recordsFile = TrackPlace::recordsFile("specials", track->getFileCheck());
      env.setSfxVolume(40);
      env.setMusicVolume(12);
      env.setAiCount(5);
      memcpy(env.getPlayerName(), "Racer   ", Environment::PlayerNameLength);
      ok &= env.saveSettings();
    }
    {
      // A ghost's lap: a car on the grid of the stadium, a few seconds of
      // steering and a stretch driven by the computer, written as the game
      // writes it (GhostFuzz reads it as track "fuzz", car "arrow").
      Environment env(nullptr, &host, &screen);
      GhostLap lap;
      ok &= env.getTrack()->load("specials", 4, false);
      Car* car = new Car(&env);
      env.getCars().add(car);
      car->prepareForRace(0);
      lap.start = car->saveState();
      delete car;
      lap.steps = 640;
      lap.lapTime = 5000;
      lap.gateTime[0] = 5000;
      lap.gateTime[1] = 1000;
      lap.gateTime[2] = 2500;
      lap.gateTime[3] = 4000;
      lap.inputs.record(0, Car::InputThrust);
      lap.inputs.record(100, Car::InputThrust | Car::InputLeft);
      lap.inputs.record(180, Car::InputThrust | Car::InputSelfDriving);
      lap.inputs.record(600, Car::InputBrake);
      WriteTagFile file((work / "ghost.tag").c_str());
      ok &= lap.write(file, "fuzz", "arrow", 0x600d1a9) && file.commit();
      ok &= put(out / "GhostFuzz/ghost-arrow.tag", readAll(work / "ghost.tag"));
      // The same lap as a challenge, driven by the player alone, with a
      // track source (ChallengeFuzz).
      GhostLap own = lap;
      own.inputs.clear();
      own.inputs.record(0, Car::InputThrust);
      own.inputs.record(100, Car::InputThrust | Car::InputLeft);
      own.inputs.record(600, Car::InputBrake);
      {
        WriteTagFile ghost((work / "own.tag").c_str());
        ok &= own.write(ghost, "fuzz", "arrow", 0x600d1a9) && ghost.commit();
      }
      const Bytes ownBytes = readAll(work / "own.tag");
      const std::string source = "name fuzz\nmusic meadow\n";
      Challenge challenge;
      const char* why = "";
      ok &= challenge.make(std::vector<unsigned char>(ownBytes.begin(), ownBytes.end()), "fuzz", "arrow", 0x600d1a9,
                           0x7ac4, std::vector<unsigned char>(source.begin(), source.end()), why);
      WriteTagFile shared((work / "challenge.tag").c_str());
      ok &= challenge.write(shared) && shared.commit();
      ok &= put(out / "ChallengeFuzz/challenge-fuzz-arrow.tag", readAll(work / "challenge.tag"));
    }
    ok &= put(out / "RecordFuzz/times.tag", readAll(work / recordsFile));
    ok &= put(out / "SettingsFuzz/settings.tag", readAll(work / "settings.tag"));
    fs::remove_all(work);
  }

  // Championship progress, new and after two races, and best results.
  {
    fs::create_directories(out / "ChampionshipFuzz");
    Championship c;
    c.begin(0x12345678u, 1, 3, "Comet", {"Dustbowl", "Foundry", "Glacier"});
    const auto save = [](const fs::path& path, const Bytes& bytes) {
      WriteTagFile file(path.c_str());
      return file.writeTag(0, bytes.data(), unsigned(bytes.size()), 0) && file.commit();
    };
    ok &= save(out / "ChampionshipFuzz/new.tag", c.encode());
    ok &= c.addRace({2, 1, 4, 3}) && c.addRace({1, 3, 2, 4});
    ok &= save(out / "ChampionshipFuzz/two-races.tag", c.encode());
    Championship::BestResults best;
    best.offer(1, 2, 26);
    best.offer(2, 1, 30);
    ok &= save(out / "ChampionshipFuzz/best.tag", best.encode());
  }

  // Replays: a short race's record and one with pauses across the clock's wrap.
  {
    Replay r;
    r.gameVersion = "1.0.0";
    r.track = "specials";
    r.cars = {"arrow", "blade", "arrow"};
    r.carChecks = {1, 2, 1};
    r.driverSeed = 12345;
    r.difficulty = 1;
    r.started = true;
    r.startClock = 2000;
    r.steps = 600;
    for (uint32_t s = 0; s < r.steps; s += 2) r.clock.record(s, 2000 + s * 8);
    r.inputs.record(0, 1);
    r.inputs.record(200, 9);
    r.inputs.record(400, 16);
    fs::create_directories(out / "ReplayFuzz");
    {
      WriteTagFile file((out / "ReplayFuzz/short.tag").c_str());
      ok &= r.write(file) && file.commit();
    }
    r.clockBase = 0xffffff00u;
    r.pauses.record(300, 1500);
    r.pauses.record(600, 2500);
    WriteTagFile file((out / "ReplayFuzz/paused.tag").c_str());
    ok &= r.write(file) && file.commit();
  }

  // Every tag file above is a seed of the container too.
  fs::create_directories(out / "TagFileFuzz");
  for (const char* dir : {"MeshFuzz", "PackedModuleFuzz", "TrackFuzz", "RecordFuzz", "SettingsFuzz", "ChampionshipFuzz",
                          "GhostFuzz", "ReplayFuzz", "ChallengeFuzz"})
    for (const auto& e : fs::directory_iterator(out / dir))
      fs::copy_file(e.path(), out / "TagFileFuzz" / (std::string(dir) + "-" + e.path().filename().string()),
                    fs::copy_options::overwrite_existing);

  // An add-on track's source: a small loop that builds, and one that does
  // not (two points).
  const std::string loop = "theme meadow\nmusic meadow\nwidth 16\nborder 3\npoint 100 80\npoint 140 78\n"
                           "point 170 100\npoint 172 140\npoint 146 170\npoint 106 172\npoint 80 146\npoint 78 106\n";
  ok &= put(out / "AddOnTrackFuzz/loop.track", loop);
  ok &= put(out / "AddOnTrackFuzz/short.track", "theme snow ; a comment\nmusic snow\npoint 1 2\npoint 3 4\n");

  // An add-on car's source: every statement once.
  ok &= put(out / "AddOnCarFuzz/rocket.car",
            "about A rocket.\nlength 0.13\nwidth 0.06\nheight 0.03\nnose 0.3\nfins 2\npaint #30c040\n"
            "trim #f0f0f0\ncanopy #203050\nlivery flames\nprofile 2400 63 78\nprofile 2147483647 20 54\n");

  // Acceleration profiles: the defaults' shape, a full table, comments and
  // blank lines.
  ok &= put(out / "ProfileFuzz/four.dat", "0 3000 900\n40000 2000 800\n160000 1000 700\n400000 200 600\n");
  ok &= put(out / "ProfileFuzz/eight.dat",
            "0 4000 1000\n10000 3500 950\n30000 3000 900\n60000 2500 850\n100000 2000 800\n"
            "150000 1500 750\n220000 800 700\n300000 100 650\n");
  ok &= put(out / "ProfileFuzz/spaced.dat", "\n  0\t3000 900\n\n50000 -20 10\n");

  // Image conversion: paletted images of 1 to 8 bits and true colour of 15
  // to 32 bits with the usual masks.
  Bytes palette;
  for (int i = 0; i < 256; i++) palette.insert(palette.end(), {(unsigned char)i, (unsigned char)(255 - i), (unsigned char)(i * 3)});
  for (int d = 0; d < 4; d++) ok &= put(out / "ImageConversionFuzz" / ("palette" + std::to_string(d)), convertedImage(9, 5, d, 200, palette));
  const uint32_t masks[4][3] = {{0x7c00, 0x03e0, 0x001f}, {0xf800, 0x07e0, 0x001f}, {0xff0000, 0xff00, 0xff}, {0xff, 0xff00, 0xff0000}};
  for (int d = 0; d < 4; d++) {
    Bytes m;
    for (uint32_t mask : masks[d]) le(m, mask, 4);
    ok &= put(out / "ImageConversionFuzz" / ("truecolour" + std::to_string(d)), convertedImage(7, 6, 4 + d, 0, m));
  }

  // Fonts: strips of glyphs 1 and 7 pixels tall.
  ok &= put(out / "FontFuzz/strip7", fontStrip(7)) && put(out / "FontFuzz/strip1", fontStrip(1));

  if (!ok) {
    fprintf(stderr, "skimmer_fuzzseeds: could not write every seed into %s\n", argv[1]);
    return 1;
  }
  return 0;
}
