// The command line: every number option in one table, and the usage text.
#include "framework/sdl/SDLCommandLine.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "framework/common/PixelScaler.h"
#include "framework/sdl/SDLHostOutput.h"

namespace SDLHost {

namespace {

// Every option that takes a number, in one table: where the value goes, the
// values the game can run with, and how a refusal names them. Only the last
// value given counts, and it is judged once the whole line is read, so "-h"
// anywhere still prints the usage. Out of range means the game could not go
// on: no window can be that size, and an audio device at 1 Hz takes half an
// hour to hand back one buffer, so the game could never close it.
struct NumberOption {
  const char* name;
  int Options::*field;
  long min, max;
  const char* label;   // starts the refusal
  const char* minNote; // after the lowest value
  const char* word;    // a word accepted instead of a number (value 0), or null
  // Whether the whole argument must be the number. The older options read
  // their value like strtol: leading blanks and a sign, digits up to the
  // first non-digit, no digits at all being 0.
  bool strict;
};

const NumberOption NumberOptions[] = {
    {"--xres", &Options::xres, 2, 4096, "Horizontal resolution", "", nullptr, false},
    {"--yres", &Options::yres, 1, 4096, "Vertical resolution", "", nullptr, false},
    {"--rate", &Options::rate, 8000, 96000, "Sampling rate", "", nullptr, false},
    {"--joynum", &Options::joynum, 0, 255, "Joystick number", "", nullptr, false},
    {"--scale", &Options::scale, 1, PixelScaler::MaxFactor, "Scale", "", "auto", true},
    {"--fps", &Options::fps, 0, 1000, "Frame rate", " (no limit)", nullptr, true},
    {"--threads", &Options::threads, 1, MaxRenderThreads, "Threads", "", nullptr, true},
};

// The value of an argument, or false when it cannot be the option's: out of
// its range, out of what an int holds, or (for a strict option) not wholly a
// number.
bool readNumber(const NumberOption& option, const char* text, int* value) {
  if (option.word && !strcmp(text, option.word)) {
    *value = 0;
    return true;
  }
  errno = 0;
  char* end = nullptr;
  const long n = strtol(text, &end, 10);
  if (errno == ERANGE) return false;
  if (option.strict && (end == text || *end != 0)) return false;
  if (n < option.min || n > option.max) return false;
  *value = int(n);
  return true;
}

}  // namespace

ParseResult parseCommandLine(int argc, char** argv, Options* o) {
  constexpr size_t NumberOptionCount = sizeof NumberOptions / sizeof NumberOptions[0];
  const char* given[NumberOptionCount] = {};
  for (int i = 1; i < argc; i++) {
    const char* a = argv[i];
    if (a[0] != '-') continue;
    if (!strcmp(a, "-ns") || !strcmp(a, "--nosound")) {
      o->audio = false;
      continue;
    }
    if (!strcmp(a, "-nv") || !strcmp(a, "--novideo")) {
      o->video = false;
      continue;
    }
    if (!strcmp(a, "-h") || !strcmp(a, "--help")) return HelpResult;
    if (!strcmp(a, "--verbose")) {
      o->verbose = true;
      continue;
    }
    if (!strcmp(a, "--list-tracks")) {
      o->listTracks = true;
      continue;
    }
    if (!strcmp(a, "--list-cars")) {
      o->listCars = true;
      continue;
    }
    if (!strcmp(a, "--fullscreen")) {
      o->fullscreen = true;
      continue;
    }
    if (!strcmp(a, "--data") && i + 1 < argc) {
      o->data = argv[++i];
      continue;
    }
    // The game itself reads the file (CreateEngine's arguments).
    if (!strcmp(a, "--replay") && i + 1 < argc) {
      o->replay = argv[++i];
      continue;
    }
    if (!strcmp(a, "--challenge") && i + 1 < argc) {
      o->challenge = argv[++i];
      continue;
    }
    size_t k = 0;
    while (k < NumberOptionCount && strcmp(a, NumberOptions[k].name)) k++;
    // A value option with nothing after it is as meaningless as an unknown one.
    if (k == NumberOptionCount || i + 1 >= argc) {
      say("Unknown argument: %s\n", a);
      return ErrorResult;
    }
    given[k] = argv[++i];
  }
  for (size_t k = 0; k < NumberOptionCount; k++) {
    const NumberOption& option = NumberOptions[k];
    if (!given[k]) continue;
    if (!readNumber(option, given[k], &(o->*option.field))) {
      say("%s must be a whole number from %ld%s to %ld%s%s: %s\n", option.label, option.min, option.minNote,
          option.max, option.word ? ", or " : "", option.word ? option.word : "", given[k]);
      return ErrorResult;
    }
  }
  // The game's surface has no row padding, but SDL pads every row of a
  // 16-bit screen to a multiple of four bytes: an odd width would shear.
  if (o->xres & 1) {
    say("Horizontal resolution must be even: %d\n", o->xres);
    return ErrorResult;
  }
  return RunResult;
}

}  // namespace SDLHost

const char* const SDLHost::UsageText =
    "Usage:\n"
    "-ns, --nosound          Disable audio\n"
    "-nv, --novideo          Disable video\n"
    "--xres n                Set horizontal resolution\n"
    "--yres n                Set vertical resolution\n"
    "--rate n                Set sound sampling rate\n"
    "--joynum n              Use joystick n\n"
    "--scale n               Show the picture n times as large (1 to 16, or auto)\n"
    "--fps n                 Draw at most n frames a second (default 60, 0: no limit)\n"
    "--threads n             Draw with n threads (1 to 4)\n"
    "--replay FILE           Watch a saved replay\n"
    "--list-tracks           List the tracks: shipped, add-on, or refused and why\n"
    "--list-cars             List the cars the same way\n"
    "--challenge FILE        Race the lap in a challenge file in a time trial\n"
    "--verbose               Print every file looked up and every device opened\n";

void SDLHost::printUsage() { say("%s", UsageText); }

int SDLHost::defaultRenderThreads(unsigned cores, int width, int height) {
  if (int64_t(width) * height < MinPixelsForThreads || cores == 0) return 1;
  return cores > unsigned(MaxRenderThreads) ? MaxRenderThreads : int(cores);
}
