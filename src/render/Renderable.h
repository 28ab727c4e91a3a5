// Renderable: anything that draws itself into the 3D scene.
//
// The world calls render once per frame, in its list order; a renderable
// reaches the view, camera and rasterizer through the world's environment
// (world->getEnvironment()->getView()). There is no depth buffer, so the
// order of the world's list is the scene's back-to-front order.
#pragma once

class World;

class Renderable {
public:
  virtual ~Renderable() {}
  virtual void render(World* world) = 0;
};
