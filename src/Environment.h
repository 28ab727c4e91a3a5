// Environment: the hub through which every game object reaches what the game
// shares: the framebuffer and the host, the rasterizer drawing into it, the
// view (camera and polygon pipeline) over that rasterizer, and the world
// whose renderables make up the 3D scene.
//
// The engine builds exactly one, as its child, once the host has a screen.
// The environment owns the rasterizer, the view and the world; the screen and
// the framework belong to the host.
#pragma once

#include "Object.h"
#include "engine/Engine.h"

class Rasterizer;
class View;
class World;

class Environment : public Object {
public:
  Game::Surface* screen;        // the host's framebuffer; not owned
  Game::Framework* framework;   // the host; not owned
  Rasterizer* rasterizer;       // draws into screen
  View* view;                   // camera and polygon pipeline over rasterizer
  World* world;                 // the scene drawn each race frame

  Environment(Object* parent, Game::Framework* _framework, Game::Surface* _screen);
  virtual ~Environment();

  Game::Surface* getScreen() const { return screen; }
  Game::Framework* getFramework() const { return framework; }
  Rasterizer* getRasterizer() const { return rasterizer; }
  View* getView() const { return view; }
  World* getWorld() const { return world; }
};
