// skimmer_make_track DIR NAME: writes the builder's stadium test track as
// DIR/tracks/NAME with its tile images, for skimmer_race and the game.
#include <cstdio>

#include "TrackBuilder.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: skimmer_make_track DATA-DIR NAME\n", stderr);
    return 2;
  }
  TrackBuilder builder;
  if (!builder.write(argv[1], argv[2])) {
    std::fprintf(stderr, "skimmer_make_track: cannot write %s/tracks/%s\n", argv[1], argv[2]);
    return 1;
  }
  return 0;
}
