// skimmer_trackview: previews of a built track through the game's own code.
//
//   skimmer_trackview DATA-DIR NAME OUT-DIR
//       writes OUT-DIR/NAME-map.png, the overview map as the track-choice
//       screen makes it, and OUT-DIR/NAME-start.png, the start as the race
//       intro first shows it (176 x 208, eight cars on the grid), and prints
//       the start frame's checksum
//   skimmer_trackview DATA-DIR NAME --check CHECKSUM
//       draws the start frame and compares its checksum (exit status 1 when
//       it differs)
//
// Images are decoded with libpng into the screen's 5:6:5 layout, as the
// game's host converts them; the cars are those the game's car menu lists,
// in its order, one after another down the grid.
#include <png.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Car.h"
#include "ContentFiles.h"
#include "DirectoryList.h"
#include "Environment.h"
#include "RaceFramework.h"
#include "SurfaceImage.h"
#include "Track.h"
#include "View.h"
#include "World.h"

namespace {

class PreviewFramework : public RaceFramework {
public:
  using RaceFramework::RaceFramework;

  Game::Surface* loadImage(const char* name, Game::PixelFormat* pf) override {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!name || !png_image_begin_read_from_file(&image, name)) return nullptr;
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return nullptr;
    Game::PixelFormat own(16);
    Game::Surface* s = new Game::Surface(pf ? pf : &own, int(image.width), int(image.height));
    for (int y = 0; y < s->height; y++)
      for (int x = 0; x < s->width; x++) {
        const uint8_t* p = &rgb[(size_t(y) * image.width + size_t(x)) * 3];
        s->setPixel(x, y, s->format.makePixel(p[0], p[1], p[2]));
      }
    return s;
  }
};

uint64_t checksum(const Game::Surface& s) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (int y = 0; y < s.height; y++)
    for (int x = 0; x < s.width; x++) {
      const Game::Surface::Pixel p = s.getPixel(x, y);
      h = (h ^ (p & 0xff)) * 0x100000001b3ull;
      h = (h ^ (p >> 8)) * 0x100000001b3ull;
    }
  return h;
}

void addOnce(Set<Renderable*>& set, Renderable* r) {
  for (int i = 0; i < set.getCount(); i++)
    if (set.getItem(i) == r) return;
  set.add(r);
}

}  // namespace

int main(int argc, char** argv) {
  const bool check = argc == 5 && !std::strcmp(argv[3], "--check");
  if (argc != 4 && !check) {
    std::fputs("usage: skimmer_trackview DATA-DIR NAME OUT-DIR\n"
               "       skimmer_trackview DATA-DIR NAME --check CHECKSUM\n",
               stderr);
    return 2;
  }
  const std::string data = argv[1], name = argv[2];
  PreviewFramework framework(data);
  Game::PixelFormat format = Game::rgb565Format();
  Game::Surface screen(&format, 176, 208);
  const std::unique_ptr<Environment> env = std::make_unique<Environment>(nullptr, &framework, &screen);
  Track* track = env->getTrack();

  // The overview map at the track-choice screen's scale.
  if (!track->load(name.c_str(), 1, true) || !track->getMap()) {
    std::fprintf(stderr, "skimmer_trackview: cannot load the track \"%s\" from %s\n", name.c_str(), data.c_str());
    return 2;
  }
  std::string error;
  if (!check && !ContentFiles::writePng(std::string(argv[3]) + "/" + name + "-map.png", surfaceImage(*track->getMap()), error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }

  // The race: full load, cars on the grid, the intro camera at its first
  // frame (circling the first grid slot at radius 1.0, height 1.0).
  track->load(name.c_str(), 4, false);
  Set<Renderable*>& layers = env->getWorld()->getRenderableSet();
  addOnce(layers, track);
  addOnce(layers, &env->getMeshPool());
  const std::vector<std::string> names = DirectoryList::subdirectories((data + "/cars").c_str());
  // Cars go before the world they hang in (declared after the environment,
  // they are destroyed first): a car leaving asks its world for the
  // environment, which a world half torn down can no longer answer.
  std::vector<std::unique_ptr<Car>> cars;
  for (int i = 0; i < 8; i++) {
    Car* car = cars.emplace_back(std::make_unique<Car>(env.get())).get();
    car->load(names.empty() ? nullptr : names[size_t(i) % names.size()].c_str());
    env->getCars().add(car);
  }
  for (int i = 0; i < 8; i++) {
    cars[size_t(i)]->prepareForRace(i);
    cars[size_t(i)]->show();
  }
  const Vector start = track->getStartingPosition(0);
  Camera& camera = env->getView()->camera;
  camera.target = start;
  camera.origin = start + Vector(0x10000, 0x10000, 0);
  camera.update();
  screen.clear(0);
  env->getWorld()->render(env->getRenderContext());
  const uint64_t sum = checksum(screen);

  int status = 0;
  if (check) {
    const uint64_t expected = std::strtoull(argv[4], nullptr, 16);
    if (sum != expected) {
      std::fprintf(stderr, "%s: start view checksum %016" PRIx64 ", expected %016" PRIx64 "\n", name.c_str(), sum,
                   expected);
      status = 1;
    }
  } else {
    if (!ContentFiles::writePng(std::string(argv[3]) + "/" + name + "-start.png", surfaceImage(screen), error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      status = 2;
    }
    std::printf("%s %016" PRIx64 "\n", name.c_str(), sum);
  }
  return status;
}
