// skimmer_headless_frames DATA FRAMES STEP [ARGS...]: the game started on the headless
// host with DATA, as the browser host starts it (a 176 × 208 picture, a
// 2048-frame sound buffer at 22050 Hz), runs FRAMES frames with the clock
// moving STEP ticks before each, and prints each picture's hash, one a line.
// ARGS go to the game as its command line (--challenge FILE, as a page
// started from a challenge link runs it).
// The browser test compares them with the page's run at ?clock=STEP.
#include <cstdio>
#include <cstdlib>

#include "framework/headless/HeadlessFramework.h"
#include "framework/web/PictureHash.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: skimmer_headless_frames DATA FRAMES STEP [ARGS...]\n");
    return 1;
  }
  const int frames = std::atoi(argv[2]);
  const int step = std::atoi(argv[3]);
  if (frames <= 0 || step <= 0) {
    std::fprintf(stderr, "skimmer_headless_frames: FRAMES and STEP must be positive\n");
    return 1;
  }
  HeadlessFramework::Options options;
  options.dataDirectory = argv[1];
  options.audio = true;
  options.audioFrames = 2048;
  options.audioRate = 22050;
  for (int i = 4; i < argc; i++) options.arguments.push_back(argv[i]);
  HeadlessFramework host(options);
  host.start();
  for (int i = 0; i < frames; i++) {
    if (host.runFrames(1, unsigned(step)) != 1) {
      std::fprintf(stderr, "skimmer_headless_frames: the game ended after %d frames\n", i);
      return 1;
    }
    std::printf("%08x\n", unsigned(pictureHash(host.screen)));
  }
  return 0;
}
