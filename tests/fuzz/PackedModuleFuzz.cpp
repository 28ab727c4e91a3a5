// The packed module (a tag file): read from a file as the game reads its
// music, then played for a few seconds.
#include "FuzzSupport.h"
#include "ModFile.h"
#include "ModulePlay.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::writeFile("music/menu.mod.tag", data, size);
  ModSong song;
  if (ModFile::readPacked(song, path.c_str())) fuzz::playSong(std::move(song));
  return 0;
}
