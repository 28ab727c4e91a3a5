#include "World.h"

#include "GroundBands.h"
#include "View.h"

World::World(Object* parent) : Object(parent), renderables(0, false) {}

World::~World() {}

void World::render(const RenderContext& context) {
  GroundBands* bands = context.groundBands;
  bool recordable = bands && !context.drawList;
  for (int i = 0; i < renderables.getCount() && recordable; i++) recordable = renderables.getItem(i)->recordable();
  if (!recordable) {
    for (int i = 0; i < renderables.getCount(); i++) renderables.getItem(i)->render(context);
    return;
  }
  Rasterizer* rasterizer = context.view->rasterizer;
  RenderContext recording = context;
  ground.clear();
  rest.clear();
  restReady = false;
  // The renderables up to the first that records anything (the track) go
  // into the ground; the bands start on it at once, while the calling thread
  // records the rest (the cars' transforms, culling and sorting).
  DrawList* list = &ground;
  recording.drawList = list;
  rasterizer->recorder = list;
  // Four bands a thread, taken as the threads come free: the cars' rows and
  // the ground's near and far rows cost very different amounts.
  int rows[GroundBands::MaxPieces + 1];
  const int pieces = 4 * bands->getCount();
  const unsigned long long before = bands->pixelCount();
  bool started = false;
  for (int i = 0; i < renderables.getCount(); i++) {
    renderables.getItem(i)->render(recording);
    if (!started && !ground.empty()) {
      ground.bandRows(rasterizer->getHeight(), pieces, rows);
      bands->start(rows, pieces, drawBand, this);
      started = true;
      list = &rest;
      recording.drawList = list;
      rasterizer->recorder = list;
    }
  }
  rasterizer->recorder = nullptr;
  {
    std::lock_guard<std::mutex> guard(restLock);
    restReady = true;
  }
  restRecorded.notify_all();
  if (!started) return;  // nothing was drawn at all
  bands->finish();
  rasterizer->pixelCount += bands->pixelCount() - before;
}

void World::drawBand(void* context, Rasterizer* band) {
  World* world = static_cast<World*>(context);
  world->ground.draw(band);
  {
    std::unique_lock<std::mutex> guard(world->restLock);
    world->restRecorded.wait(guard, [world] { return world->restReady; });
  }
  world->rest.draw(band);
}
