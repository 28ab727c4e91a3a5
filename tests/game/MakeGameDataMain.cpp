// skimmer_make_game_data DIR [--race-only]: writes the whole-game tests' data
// directory (test fonts, dots, logo, three cars, a stadium track) into DIR,
// for running the real game on it before the real content exists. With
// --race-only only the cars and the track are written, next to whatever
// fonts and images DIR already holds.
#include <cstring>
#include <cstdio>

#include "GameTestData.h"

int main(int argc, char** argv) {
  bool raceOnly = argc == 3 && strcmp(argv[2], "--race-only") == 0;
  if (argc != 2 && !raceOnly) {
    fprintf(stderr, "usage: skimmer_make_game_data DIRECTORY [--race-only]\n");
    return 2;
  }
  GameTestData::Options options;
  options.fonts = options.dots = options.logo = !raceOnly;
  options.directory = argv[1];
  options.cars = {"arrow", "blade", "comet"};
  options.music = false;
  GameTestData data(options);
  return (raceOnly || data.exists("fonts/default.png")) && data.exists("tracks/oval/track.trk") ? 0 : 1;
}
