// MeshSet: the renderable that draws every car.
//
// Each frame it takes the registered meshes near the camera, sorts them
// farthest first and lets each draw itself, which sorts its own faces: a
// two-level painter's algorithm without a depth buffer. The set does not own
// its meshes (the cars do).
#pragma once

#include "Mesh.h"
#include "Renderable.h"
#include "Set.h"

class View;

class MeshSet : public Renderable {
public:
  struct SortItem {
    MeshSet* self;  // the comparator gets no context; this reaches the camera
    Mesh* mesh;
    int index;  // position in meshes: meshes at equal distance are drawn in list order
    Mesh::Visibility seen;  // worked out once, for choosing and for drawing
  };

  static constexpr int MaxSorted = 32;
  // Meshes are drawn only while the Manhattan distance from the eye to their
  // origin is below 4.0.
  static constexpr scalar viewLimit = 0x40000;

  const View* view;  // the latest render's; not owned
  SortItem sortList[MaxSorted];
  Set<Mesh*> meshes;

  MeshSet();
  virtual ~MeshSet();

  int add(Mesh* o) { return meshes.add(o); }
  void remove(Mesh* o) { meshes.remove(o); }
  void clear() { meshes.clear(); }

  virtual void render(const RenderContext& context) override;
  virtual bool recordable() const override { return true; }

  static int sortComparator(const void* _a, const void* _b);

  // Meshes chosen by the latest render, in drawing order.
  int getSortCount() const { return sortCount; }

private:
  int sortCount;
  SortItem sortScratch[MaxSorted];  // the sort's room, so render never allocates
};
