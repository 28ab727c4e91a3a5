// skimmer_car: makes a car's files from its ".car" source.
//
//   skimmer_car SRC.car OUT-DIR
//       writes OUT-DIR/mesh.mesh, OUT-DIR/texture.png and
//       OUT-DIR/acceleration.dat and OUT-DIR/about.txt (the engine loop, "engine.wav", comes from
//       the car's ".sound" recipe through skimmer_content)
//
// A source error is reported as "FILE:LINE: message" and nothing is written.
#include <cstdio>
#include <filesystem>
#include <string>

#include "CarDesign.h"
#include "ContentFiles.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: skimmer_car SRC.car OUT-DIR\n", stderr);
    return 2;
  }
  CarDesign car;
  if (!car.load(argv[1])) {
    std::fprintf(stderr, "%s\n", car.getError().c_str());
    return 1;
  }
  const std::string directory = argv[2];
  std::error_code made;
  std::filesystem::create_directories(directory, made);
  const MeshFile mesh = car.makeMesh();
  std::string error;
  const std::string profile = car.profileText();
  bool ok = !made;
  if (!ok) error = directory + ": cannot create the directory";
  if (ok && !mesh.write((directory + "/mesh.mesh").c_str())) {
    error = directory + "/mesh.mesh: cannot write the file";
    ok = false;
  }
  ok = ok && ContentFiles::writePng(directory + "/texture.png", car.makeTexture(), error);
  ok = ok && ContentFiles::writeAtomically(directory + "/acceleration.dat",
                                           std::vector<uint8_t>(profile.begin(), profile.end()), error);
  const std::string about = car.aboutText();
  ok = ok && ContentFiles::writeAtomically(directory + "/about.txt", std::vector<uint8_t>(about.begin(), about.end()),
                                           error);
  if (!ok) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  return 0;
}
