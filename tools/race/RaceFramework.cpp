#include "RaceFramework.h"

#include <sys/stat.h>

RaceFramework::RaceFramework(const std::string& _dataDirectory) : dataDirectory(_dataDirectory), ticks(0) {}

const char* RaceFramework::findResource(const char* name, bool mustExist) {
  if (!name) return nullptr;
  resolved = dataDirectory + "/" + name;
  if (mustExist) {
    struct stat info;
    if (stat(resolved.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return nullptr;
  }
  return resolved.c_str();
}

Game::Surface* RaceFramework::loadImage(const char* name, Game::PixelFormat* pf) {
  struct stat info;
  if (!name || stat(name, &info) != 0 || !S_ISREG(info.st_mode)) return nullptr;
  Game::PixelFormat format(16);
  return new Game::Surface(pf ? pf : &format, 8, 8);
}
