#include "Environment.h"

#include "Rasterizer.h"
#include "View.h"
#include "World.h"

Environment::Environment(Object* parent, Game::Framework* _framework, Game::Surface* _screen)
    : Object(parent), screen(_screen), framework(_framework), rasterizer(nullptr), view(nullptr), world(nullptr) {
  rasterizer = new Rasterizer(screen);
  view = new View(rasterizer);
  // The world is also a child object, so whatever it owns goes with the tree.
  world = new World(this, this);
}

Environment::~Environment() {
  delete view;
  delete rasterizer;
  delete world;
}
