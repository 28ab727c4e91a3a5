// World: the scene root, an ordered list of renderables drawn back to front.
//
// The first renderable is the farthest layer. The world never owns its
// renderables: removing one, or deleting the world, leaves it alive.
// Renderables are added and removed between frames, never during render().
#pragma once

#include "Object.h"
#include "Renderable.h"
#include "Set.h"

class World : public Object {
public:
  Set<Renderable*> renderables;

  explicit World(Object* parent);
  virtual ~World();

  Set<Renderable*>& getRenderableSet() { return renderables; }

  void render(const RenderContext& context);
};
