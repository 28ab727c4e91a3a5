// Renderable: anything that draws itself into the 3D scene.
//
// The world calls render once per frame, in its list order, with what the
// frame is drawn with: the view (camera and rasterizer) and the threads the
// ground may be drawn on. There is no depth buffer, so the order of the
// world's list is the scene's back-to-front order.
#pragma once

class DrawList;
class GroundBands;
class View;

struct RenderContext {
  View* view;
  GroundBands* groundBands;  // null: the ground is drawn on the calling thread alone
  // Where the ground goes while the world records a frame for the bands
  // (the view's rasterizer then records the polygons); null otherwise.
  DrawList* drawList = nullptr;
};

class Renderable {
public:
  virtual ~Renderable() {}
  virtual void render(const RenderContext& context) = 0;
  // True when everything render draws goes through the view's rasterizer
  // or the ground's layers, so that a frame of them can be recorded and
  // drawn in bands (anything drawn straight onto the screen could not).
  virtual bool recordable() const { return false; }
};
