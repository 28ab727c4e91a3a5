// skimmer_scene: renders one still frame of the demo scene through the game's
// renderer and writes it as a PNG file (see SceneArguments::usage).
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "DemoScene.h"
#include "SceneArguments.h"

namespace {

// Expands each pixel to three bytes in a tightly packed buffer, rows from the top; the row stride
// of 0 passed to libpng stands for just that packing.
bool writePng(const Game::Surface* s, const char* fileName) {
  std::vector<uint8_t> rgb(size_t(s->width) * s->height * 3);
  for (int y = 0; y < s->height; y++) {
    for (int x = 0; x < s->width; x++) {
      uint8_t* p = &rgb[(size_t(y) * s->width + x) * 3];
      s->format.makeRGB(s->getPixel(x, y), &p[0], &p[1], &p[2]);
    }
  }
  png_image image;
  memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(s->width);
  image.height = png_uint_32(s->height);
  image.format = PNG_FORMAT_RGB;
  if (!png_image_write_to_file(&image, fileName, 0, rgb.data(), 0, nullptr)) {
    fprintf(stderr, "skimmer_scene: cannot write %s: %s\n", fileName, image.message);
    return false;
  }
  return true;
}

}  // namespace

// Exit status is 2 for a bad command line, 1 when the temporary file, the mesh or the PNG fails,
// and 0 otherwise, help included.
int main(int argc, char** argv) {
  SceneArguments arguments;
  std::string error;
  if (!arguments.parse(std::vector<std::string>(argv + 1, argv + argc), &error)) {
    fprintf(stderr, "skimmer_scene: %s\n%s", error.c_str(), SceneArguments::usage());
    return 2;
  }
  if (arguments.help) {
    fputs(SceneArguments::usage(), stdout);
    return 0;
  }

  // mkstemp overwrites the X's with the name it picked, so this has to be a writable array.
  char meshFile[] = "/tmp/skimmer_scene_XXXXXX";
  const int fd = mkstemp(meshFile);
  if (fd < 0) {
    perror("skimmer_scene: mesh file");
    return 1;
  }
  // Only the name is needed from here on, since the scene takes a path; the empty file stays to
  // hold it.
  close(fd);
  arguments.options.meshFile = meshFile;
  int status = 0;
  {
    // The inner block destroys the scene before its mesh file is unlinked, and failures set status
    // instead of returning so that the unlink is reached.
    DemoScene scene(arguments.options);
    if (!scene.isReady()) {
      fprintf(stderr, "skimmer_scene: the car mesh could not be written and read back\n");
      status = 1;
    } else {
      if (arguments.haveCamera) scene.setCamera(arguments.eye, arguments.target);
      scene.render();
      if (arguments.printChecksum) printf("%016llx\n", static_cast<unsigned long long>(scene.checksum()));
      if (!writePng(scene.getScreen(), arguments.out.c_str())) status = 1;
    }
  }
  unlink(meshFile);
  return status;
}
