#include "MeshSet.h"

#include "PainterSort.h"
#include "View.h"

MeshSet::MeshSet() : view(nullptr), sortList(), meshes(MaxSorted, false), sortCount(0), sortScratch() {}

MeshSet::~MeshSet() {}

void MeshSet::render(const RenderContext& context) {
  view = context.view;
  const Camera& camera = view->camera;
  const Vector eye = camera.origin;

  // The first MaxSorted meshes near the eye are taken; of those, a mesh
  // wholly outside the view would draw nothing, so it is not sorted either.
  sortCount = 0;
  int near = 0;
  for (int i = 0; i < meshes.getCount() && near < MaxSorted; i++) {
    Mesh* m = meshes.getItem(i);
    if (!m || (m->getOrigin() - eye).manhattanNorm() >= viewLimit) continue;
    near++;
    const Mesh::Visibility seen = m->visibility(camera);
    if (seen != Mesh::Outside) sortList[sortCount++] = SortItem{this, m, i, seen};
  }

  painterSort(sortList, sortCount, sortScratch,
              [](const SortItem& a, const SortItem& b) { return sortComparator(&a, &b); });

  for (int i = 0; i < sortCount; i++) sortList[i].mesh->draw(context, sortList[i].seen);
}

int MeshSet::sortComparator(const void* _a, const void* _b) {
  const SortItem* a = static_cast<const SortItem*>(_a);
  const SortItem* b = static_cast<const SortItem*>(_b);
  const Vector eye = a->self->view->camera.origin;
  Vector distA = a->mesh->getOrigin() - eye;
  Vector distB = b->mesh->getOrigin() - eye;
  const scalar lengthA = distA.lengthSquared(), lengthB = distB.lengthSquared();
  // Farthest first; at equal distance the list decides, the same way every
  // frame (otherwise two such meshes would swap places from frame to frame).
  if (lengthA != lengthB) return lengthA < lengthB ? 1 : -1;
  return a->index < b->index ? -1 : a->index > b->index ? 1 : 0;
}
