// A small in-memory scene for renderer tests: a 16-bit surface, an
// environment (rasterizer, view, world) drawing into it, and helpers to place
// the camera and to write files byte by byte.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Environment.h"
#include "View.h"
#include "World.h"
#include "engine/Video.h"

// Named apart from other tests' helpers: every test file links into one runner.
namespace scenetest {

struct SceneFixture {
  Game::PixelFormat format;
  Game::Surface screen;
  Environment env;

  SceneFixture(int width, int height) : format(16), screen(&format, width, height), env(nullptr, nullptr, &screen) {}

  View* view() { return env.getView(); }
  Camera& camera() { return env.getView()->camera; }
  Rasterizer* rasterizer() { return env.getRasterizer(); }
  World* world() { return env.getWorld(); }

  void look(const Vector& origin, const Vector& target) {
    camera().origin = origin;
    camera().target = target;
    camera().update();
  }

  int countPixels(Game::Surface::Pixel value) const {
    int n = 0;
    for (int y = 0; y < screen.height; y++)
      for (int x = 0; x < screen.width; x++) n += screen.getPixel(x, y) == value;
    return n;
  }
};

// A temporary file removed when the test ends.
struct TempFile {
  std::string path;
  explicit TempFile(const std::string& name) : path(::testing::TempDir() + name) {}
  ~TempFile() { std::remove(path.c_str()); }
  void write(const std::vector<unsigned char>& bytes) const {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  const char* c_str() const { return path.c_str(); }
};

}  // namespace scenetest
