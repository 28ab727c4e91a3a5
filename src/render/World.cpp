#include "World.h"

#include "GroundBands.h"
#include "View.h"

World::World(Object* parent) : Object(parent), renderables(0, false), frame() {}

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
  recording.drawList = &frame;
  frame.clear();
  rasterizer->recorder = &frame;
  for (int i = 0; i < renderables.getCount(); i++) renderables.getItem(i)->render(recording);
  rasterizer->recorder = nullptr;
  if (frame.empty()) return;

  int rows[GroundBands::MaxBands + 1];
  frame.bandRows(rasterizer->getHeight(), bands->getCount(), rows);
  const unsigned long long before = bands->pixelCount();
  bands->run(rows, [](void* list, Rasterizer* band) { static_cast<const DrawList*>(list)->draw(band); }, &frame);
  rasterizer->pixelCount += bands->pixelCount() - before;
}
