// skimmer_shot: a picture of a race as the player sees it. The whole game
// runs on the headless framework over a data directory: the main menu,
// "Single Race", a car, a track, the intro and the countdown by keys, as a
// player would press them, then the player's car drives itself (R) for a few
// seconds of game time and the frame is written as a PNG file, enlarged by a
// whole factor. Game time is stepped, so the same data gives the same picture.
//
//   skimmer_shot --data DIR --out FILE.png [--car N] [--track N]
//                [--seconds S] [--scale K] [--time F]
//
// --time F then draws the standing race frame F times more and prints the
// mean time of one: the browser build runs the same tool under Node, so the
// WebAssembly frame and the native one are measured alike.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ContentFiles.h"
#include "SurfaceImage.h"
#include "framework/headless/HeadlessFramework.h"

namespace {

// The keys the game reads (the host's key symbols).
constexpr int KeyReturn = 13;
constexpr int KeyR = 114;
constexpr int KeyDown = 274;
// Frames 16 ticks apart: about 60 frames a second.
constexpr unsigned int FrameTicks = 16;

int usage() {
  std::fprintf(stderr,
               "usage: skimmer_shot --data DIR --out FILE.png [--car N] [--track N] [--seconds S] [--scale K]\n"
               "                    [--time F]\n"
               "  N counts down the menu from its first entry; S (1 to 600, default 8) seconds of racing;\n"
               "  K (1 to 8, default 1) enlarges the 176 x 208 picture; F (1 to 100000) redraws of the\n"
               "  standing race frame, timed, their mean printed.\n");
  return 2;
}

void frames(HeadlessFramework& host, int n) { host.runFrames(n, FrameTicks); }

void chooseEntry(HeadlessFramework& host, int downs) {
  for (int i = 0; i < downs; i++) {
    host.pressAndReleaseKey(KeyDown);
    frames(host, 1);
  }
  host.pressAndReleaseKey(KeyReturn);
  frames(host, 14);
}

bool number(const char* text, int low, int high, int& value) {
  char* end = nullptr;
  const long n = std::strtol(text, &end, 10);
  if (end == text || *end || n < low || n > high) return false;
  value = int(n);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string data, out;
  int car = 0, track = 0, seconds = 8, scale = 1, timed = 0;
  for (int i = 1; i < argc; i++) {
    const std::string a = argv[i];
    if (i + 1 >= argc) return usage();
    const char* v = argv[++i];
    if (a == "--data") data = v;
    else if (a == "--out") out = v;
    else if (a == "--car" && number(v, 0, 99, car)) continue;
    else if (a == "--track" && number(v, 0, 99, track)) continue;
    else if (a == "--seconds" && number(v, 1, 600, seconds)) continue;
    else if (a == "--scale" && number(v, 1, 8, scale)) continue;
    else if (a == "--time" && number(v, 1, 100000, timed)) continue;
    else return usage();
  }
  if (data.empty() || out.empty()) return usage();

  HeadlessFramework host(data);
  if (!host.start()) {
    std::fprintf(stderr, "skimmer_shot: the game did not start\n");
    return 1;
  }
  frames(host, 20);
  chooseEntry(host, 0);  // "Single Race"
  chooseEntry(host, car);
  chooseEntry(host, track);
  frames(host, 3);  // "Loading...", then the load
  chooseEntry(host, 0);  // past the intro
  host.pressAndReleaseKey(KeyR);
  frames(host, seconds * 1000 / int(FrameTicks));
  if (timed) {
    // The same frame drawn again with the clock standing: what one race
    // frame costs, here and in the browser build (run under Node), alike.
    const auto begin = std::chrono::steady_clock::now();
    host.runFrames(timed, 0);
    const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - begin;
    std::printf("frame: %.1f us (mean of %d redraws)\n", spent.count() / timed, timed);
  }
  std::string error = out + ": no picture";
  if (!host.screen || !ContentFiles::writePng(out, surfaceImage(*host.screen, scale), error)) {
    std::fprintf(stderr, "skimmer_shot: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
