#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "DemoScene.h"
#include "Environment.h"
#include "Rasterizer.h"
#include "SceneArguments.h"
#include "TempFile.h"

namespace {

struct Golden {
  int line;
  unsigned long long checksum;
  std::vector<std::string> args;
};

std::vector<Golden> readGoldens() {
  std::vector<Golden> goldens;
  std::ifstream in(std::string(SKIMMER_TEST_DATA_DIR) + "/scene_golden.txt");
  std::string text;
  for (int line = 1; std::getline(in, text); line++) {
    if (text.empty() || text[0] == '#') continue;
    std::istringstream words(text);
    Golden g{line, 0, {}};
    std::string sum, word;
    words >> sum;
    g.checksum = std::strtoull(sum.c_str(), nullptr, 16);
    while (words >> word) g.args.push_back(word);
    goldens.push_back(g);
  }
  return goldens;
}

}  // namespace

// Rendering is integer-only, so a frame judged right once must come out the
// same, bit for bit, on every machine.
TEST(SceneGoldenTest, FramesMatchTheirGoldenChecksums) {
  const std::vector<Golden> goldens = readGoldens();
  ASSERT_GE(goldens.size(), 6u);
  TempFile meshFile("car.mesh");
  ASSERT_FALSE(meshFile.path().empty());
  for (const Golden& g : goldens) {
    SceneArguments arguments;
    std::string error;
    ASSERT_TRUE(arguments.parse(g.args, &error)) << "line " << g.line << ": " << error;
    arguments.options.meshFile = meshFile.path();
    DemoScene scene(arguments.options);
    ASSERT_TRUE(scene.isReady()) << "line " << g.line;
    if (arguments.haveCamera) scene.setCamera(arguments.eye, arguments.target);
    scene.render();
    char got[32];
    snprintf(got, sizeof got, "%016llx", static_cast<unsigned long long>(scene.checksum()));
    char want[32];
    snprintf(want, sizeof want, "%016llx", g.checksum);
    EXPECT_STREQ(got, want) << "scene_golden.txt line " << g.line
                            << " (tools/scene/golden.sh draws the frames to compare)";
  }
}

// The demo's eight cars carry about 200 faces each, as the benchmark claims.
TEST(SceneGoldenTest, DemoCarsHave200Faces) {
  TempFile meshFile("car.mesh");
  DemoScene::Options options;
  options.meshCount = 1;
  options.meshFile = meshFile.path();
  DemoScene scene(options);
  ASSERT_TRUE(scene.isReady());
  EXPECT_EQ(scene.getMeshFaceCount(), 200);
}

// Cameras the game never uses: looking straight down or up, from below the
// ground, from far away, with no direction. The pictures mean little, but
// every frame is drawn inside the framebuffer (the sanitizer build checks the
// writes), and nothing is left behind: the chase camera's frame afterwards
// visits as many pixels as a fresh scene's. (Its picture may differ: the
// faces keep their sorted order from frame to frame, and faces of equal
// depth may end up in another order.)
TEST(SceneGoldenTest, UnusualCamerasDrawSafely) {
  TempFile meshFile("car.mesh");
  struct Camera {
    double eye[3], target[3];
  };
  const Camera cameras[] = {
      {{2.9, 0.8, -0.3}, {2.9, 0, -0.3}},   // straight down
      {{2.9, 0.3, -0.8}, {2.9, 2, -0.8}},   // straight up
      {{2.9, -0.5, 0}, {2.9, -0.5, 1}},     // below the ground
      {{3, 0.001, 0}, {3, 0.001, 1}},       // level with the ground
      {{100, 20, 100}, {0, 0, 0}},          // far off
      {{3, 0.4, 0}, {3, 0.4, 0}},           // no direction at all
  };
  const int sizes[][2] = {{176, 208}, {640, 480}, {1920, 1080}};
  for (const auto& size : sizes) {
    DemoScene::Options options;
    options.width = size[0];
    options.height = size[1];
    options.meshCount = 8;
    options.meshFile = meshFile.path();
    DemoScene fresh(options);
    ASSERT_TRUE(fresh.isReady());
    Rasterizer* freshRasterizer = fresh.getEnvironment()->getRasterizer();
    fresh.render();
    const unsigned long long freshPixels = freshRasterizer->pixelCount;
    DemoScene scene(options);
    ASSERT_TRUE(scene.isReady());
    for (const Camera& c : cameras) {
      auto fx = [](double d) { return scalar(d * 65536.0); };
      scene.setCamera(Vector(fx(c.eye[0]), fx(c.eye[1]), fx(c.eye[2])),
                      Vector(fx(c.target[0]), fx(c.target[1]), fx(c.target[2])));
      scene.render();
    }
    Rasterizer* rasterizer = scene.getEnvironment()->getRasterizer();
    scene.setChaseCamera();
    const unsigned long long before = rasterizer->pixelCount;
    scene.render();
    EXPECT_EQ(rasterizer->pixelCount - before, freshPixels) << size[0];
  }
}

// A still camera draws the same frame every time: faces and cars of equal
// depth keep one order (they used to swap places every frame, and 412 pixels
// of the flat-filled scene at 640x480 flickered).
TEST(SceneGoldenTest, StillCameraDrawsTheSameFrameTwice) {
  TempFile meshFile("car.mesh");
  const int sizes[][2] = {{176, 208}, {640, 480}, {1920, 1080}};
  for (const auto& size : sizes) {
    for (DemoScene::MeshFill fill : {DemoScene::MeshFlat, DemoScene::MeshTextured}) {
      SCOPED_TRACE(testing::Message() << size[0] << "x" << size[1] << " fill " << fill);
      DemoScene::Options options;
      options.width = size[0];
      options.height = size[1];
      options.meshCount = 8;
      options.meshFill = fill;
      options.meshFile = meshFile.path();
      DemoScene scene(options);
      ASSERT_TRUE(scene.isReady());
      scene.render();
      const uint64_t first = scene.checksum();
      scene.render();
      EXPECT_EQ(scene.checksum(), first);
      scene.render();
      EXPECT_EQ(scene.checksum(), first);
    }
  }
}
