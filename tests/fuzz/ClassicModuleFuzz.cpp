// The classic 31-instrument module: read from memory as the module tool and
// the player read it, then played for a few seconds.
#include "ModFile.h"
#include "ModulePlay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > ModFile::MaxModuleBytes) return 0;  // readFile never hands over more
  ModSong song;
  if (ModFile::readModule(song, data, size)) fuzz::playSong(std::move(song));
  return 0;
}
