// Environment: the hub through which every game object reaches what the game
// shares: the framebuffer and the host, the rasterizer drawing into it, the
// view (camera and polygon pipeline) over that rasterizer, and the world
// whose renderables make up the 3D scene.
//
// The engine builds exactly one, as its child, once the host has a screen.
// The environment owns the rasterizer, the view and the world; the screen and
// the framework belong to the host.
#pragma once

#include "Car.h"
#include "MeshSet.h"
#include "Object.h"
#include "Set.h"
#include "engine/Engine.h"

class Channel;
class Mixer;
class Rasterizer;
class Track;
class View;
class World;

class Environment : public Object {
public:
  Track* track;                          // the race track; owned
  Game::SampleChunk* damageSound;        // null without audio
  Game::SampleChunk* rechargeSound;      // null without audio
  Mixer* mixer;                          // null when the host has no audio
  MeshSet meshPool;                      // meshes drawn in the 3D world; owns none
  Set<Car*> carPool;                     // the race's cars, item 0 the player's; owns none
  Set<Game::SampleChunk*> sampleDeletionQueue;  // freed on the audio thread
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

  // An image converted to the screen's format, or null; the caller owns it.
  Game::Surface* loadImage(const char* name);
  // Mixer channel 4 (the player's engine) and 5 (effects); null without a mixer.
  Channel* getEngineSoundChannel();
  Channel* getSfxChannel();
  // The audio thread may be playing the sample: it is freed there, between
  // two buffers. Without a mixer nothing plays it, so it goes at once.
  void scheduleSampleDeletion(Game::SampleChunk* sample);
  // Milliseconds of the host's clock; the product is taken in 64 bits so the
  // clock does not jump when ticks x 1000 passes 32 bits.
  int getTimeInMs();
};
