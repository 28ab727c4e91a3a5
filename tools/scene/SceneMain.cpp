// skimmer_scene: renders one still frame of the demo scene through the game's
// renderer and writes it as a PNG file (see SceneArguments::usage).
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "ContentFiles.h"
#include "DemoScene.h"
#include "SceneArguments.h"
#include "SurfaceImage.h"

// Exit status is 2 for a bad command line and 1 when the temporary file, the mesh or the PNG
// fails.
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

  // A writable array, since mkstemp replaces the six X's in place with the name of the file it
  // creates.
  char meshFile[] = "/tmp/skimmer_scene_XXXXXX";
  const int fd = mkstemp(meshFile);
  if (fd < 0) {
    perror("skimmer_scene: mesh file");
    return 1;
  }
  // Only the name is needed from here on: the scene writes and reloads its mesh by path.
  close(fd);
  arguments.options.meshFile = meshFile;
  // From here failures set status instead of returning, so that control still reaches the unlink.
  int status = 0;
  {
    DemoScene scene(arguments.options);
    if (!scene.isReady()) {
      fprintf(stderr, "skimmer_scene: the car mesh could not be written and read back\n");
      status = 1;
    } else {
      // The scene's constructor has already set the chase camera; this replaces it.
      if (arguments.haveCamera) scene.setCamera(arguments.eye, arguments.target);
      scene.render();
      if (arguments.printChecksum) printf("%016llx\n", static_cast<unsigned long long>(scene.checksum()));
      if (!ContentFiles::writePng(arguments.out, surfaceImage(*scene.getScreen()), error)) {
        fprintf(stderr, "skimmer_scene: %s\n", error.c_str());
        status = 1;
      }
    }
  }
  unlink(meshFile);
  return status;
}
