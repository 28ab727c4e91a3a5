// World: the scene root, an ordered list of renderables drawn back to front.
//
// The first renderable is the farthest layer. The world never owns its
// renderables: removing one, or deleting the world, leaves it alive.
// Renderables are added and removed between frames, never during render().
#pragma once

#include "Object.h"
#include "Renderable.h"
#include "Set.h"

class Environment;

class World : public Object {
public:
  Environment* env;  // not owned
  Set<Renderable*> renderables;

  World(Object* parent, Environment* _env);
  virtual ~World();

  Environment* getEnvironment() const { return env; }
  Set<Renderable*>& getRenderableSet() { return renderables; }

  void render();
};
