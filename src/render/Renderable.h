// Renderable: anything that draws itself into the 3D scene.
//
// The world calls render once per frame, in its list order, with what the
// frame is drawn with: the view (camera and rasterizer) and the threads the
// ground may be drawn on. There is no depth buffer, so the order of the
// world's list is the scene's back-to-front order.
#pragma once

class GroundBands;
class View;

struct RenderContext {
  View* view;
  GroundBands* groundBands;  // null: the ground is drawn on the calling thread alone
};

class Renderable {
public:
  virtual ~Renderable() {}
  virtual void render(const RenderContext& context) = 0;
};
