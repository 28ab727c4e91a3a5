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

  // Four bands a thread, taken as the threads come free: the cars' rows and
  // the ground's near and far rows cost very different amounts.
  int rows[GroundBands::MaxPieces + 1];
  const int pieces = 4 * bands->getCount();
  frame.bandRows(rasterizer->getHeight(), pieces, rows);
  const unsigned long long before = bands->pixelCount();
  bands->runPieces(rows, pieces, [](void* list, Rasterizer* band) { static_cast<const DrawList*>(list)->draw(band); },
                   &frame);
  rasterizer->pixelCount += bands->pixelCount() - before;
}
