/*
 * Builds the shared drawing objects in dependency order, tears them down, and answers lookups that
 * tolerate a missing framework or mixer. A sample released while a mixer exists waits in a queue;
 * the destructor frees whatever is still there.
 */
#include "Environment.h"

#include "Mixer.h"
#include "Rasterizer.h"
#include "Track.h"
#include "View.h"
#include "World.h"

Environment::Environment(Object* parent, Game::Framework* _framework, Game::Surface* _screen)
    : Object(parent),
      track(nullptr),
      damageSound(nullptr),
      rechargeSound(nullptr),
      mixer(nullptr),
      carPool(8, false),
      sampleDeletionQueue(8, false),
      screen(_screen),
      framework(_framework),
      rasterizer(nullptr),
      view(nullptr),
      world(nullptr) {
  // World and track receive this half-built object, so rasterizer and view are set first.
  rasterizer = new Rasterizer(screen);
  view = new View(rasterizer);
  // The world is also a child object, so whatever it owns goes with the tree.
  world = new World(this, this);
  track = new Track(this, this);
}

Environment::~Environment() {
  delete view;
  delete rasterizer;
  delete world;
  delete track;
  for (int i = 0; i < sampleDeletionQueue.getCount(); i++) delete sampleDeletionQueue.getItem(i);
  sampleDeletionQueue.clear();
}

Game::Surface* Environment::loadImage(const char* name) {
  if (!framework) return nullptr;
  const char* path = framework->findResource(name, true);
  // An empty path counts as not found, just like null.
  if (!path || !*path) return nullptr;
  return framework->loadImage(path, &screen->format);
}

Channel* Environment::getEngineSoundChannel() {
  return mixer ? mixer->getChannel(4) : nullptr;
}

Channel* Environment::getSfxChannel() {
  return mixer ? mixer->getChannel(5) : nullptr;
}

void Environment::scheduleSampleDeletion(Game::SampleChunk* sample) {
  if (!sample) return;
  if (!mixer) {
    delete sample;
    return;
  }
  sampleDeletionQueue.add(sample);
}

int Environment::getTimeInMs() {
  if (!framework) return 0;
  unsigned int perSecond = framework->getTicksPerSecond();
  if (perSecond == 0) return 0;
  // Multiplying before dividing keeps fractions of a second: 250 ticks at 100 per second give
  // 2500. The narrowing below wraps modulo 2^32.
  uint64_t ms = static_cast<uint64_t>(framework->getTickCount()) * 1000u / perSecond;
  return static_cast<int>(static_cast<uint32_t>(ms));
}
