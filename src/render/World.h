// World: the scene root, an ordered list of renderables drawn back to front.
//
// The first renderable is the farthest layer. The world never owns its
// renderables: removing one, or deleting the world, leaves it alive.
// Renderables are added and removed between frames, never during render().
// With drawing threads the frame is recorded first and then drawn by every
// band at once.
#pragma once

#include <condition_variable>
#include <mutex>

#include "DrawList.h"
#include "Object.h"
#include "Renderable.h"
#include "Set.h"

class World : public Object {
public:
  Set<Renderable*> renderables;

  explicit World(Object* parent);
  virtual ~World();

  Set<Renderable*>& getRenderableSet() { return renderables; }

  // With drawing threads (context.groundBands) a world whose renderables
  // all record is recorded on the calling thread (the cars' transforms,
  // culling and sorting), then drawn in the bands whole, the ground and the
  // cars together; every row comes out as drawing it directly leaves it.
  void render(const RenderContext& context);

private:
  // The frame as recorded: the ground, which the bands start drawing while
  // the rest is still being recorded, and the rest (the cars); both reused
  // from frame to frame.
  DrawList ground, rest;
  // Set once the rest is recorded; a band waits for it before drawing the
  // rest into its rows.
  std::mutex restLock;
  std::condition_variable restRecorded;
  bool restReady = false;

  static void drawBand(void* world, Rasterizer* band);
};
