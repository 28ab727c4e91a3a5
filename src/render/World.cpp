/*
 * Draws a frame by passing the same context to each renderable in turn.
 */
#include "World.h"

World::World(Object* parent) : Object(parent), renderables(0, false) {}

World::~World() {}

void World::render(const RenderContext& context) {
  // Entries must be non-null; an empty list draws nothing.
  for (int i = 0; i < renderables.getCount(); i++) renderables.getItem(i)->render(context);
}
