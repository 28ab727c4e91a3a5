// skimmer_content: turns the text sources under content/ into the files the
// game reads from its data directory. The build runs one command per file:
//
//   skimmer_content font  SRC.font OUT.png      bitmap font strip
//   skimmer_content pixels SRC.pix OUT.png      small picture (map dots)
//   skimmer_content logo  SRC.logo OUT.png      title picture
//   skimmer_content icon  SRC.logo SIZE OUT.png desktop icon of SIZE x SIZE
//                                               (one of IconMaker::Sizes)
//   skimmer_content sound SRC.sound OUT.wav     synthesized effect or engine loop
//   skimmer_content song  SRC.song OUT.mod.tag [--mod OUT.mod]
//                                               packed module (and the classic one)
//
// A source error is reported as "FILE:LINE: message" and nothing is written;
// outputs go through a temporary name, so a failed run leaves no partial file.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <cstring>
#include <string>

#include "ContentFiles.h"
#include "FontSource.h"
#include "IconMaker.h"
#include "LogoSource.h"
#include "PixelArt.h"
#include "SongSource.h"
#include "SoundSource.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: skimmer_content font|pixels|logo SRC OUT.png\n"
               "       skimmer_content icon SRC.logo SIZE OUT.png\n"
               "       skimmer_content sound SRC OUT.wav\n"
               "       skimmer_content song SRC OUT.mod.tag [--mod OUT.mod]\n");
  return 2;
}

int report(const std::string& error) {
  std::fprintf(stderr, "%s\n", error.c_str());
  return 1;
}

template <typename Source>
int picture(const char* in, const char* out) {
  Source source;
  if (!source.load(in)) return report(source.getError());
  std::string error;
  if (!ContentFiles::writePng(out, source.image, error)) return report(error);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return usage();
  const std::string command = argv[1];
  const char* in = argv[2];
  const char* out = argv[3];
  std::string error;
  if (command == "font" && argc == 4) {
    FontSource font;
    if (!font.load(in)) return report(font.getError());
    if (!ContentFiles::writePng(out, font.makeImage(), error)) return report(error);
    return 0;
  }
  if (command == "pixels" && argc == 4) return picture<PixelArt>(in, out);
  if (command == "logo" && argc == 4) return picture<LogoSource>(in, out);
  if (command == "icon" && argc == 5) {
    const int size = std::atoi(argv[3]);
    if (std::find(std::begin(IconMaker::Sizes), std::end(IconMaker::Sizes), size) == std::end(IconMaker::Sizes))
      return usage();
    LogoSource logo;
    if (!logo.load(in)) return report(logo.getError());
    // A deep blue backdrop, against which the title's warm letters and dark
    // outline read on light and dark desktops alike.
    if (!ContentFiles::writePng(argv[4], IconMaker::make(logo.image, size, 0x1c2c5c), error)) return report(error);
    return 0;
  }
  if (command == "sound" && argc == 4) {
    SoundSource sound;
    if (!sound.load(in)) return report(sound.getError());
    if (!ContentFiles::writeAtomically(out, ContentFiles::makeWav(sound.samples, sound.rate, sound.bits), error))
      return report(error);
    return 0;
  }
  if (command == "song" && (argc == 4 || (argc == 6 && !std::strcmp(argv[4], "--mod")))) {
    SongSource song;
    if (!song.load(in)) return report(song.getError());
    if (argc == 6 && !ContentFiles::writeAtomically(argv[5], song.makeModule(), error)) return report(error);
    if (!song.writePacked(out, error)) return report(error);
    return 0;
  }
  return usage();
}
