// DemoScene: a still race scene drawn through the game's own renderer.
//
// Everything the scene shows is made here, deterministically, so that the
// same options give the same picture bit for bit on every machine: a grass
// ground and a cloudy sky (the far layer), a ring-shaped track in a 256x256
// tile map with asphalt, border, turbo, recharge and dirt tiles (the track
// layer, with its haze), and hover-car meshes written as mesh files and
// loaded back through Mesh. The scene tool writes its frames as PNG files;
// the golden-image tests and the render benchmark draw the same frames.
//
// World units: the track's centre line is a circle of radius TrackRadius
// around the origin in the x-z plane; a map cell is 1/8 unit.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FixedPointMath.h"
#include "FixedPointVector.h"
#include "engine/Engine.h"

class Environment;
class Land;
class Mesh;
class MeshSet;
class Renderable;

class DemoScene {
public:
  enum MeshFill { MeshTextured, MeshFlat, MeshPerspective };

  struct Options {
    int width = 176;
    int height = 208;
    bool farLayer = true;    // ground and sky
    bool trackLayer = true;  // tile map and haze
    int meshCount = 3;       // up to MaxMeshes
    MeshFill meshFill = MeshTextured;
    std::string meshFile;    // where the car mesh file is written; required when meshCount > 0
  };

  static constexpr int MaxMeshes = 8;
  static constexpr scalar TrackRadius = 0x30000;  // 3.0: 24 cells

  explicit DemoScene(const Options& options);
  ~DemoScene();

  DemoScene(const DemoScene&) = delete;
  DemoScene& operator=(const DemoScene&) = delete;

  // False when the mesh file could not be written or read back.
  bool isReady() const { return ready; }

  void setCamera(const Vector& eye, const Vector& target);
  // The game's chase camera behind car 0: 0.375 above it, 0.1875 behind,
  // looking at the ground 0.375 ahead.
  void setChaseCamera();

  // Draws the world's renderables once, on a cleared screen unless told
  // otherwise (the layers cover every row but the last).
  void render(bool clearFirst = true);

  Game::Surface* getScreen() const { return screen.get(); }
  Environment* getEnvironment() const { return env.get(); }
  // Faces of one car mesh.
  int getMeshFaceCount() const;

  // FNV-1a over the framebuffer's 16-bit pixel values, low byte first.
  uint64_t checksum() const;

  // The point of the ring at angle a (radians), `lane` units outward from
  // the centre line.
  static Vector trackPoint(scalar a, scalar lane);

private:
  Options options;
  bool ready;
  Game::PixelFormat format;
  Game::PixelFormat mapFormat;
  std::unique_ptr<Game::Surface> screen;
  std::unique_ptr<Game::Framework> framework;
  std::unique_ptr<Environment> env;
  std::unique_ptr<Game::Surface> groundTexture;
  std::unique_ptr<Game::Surface> skyTexture;
  std::unique_ptr<Game::Surface> tileMap;
  std::vector<std::unique_ptr<Game::Surface>> tiles;
  Game::Surface* tileList[256];
  std::vector<std::unique_ptr<Game::Surface>> carTextures;
  std::unique_ptr<Land> farLand;
  std::unique_ptr<Land> trackLand;
  std::unique_ptr<Renderable> groundLayers;
  std::unique_ptr<MeshSet> meshSet;
  std::vector<Mesh*> meshes;  // children of the environment

  void makeTextures();
  void makeTileMap();
  void makeMeshes();
};
