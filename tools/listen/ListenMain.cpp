// skimmer_listen: what the player hears, written as WAV files. The whole game
// runs on the headless framework over a copy of a data directory (so that the
// settings it saves stay out of the original), frames 16 ticks apart and the
// audio taken the way the SDL host takes it: a 2048-frame buffer at 22050 Hz
// each time one has played. By keys, as a player would press them:
//   PREFIX-menu.wav     the main menu, for --menu seconds
//   PREFIX-race.wav     the first car and track, the intro by Return, the
//                       player's car set to drive itself (R, as a player may;
//                       with --thrust, A held instead: flat out, as a newcomer
//                       drives), then --race seconds from the countdown on
//   PREFIX-results.wav  on to the finish; from the results' first frame,
//                       --results seconds
// With --volumes max both volumes are first raised to the top in Settings;
// --music and --sfx set one of them there (0 to 64, in the menu's steps of 8).
// A part of 0 seconds is left out (and the later parts with it).
//
//   skimmer_listen --data DIR --out PREFIX [--menu S] [--race S]
//                  [--results S] [--volumes default|max] [--music V] [--sfx V]
//                  [--thrust]
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "Car.h"
#include "Environment.h"
#include "GameEngine.h"
#include "HeadlessListener.h"

namespace {

using Key = Game::Event::Key;

int usage() {
  std::fprintf(stderr,
               "usage: skimmer_listen --data DIR --out PREFIX [--menu S] [--race S] [--results S]\n"
               "                      [--volumes default|max] [--music V] [--sfx V] [--thrust]\n"
               "  S: 0 to 600 seconds (defaults 20, 30 and 30); V: 0 to 64.\n");
  return 2;
}

bool parseSeconds(const char* text, double& out) {
  char* end = nullptr;
  out = std::strtod(text, &end);
  return end != text && !*end && out >= 0 && out <= 600;
}

bool parseVolume(const char* text, long& v) {
  char* end = nullptr;
  v = std::strtol(text, &end, 10);
  return end != text && !*end && v >= 0 && v <= 64;
}

// Plays the parts asked for; false when a file could not be written.
bool listen(HeadlessListener& l, const std::string& out, double menu, double race, double results, long sfx,
            long music, bool thrust) {
  l.start();
  l.frames(120);  // the menu's glide comes to rest
  if (music >= 0 || sfx >= 0) l.setVolumes(int(sfx), int(music));
  l.mark();
  if (menu <= 0) return true;
  l.seconds(menu);
  if (!HeadlessListener::writeWav(out + "-menu.wav", l.heard)) return false;
  if (race <= 0) return true;
  l.entry(0);  // Single Race
  l.entry(0);  // the first car
  l.entry(0);  // the first track
  l.frames(3);
  l.key(Key::KeyReturn, 1);  // the intro to the countdown
  l.mark();
  if (thrust) {
    l.host.pressKey(Key::KeyA);
  } else {
    // A second R if the first only switched it off.
    for (int i = 0; i < 2 && !l.env()->getCars().getItem(0)->aiEnabled; i++) l.key(Key::KeyR, 1);
  }
  l.seconds(race);
  if (thrust) {
    l.host.releaseKey(Key::KeyA);
    for (int i = 0; i < 2 && !l.env()->getCars().getItem(0)->aiEnabled; i++) l.key(Key::KeyR, 1);
  }
  if (!HeadlessListener::writeWav(out + "-race.wav", l.heard)) return false;
  if (results <= 0) return true;
  for (int i = 0; i < 600 * 60 && l.engine()->getState() != GameEngine::RaceOutroState; i++) l.frame();
  l.mark();
  l.seconds(results);
  return HeadlessListener::writeWav(out + "-results.wav", l.heard);
}

}  // namespace

int main(int argc, char** argv) {
  std::string data, out;
  double menu = 20, race = 30, results = 30;
  long music = -1, sfx = -1;
  bool thrust = false;
  for (int i = 1; i < argc; i += 2) {
    const char* opt = argv[i];
    if (!std::strcmp(opt, "--thrust")) {
      thrust = true;
      i--;
      continue;
    }
    const char* val = i + 1 < argc ? argv[i + 1] : nullptr;
    if (!val) return usage();
    bool ok = true;
    if (!std::strcmp(opt, "--data")) data = val;
    else if (!std::strcmp(opt, "--out")) out = val;
    else if (!std::strcmp(opt, "--menu")) ok = parseSeconds(val, menu);
    else if (!std::strcmp(opt, "--race")) ok = parseSeconds(val, race);
    else if (!std::strcmp(opt, "--results")) ok = parseSeconds(val, results);
    else if (!std::strcmp(opt, "--music")) ok = parseVolume(val, music);
    else if (!std::strcmp(opt, "--sfx")) ok = parseVolume(val, sfx);
    else if (!std::strcmp(opt, "--volumes") && !std::strcmp(val, "max")) music = sfx = 64;
    else if (std::strcmp(opt, "--volumes") || std::strcmp(val, "default")) ok = false;
    if (!ok) return usage();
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

  bool ok;
  {
    HeadlessListener l(copy.string());
    ok = listen(l, out, menu, race, results, sfx, music, thrust);
  }
  fs::remove_all(copy, error);
  if (!ok) {
    std::fprintf(stderr, "skimmer_listen: cannot write %s-*.wav\n", out.c_str());
    return 1;
  }
  return 0;
}
