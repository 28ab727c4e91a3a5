#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Mesh.h"
#include "MeshSet.h"
#include "PainterSort.h"
#include "SceneFixture.h"

using scenetest::SceneFixture;

namespace {

// Deterministic pseudo-random numbers.
struct Random {
  uint32_t state;
  explicit Random(uint32_t seed) : state(seed) {}
  uint32_t next() {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  }
  int below(int n) { return int(next() % uint32_t(n)); }
};

struct Keyed {
  int key;
  int id;
};

// The renderer's way: farther (larger) first, equal keys give 1 either way.
int farthestFirst(const Keyed& a, const Keyed& b) { return a.key <= b.key ? 1 : -1; }
// An ordinary three-way comparison, for contrast.
int ascending(const Keyed& a, const Keyed& b) { return a.key < b.key ? -1 : a.key > b.key ? 1 : 0; }

std::vector<int> sortedIds(const std::vector<int>& keys, int (*compare)(const Keyed&, const Keyed&)) {
  std::vector<Keyed> items;
  for (int i = 0; i < int(keys.size()); i++) items.push_back(Keyed{keys[i], i});
  std::vector<Keyed> scratch(items.size());
  painterSort(items.data(), int(items.size()), scratch.data(), compare);
  std::vector<int> ids;
  for (const Keyed& k : items) ids.push_back(k.id);
  return ids;
}

// Faces identify themselves by colour; their depth is the camera-space z of
// their first vertex, which the test writes directly.
std::vector<unsigned short> colors(const Face* faces, int n) {
  std::vector<unsigned short> c;
  for (int i = 0; i < n; i++) c.push_back(faces[i].color);
  return c;
}

// A mesh with `faces` faces over `vertices` vertices: each face has 0 to 3
// indices (a face without indices sorts as the nearest).
Mesh* randomMesh(Random& r, int vertices, int faces) {
  Mesh* mesh = new Mesh(nullptr, vertices, faces, 0);
  for (int i = 0; i < vertices; i++) mesh->addVertex(Vector(0, 0, 0));
  for (int f = 0; f < faces; f++) {
    const int count = r.below(8) == 0 ? 0 : 1 + r.below(3);
    mesh->beginFace(count);
    mesh->setColor(static_cast<unsigned short>(f));
    for (int k = 0; k < count; k++) mesh->addFaceVertex(static_cast<short>(r.below(vertices)));
    mesh->endFace();
  }
  mesh->endMesh();
  return mesh;
}

// Depths for a frame: from a handful of values (many ties), or from a wide
// range with some ties, negative depths and the extremes included.
void randomDepths(Random& r, Mesh* mesh, bool fewValues) {
  const scalar pool[] = {0x30000, 0x30000, 0x70000, -0x10000, 0, INT32_MAX, INT32_MIN};
  for (int i = 0; i < mesh->vertexCount; i++) {
    scalar z = fewValues ? 0x10000 * (1 + r.below(4)) : scalar(r.next() << 8);
    if (!fewValues && r.below(10) == 0) z = pool[r.below(7)];
    mesh->transformedVertex[i].pos = Vector(0, 0, z);
  }
}

// A mesh that records when it is drawn instead of drawing.
struct LoggedMesh : public Mesh {
  std::vector<const Mesh*>* log;
  LoggedMesh(std::vector<const Mesh*>* _log, const Vector& at) : Mesh(nullptr, 0, 0, 0), log(_log) {
    transformation.makeTranslation(at);
  }
  void draw(const RenderContext&, Visibility) override { log->push_back(this); }
};

}  // namespace

// The merge puts the second half's item first whenever the comparator does
// not prefer the first: with the renderer's comparators, which never say
// "equal", items of equal key come out in reverse of their order before.
TEST(PainterSortTest, OrderOfEqualKeysFollowsTheMerge) {
  struct Case {
    const char* name;
    std::vector<int> keys;
    int (*compare)(const Keyed&, const Keyed&);
    std::vector<int> ids;
  };
  const Case cases[] = {
      {"empty", {}, farthestFirst, {}},
      {"one item", {7}, farthestFirst, {0}},
      {"two equal", {7, 7}, farthestFirst, {1, 0}},
      {"three equal (split 1 + 2)", {7, 7, 7}, farthestFirst, {2, 1, 0}},
      {"farthest first, ties reversed", {5, 3, 5, 1, 3, 5}, farthestFirst, {5, 2, 0, 4, 1, 3}},
      {"already in order", {9, 8, 7, 6, 5}, farthestFirst, {0, 1, 2, 3, 4}},
      {"odd length", {1, 2, 3, 4, 5, 6, 7}, farthestFirst, {6, 5, 4, 3, 2, 1, 0}},
      {"three-way comparator keeps ties in order", {5, 3, 5, 1, 3, 5}, ascending, {3, 1, 4, 0, 2, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sortedIds(c.keys, c.compare), c.ids);
  }
}

// The renderer's comparators break ties of depth by a fixed position, so
// they order any set of items one way only: whatever sorts correctly (here
// the standard library's sort, as the reference) gives the order the golden
// frames were drawn in, and painterSort must give it for every array, or
// faces of equal depth would change places and the pictures with them. Many
// random arrays with many equal depths, through the real comparator and
// through the mesh's own sort, over several frames whose order carries over.
TEST(PainterSortTest, FacesComeOutInTheOneOrderOfTheirKeys) {
  Random r(0x5eed);
  for (int trial = 0; trial < 300; trial++) {
    const int faces = trial < 20 ? trial : 1 + r.below(300);
    const int vertices = 1 + r.below(faces < 40 ? 8 : 120);
    const bool fewValues = trial % 2 == 0;
    SCOPED_TRACE(testing::Message() << "trial " << trial << ": " << faces << " faces");
    Mesh* mesh = randomMesh(r, vertices, faces);
    ASSERT_EQ(mesh->faceCount, faces);
    for (int frame = 0; frame < 3; frame++) {
      randomDepths(r, mesh, fewValues);
      std::vector<Face> reference(mesh->face, mesh->face + faces);
      std::sort(reference.begin(), reference.end(),
                [](const Face& a, const Face& b) { return Mesh::sortComparator(&a, &b) < 0; });

      std::vector<Face> merged(mesh->face, mesh->face + faces);
      std::vector<Face> scratch(merged.size());
      painterSort(merged.data(), faces, scratch.data(),
                  [](const Face& a, const Face& b) { return Mesh::sortComparator(&a, &b); });
      ASSERT_EQ(colors(merged.data(), faces), colors(reference.data(), faces)) << "frame " << frame;

      mesh->sortFaces();
      ASSERT_EQ(colors(mesh->face, faces), colors(reference.data(), faces)) << "frame " << frame;
    }
    delete mesh;
  }
}

// The same for the mesh set's order of meshes, through its comparator and
// through render. Offsets from the eye that are permutations and mirror
// images of a few vectors have exactly equal squared lengths.
TEST(PainterSortTest, MeshesComeOutInTheOneOrderOfTheirKeys) {
  const Vector bases[] = {Vector(0x4000, 0x8000, 0x8000), Vector(0x10000, 0x2000, 0), Vector(0x6000, 0x6000, 0x6000)};
  Random r(0xcafe);
  for (int trial = 0; trial < 200; trial++) {
    const int count = trial < 10 ? trial : 1 + r.below(MeshSet::MaxSorted);
    SCOPED_TRACE(testing::Message() << "trial " << trial << ": " << count << " meshes");
    SceneFixture scene(32, 32);
    scene.look(Vector(0x10000, 0x20000, 0x30000), Vector(0, 0, 0));
    MeshSet set;
    std::vector<const Mesh*> drawn;
    std::vector<LoggedMesh*> meshes;
    for (int i = 0; i < count; i++) {
      const Vector& b = bases[r.below(3)];
      const scalar c[3] = {b.x, b.y, b.z};
      const int p = r.below(3), q = (p + 1 + r.below(2)) % 3, s = 3 - p - q;
      auto sign = [&r](scalar v) { return r.below(2) ? v : WrapNeg(v); };
      meshes.push_back(new LoggedMesh(&drawn, scene.camera().origin + Vector(sign(c[p]), sign(c[q]), sign(c[s]))));
      set.add(meshes.back());
    }
    set.view = scene.view();
    std::vector<MeshSet::SortItem> reference;
    for (LoggedMesh* m : meshes) reference.push_back(MeshSet::SortItem{&set, m, int(reference.size()), Mesh::Crossing});
    std::vector<MeshSet::SortItem> merged = reference;
    std::sort(reference.begin(), reference.end(), [](const MeshSet::SortItem& a, const MeshSet::SortItem& b) {
      return MeshSet::sortComparator(&a, &b) < 0;
    });

    std::vector<MeshSet::SortItem> scratch(merged.size());
    painterSort(merged.data(), count, scratch.data(),
                [](const MeshSet::SortItem& a, const MeshSet::SortItem& b) { return MeshSet::sortComparator(&a, &b); });
    set.render(scene.context());
    ASSERT_EQ(drawn.size(), size_t(count));
    for (int i = 0; i < count; i++) {
      ASSERT_EQ(merged[i].mesh, reference[i].mesh) << i;
      ASSERT_EQ(drawn[i], reference[i].mesh) << i;
    }
    for (LoggedMesh* m : meshes) delete m;
  }
}
