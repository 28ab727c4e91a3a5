// skimmer_make_game_data DIR: writes the whole-game tests' data directory
// (test fonts, dots, logo, three cars, a stadium track) into DIR, for running
// the real game on it before the real content exists.
#include <cstdio>

#include "GameTestData.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: skimmer_make_game_data DIRECTORY\n");
    return 2;
  }
  GameTestData::Options options;
  options.directory = argv[1];
  options.cars = {"arrow", "blade", "comet"};
  options.music = false;
  GameTestData data(options);
  return data.exists("fonts/default.png") && data.exists("tracks/oval/track.trk") ? 0 : 1;
}
