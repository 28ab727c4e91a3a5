// Image files: the chunk check, then the headless framework's loader (check,
// libpng, conversion to the 5:6:5 screen), as the game loads every image.
#include "FuzzSupport.h"
#include "framework/common/PngCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static HeadlessFramework host(HeadlessFramework::Options{});
  PngCheck::isSound(data, size);
  const std::string path = fuzz::writeFile("image.png", data, size);
  Game::PixelFormat screen(16);
  delete host.loadImage(path.c_str(), &screen);
  return 0;
}
