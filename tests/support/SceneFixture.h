// A small in-memory scene for renderer tests: a 16-bit surface, an
// environment (rasterizer, view, world) drawing into it, and helpers to place
// the camera and to count pixels.
#pragma once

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
  RenderContext context() const { return env.getRenderContext(); }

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

}  // namespace scenetest
