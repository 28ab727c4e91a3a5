// SceneArguments: the scene tool's command line, shared with the golden-image
// tests, whose data file lists each golden frame as scene tool options.
#pragma once

#include <string>
#include <vector>

#include "DemoScene.h"
#include "FixedPointVector.h"

struct SceneArguments {
  DemoScene::Options options;
  bool haveCamera = false;  // --eye and --target given; otherwise the chase camera
  Vector eye{0, 0, 0};
  Vector target{0, 0, 0};
  bool printChecksum = false;
  bool help = false;
  std::string out = "scene.png";

  // Fills in the options from arguments (without the program name). On a bad
  // option or value, returns false with a message in error.
  bool parse(const std::vector<std::string>& args, std::string* error);

  static const char* usage();
};
