#include "World.h"

World::World(Object* parent, Environment* _env) : Object(parent), env(_env), renderables(0, false) {}

World::~World() {}

void World::render() {
  for (int i = 0; i < renderables.getCount(); i++) renderables.getItem(i)->render(this);
}
