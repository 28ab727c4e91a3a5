#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MeshSet.h"
#include "SceneFixture.h"

using scenetest::SceneFixture;

namespace {

// A mesh that records when it is drawn instead of drawing.
struct RecordingMesh : public Mesh {
  std::vector<const Mesh*>* log;
  RecordingMesh(std::vector<const Mesh*>* _log, const Vector& at, int vertices = 0)
      : Mesh(nullptr, vertices, 0, 0), log(_log) {
    transformation.makeTranslation(at);
  }
  void draw(const RenderContext&, Visibility) override { log->push_back(this); }
};

// A recording mesh of one vertex at its origin, so that it has bounds and
// may be found outside the view.
struct PointMesh : public RecordingMesh {
  PointMesh(std::vector<const Mesh*>* _log, const Vector& at) : RecordingMesh(_log, at, 1) {
    addVertex(Vector(0, 0, 0));
    endMesh();
  }
};

struct MeshSetScene : public SceneFixture {
  MeshSet set;
  std::vector<const Mesh*> drawn;
  std::vector<RecordingMesh*> meshes;

  MeshSetScene() : SceneFixture(32, 32) { look(Vector(0x10000, 0x20000, 0x30000), Vector(0, 0, 0)); }
  ~MeshSetScene() {
    for (RecordingMesh* m : meshes) delete m;
  }
  RecordingMesh* add(const Vector& offsetFromEye, bool point = false) {
    RecordingMesh* m = point ? new PointMesh(&drawn, camera().origin + offsetFromEye)
                             : new RecordingMesh(&drawn, camera().origin + offsetFromEye);
    meshes.push_back(m);
    set.add(m);
    return m;
  }
  void render() {
    drawn.clear();
    set.render(context());
  }
};

}  // namespace

TEST(MeshSetTest, OnlyMeshesNearTheEyeAreDrawn) {
  struct Case {
    const char* name;
    Vector offset;
    bool drawn;
  };
  const Case cases[] = {
      {"4.0 along x", Vector(0x40000, 0, 0), false},
      {"4.0 along -z", Vector(0, 0, -0x40000), false},
      {"Manhattan just below 4.0", Vector(0x20000, 0x10000, 0xfd71), true},
      {"Manhattan exactly 0x3ffff", Vector(0x20000, 0x10000, 0xffff), true},
      {"Manhattan exactly 4.0, mixed signs", Vector(-0x20000, 0x10000, -0x10000), false},
      {"at the eye", Vector(0, 0, 0), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MeshSetScene scene;
    RecordingMesh* m = scene.add(c.offset);
    scene.render();
    EXPECT_EQ(scene.drawn.size(), c.drawn ? 1u : 0u);
    if (c.drawn) {
      EXPECT_EQ(scene.drawn[0], m);
    }
  }
}

TEST(MeshSetTest, DistanceIsFromTheCameraPositionNotTheTarget) {
  MeshSetScene scene;
  // The target is the world origin, 6.0 (Manhattan) from the eye.
  RecordingMesh* atTarget = scene.add(scene.camera().target - scene.camera().origin);
  RecordingMesh* nearEye = scene.add(Vector(0, 0x8000, 0));
  scene.render();
  ASSERT_EQ(scene.drawn.size(), 1u);
  EXPECT_EQ(scene.drawn[0], nearEye);
  EXPECT_NE(scene.drawn[0], atTarget);
}

TEST(MeshSetTest, FarthestMeshIsDrawnFirst) {
  MeshSetScene scene;
  RecordingMesh* nearMesh = scene.add(Vector(0x10000, 0, 0));
  RecordingMesh* farMesh = scene.add(Vector(0, 0, -0x30000));
  RecordingMesh* middle = scene.add(Vector(0, 0x20000, 0));
  scene.render();
  ASSERT_EQ(scene.drawn.size(), 3u);
  EXPECT_EQ(scene.drawn[0], farMesh);
  EXPECT_EQ(scene.drawn[1], middle);
  EXPECT_EQ(scene.drawn[2], nearMesh);
  // The set's own list keeps its order.
  EXPECT_EQ(scene.set.meshes.getItem(0), nearMesh);
}

TEST(MeshSetTest, AtMost32MeshesAreDrawn) {
  MeshSetScene scene;
  for (int i = 0; i < 40; i++) scene.add(Vector(0, 0, 0x800 * i));
  scene.render();
  ASSERT_EQ(scene.drawn.size(), 32u);
  EXPECT_EQ(scene.set.getSortCount(), 32);
  // Only the first 32 in list order, drawn farthest first.
  for (int i = 0; i < 32; i++) EXPECT_EQ(scene.drawn[size_t(i)], scene.meshes[size_t(31 - i)]) << i;
}

TEST(MeshSetTest, ComparatorBreaksTiesByListPosition) {
  MeshSetScene scene;
  RecordingMesh* a = scene.add(Vector(0x10000, 0, 0));
  RecordingMesh* b = scene.add(Vector(0, -0x10000, 0));
  RecordingMesh* c = scene.add(Vector(0, 0, 0x20000));
  scene.render();
  MeshSet::SortItem ia{&scene.set, a, 0, Mesh::Crossing}, ib{&scene.set, b, 1, Mesh::Crossing}, ic{&scene.set, c, 2, Mesh::Crossing};
  EXPECT_EQ(MeshSet::sortComparator(&ia, &ib), -1);
  EXPECT_EQ(MeshSet::sortComparator(&ib, &ia), 1);
  EXPECT_EQ(MeshSet::sortComparator(&ia, &ia), 0);
  EXPECT_EQ(MeshSet::sortComparator(&ia, &ic), 1);
  EXPECT_EQ(MeshSet::sortComparator(&ic, &ia), -1);
}

// Meshes at equal distance keep one order, frame after frame (they used to
// swap places every frame, which flickers where they overlap).
TEST(MeshSetTest, EqualDistancesDrawInListOrderEveryFrame) {
  MeshSetScene scene;
  RecordingMesh* a = scene.add(Vector(0x10000, 0, 0));
  RecordingMesh* b = scene.add(Vector(0, 0, 0x20000));
  RecordingMesh* c = scene.add(Vector(0, -0x10000, 0));
  RecordingMesh* d = scene.add(Vector(0, 0, -0x10000));
  for (int frame = 0; frame < 3; frame++) {
    SCOPED_TRACE(frame);
    scene.drawn.clear();
    scene.render();
    const std::vector<const Mesh*> want = {b, a, c, d};
    EXPECT_EQ(scene.drawn, want);
  }
}

TEST(MeshSetTest, AddRemoveClearKeepMeshesAlive) {
  std::vector<const Mesh*> log;
  Object owner(nullptr);
  Mesh* m1 = new Mesh(&owner, 0, 0, 0);
  Mesh* m2 = new Mesh(&owner, 0, 0, 0);
  {
    MeshSet set;
    EXPECT_EQ(set.add(m1), 0);
    EXPECT_EQ(set.add(m2), 1);
    EXPECT_EQ(set.add(m1), 2);
    set.remove(m1);
    ASSERT_EQ(set.meshes.getCount(), 2);
    EXPECT_EQ(set.meshes.getItem(0), m2);
    EXPECT_EQ(set.meshes.getItem(1), m1);
    set.clear();
    EXPECT_EQ(set.meshes.getCount(), 0);
    set.add(m2);
  }
  // Both meshes still belong to their owner, which deletes them.
  EXPECT_EQ(owner.children.getCount(), 2);
}

TEST(MeshSetTest, DrawsRealMeshesThroughTheWorld) {
  SceneFixture scene(48, 48);
  scene.look(Vector(0, 0x8000, -0x20000), Vector(0, 0, 0));
  MeshSet set;
  scene.world()->getRenderableSet().add(&set);
  // Two flat squares facing the camera, the far one drawn first.
  Mesh* squares[2];
  for (int i = 0; i < 2; i++) {
    Mesh* m = new Mesh(nullptr, 4, 1, 0);
    scalar s = i == 0 ? 0x8000 : 0x4000;
    m->addVertex(Vector(-s, -s, 0));
    m->addVertex(Vector(-s, s, 0));
    m->addVertex(Vector(s, s, 0));
    m->addVertex(Vector(s, -s, 0));
    m->beginFace(4);
    m->setColor(i == 0 ? 0x0f00 : 0x00f0);
    for (short k = 0; k < 4; k++) m->addFaceVertex(k);
    m->endFace();
    m->endMesh();
    m->transformation.makeTranslation(Vector(0, 0, i == 0 ? 0x10000 : -0x8000));
    squares[i] = m;
  }
  // Registered nearest first; the set still draws the far one first.
  set.add(squares[1]);
  set.add(squares[0]);
  scene.world()->render(scene.context());
  EXPECT_GT(scene.countPixels(0x0f00), 0);
  EXPECT_GT(scene.countPixels(0x00f0), 0);
  EXPECT_EQ(scene.screen.getPixel(24, 24), 0x00f0);
  scene.world()->getRenderableSet().remove(&set);
  delete squares[0];
  delete squares[1];
}

TEST(MeshSetTest, MeshesOutsideTheViewAreNotSortedButTakeTheirPlace) {
  // The eye looks from (1, 2, 3) at the origin; one unit back from the eye is
  // behind it, one unit towards the origin in front.
  MeshSetScene scene;
  Vector back = scene.camera().origin - scene.camera().target;
  back.normalize();
  RecordingMesh* behind = scene.add(back, true);
  RecordingMesh* ahead = scene.add(Vector(0, 0, 0) - back, true);
  scene.render();
  ASSERT_EQ(scene.drawn.size(), 1u);
  EXPECT_EQ(scene.drawn[0], ahead);
  EXPECT_NE(scene.drawn[0], behind);
  EXPECT_EQ(scene.set.getSortCount(), 1);

  // The first 32 meshes near the eye are taken whether they show or not.
  MeshSetScene full;
  for (int i = 0; i < 32; i++) full.add(back, true);
  full.add(Vector(0, 0, 0) - back, true);
  full.render();
  EXPECT_EQ(full.drawn.size(), 0u);
}
