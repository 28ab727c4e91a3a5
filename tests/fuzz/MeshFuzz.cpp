// The mesh file: loaded as a car's mesh is, then drawn once in front of the
// camera with a texture, as the race draws it.
#include "FuzzSupport.h"
#include "Mesh.h"
#include "World.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Game::Surface* texture = [] {
    Game::Surface* t = new Game::Surface(&fuzz::game().format, 256, 256);
    for (int y = 0; y < t->height; y++)
      for (int x = 0; x < t->width; x++) t->setPixel(x, y, Game::Surface::Pixel(x * 256 + y));
    return t;
  }();
  fuzz::Game16& g = fuzz::game();
  const std::string path = fuzz::writeFile("cars/fuzz/mesh.mesh", data, size);
  Mesh mesh(nullptr, path.c_str(), texture, 0);
  g.look(Vector(0, FPInt(1), -FPInt(4)), Vector(0, 0, 0));
  mesh.render(g.env.getRenderContext());
  return 0;
}
