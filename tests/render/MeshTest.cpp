#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Mesh.h"
#include "MeshFile.h"
#include "SceneFixture.h"
#include "TempFile.h"

using scenetest::SceneFixture;

namespace {

// A mesh file assembled byte by byte.
struct MeshBytes {
  std::vector<unsigned char> bytes;

  MeshBytes() {
    const char* magic = "TAG1";
    bytes.assign(magic, magic + 4);
  }

  void word(uint32_t w) {
    for (int i = 0; i < 4; i++) bytes.push_back(static_cast<unsigned char>(w >> (8 * i)));
  }
  void half(int16_t h) {
    bytes.push_back(static_cast<unsigned char>(uint16_t(h)));
    bytes.push_back(static_cast<unsigned char>(uint16_t(h) >> 8));
  }
  // A stored tag header announcing size bytes.
  void header(int id, uint32_t size) { word((uint32_t(id) << 24) | size); }
  void vertexTag(const std::vector<std::vector<int32_t>>& records) {
    header(0, uint32_t(records.size() * 20));
    for (const auto& r : records)
      for (int32_t v : r) word(uint32_t(v));
  }
  void triangleTag(const std::vector<std::vector<int16_t>>& records) {
    header(1, uint32_t(records.size() * 6));
    for (const auto& r : records)
      for (int16_t v : r) half(v);
  }
  // A compressed tag: header with the stream length, the unpacked length, the stream.
  void compressedTag(int id, const std::vector<unsigned char>& data) {
    uLongf len = compressBound(uLong(data.size()));
    std::vector<unsigned char> stream(len);
    compress(stream.data(), &len, data.data(), uLong(data.size()));
    word((uint32_t(id) << 24) | (1u << 28) | uint32_t(len));
    word(uint32_t(data.size()));
    bytes.insert(bytes.end(), stream.begin(), stream.begin() + long(len));
  }
};

const std::vector<std::vector<int32_t>> kTriangleVertices = {
    {0, 0, 0, 0x10000, 0x20000},
    {0x10000, 0, 0, -0x8000, 0x7fffffff},
    {0, 0x20000, 0, 0x1234567, -1},
};

Mesh* loadBytes(const MeshBytes& m, Game::Surface* texture = nullptr, int flags = 0) {
  TempFile file("loaded.mesh");
  file.write(m.bytes);
  return new Mesh(nullptr, file.c_str(), texture, flags);
}

void expectEmpty(const Mesh* mesh) {
  EXPECT_EQ(mesh->vertexCount, 0);
  EXPECT_EQ(mesh->faceCount, 0);
  EXPECT_EQ(mesh->vertex, nullptr);
  EXPECT_EQ(mesh->face, nullptr);
}

}  // namespace

TEST(MeshFileLoadTest, ValidFileGivesVerticesAndFace) {
  MeshBytes m;
  m.vertexTag(kTriangleVertices);
  m.triangleTag({{0, 1, 2}});
  ASSERT_EQ(m.bytes.size(), 4u + 4 + 60 + 4 + 6);
  Game::PixelFormat f(16);
  Game::Surface texture(&f, 256, 256);
  Mesh* mesh = loadBytes(m, &texture, 3);
  ASSERT_EQ(mesh->vertexCount, 3);
  ASSERT_EQ(mesh->faceCount, 1);
  EXPECT_EQ(mesh->flags, 3);
  for (int i = 0; i < 3; i++) {
    SCOPED_TRACE(i);
    const auto& r = kTriangleVertices[size_t(i)];
    EXPECT_EQ(mesh->vertex[i].pos, Vector(r[0], r[1], r[2]));
    EXPECT_EQ(mesh->vertex[i].u, r[3]);
    EXPECT_EQ(mesh->vertex[i].v, r[4]);
  }
  const Face& face = mesh->face[0];
  ASSERT_EQ(face.vertexCount, 3);
  EXPECT_EQ(face.vertex[0], 0);
  EXPECT_EQ(face.vertex[1], 1);
  EXPECT_EQ(face.vertex[2], 2);
  EXPECT_EQ(face.texture, &texture);
  EXPECT_EQ(face.color, 0xffff);
  EXPECT_EQ(face.mesh, mesh);
  // (1, 0, 0) x (0, 2, 0) = (0, 0, 2.0), normalised to exactly (0, 0, 1.0).
  EXPECT_EQ(face.normal, Vector(0, 0, 0x10000));
  delete mesh;
}

TEST(MeshFileLoadTest, NormalIsNormalisedCrossProduct) {
  MeshBytes m;
  m.vertexTag({{0x8000, 0, 0, 0, 0}, {0x30000, 0x10000, 0, 0, 0}, {0, 0x4000, 0x20000, 0, 0}});
  m.triangleTag({{0, 1, 2}, {2, 1, 0}});
  Mesh* mesh = loadBytes(m);
  ASSERT_EQ(mesh->faceCount, 2);
  Vector e1 = Vector(0x30000, 0x10000, 0) - Vector(0x8000, 0, 0);
  Vector e2 = Vector(0, 0x4000, 0x20000) - Vector(0x8000, 0, 0);
  Vector n = e1.cross(e2);
  n.normalize();
  EXPECT_EQ(mesh->face[0].normal, n);
  // (2.5, 1, 0) x (-0.5, 0.25, 2) = (2, -5, 1.125), length 5.50: about
  // (0.3636, -0.9090, 0.2045), with the truncations of the helpers.
  EXPECT_EQ(n, Vector(0x5d10, -0xe8a0, 0x3450));
  // The reverse winding points the other way.
  Vector e3 = Vector(0x30000, 0x10000, 0) - Vector(0, 0x4000, 0x20000);
  Vector e4 = Vector(0x8000, 0, 0) - Vector(0, 0x4000, 0x20000);
  Vector r = e3.cross(e4);
  r.normalize();
  EXPECT_EQ(mesh->face[1].normal, r);
  EXPECT_LT(r.dot(n), 0);
  delete mesh;
}

TEST(MeshFileLoadTest, CompressedTagsLoadLikeStoredOnes) {
  // Eight vertices with repeating bytes compress well.
  std::vector<std::vector<int32_t>> verts;
  for (int i = 0; i < 8; i++) verts.push_back({0x10000 * (i & 1), 0x10000 * ((i >> 1) & 1), 0x10000 * (i >> 2), 0, 0});
  MeshBytes stored;
  stored.vertexTag(verts);
  stored.triangleTag({{0, 1, 3}, {0, 3, 2}, {4, 6, 7}, {4, 7, 5}});
  MeshBytes packed;
  packed.compressedTag(0, std::vector<unsigned char>(stored.bytes.begin() + 8, stored.bytes.begin() + 8 + 160));
  packed.compressedTag(1, std::vector<unsigned char>(stored.bytes.begin() + 172, stored.bytes.end()));
  ASSERT_LT(packed.bytes.size(), stored.bytes.size());
  Mesh* a = loadBytes(stored);
  Mesh* b = loadBytes(packed);
  ASSERT_EQ(a->vertexCount, 8);
  ASSERT_EQ(b->vertexCount, 8);
  ASSERT_EQ(b->faceCount, 4);
  for (int i = 0; i < 8; i++) EXPECT_EQ(a->vertex[i].pos, b->vertex[i].pos);
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(a->face[i].normal, b->face[i].normal);
    for (int k = 0; k < 3; k++) EXPECT_EQ(a->face[i].vertex[k], b->face[i].vertex[k]);
  }
  delete a;
  delete b;
}

// Files the loader must refuse whole: the mesh ends up empty and draws nothing.
TEST(MeshFileLoadTest, DamagedFilesGiveEmptyMesh) {
  struct Case {
    const char* name;
    MeshBytes bytes;
  };
  std::vector<Case> cases;
  auto add = [&](const char* name, auto build) {
    MeshBytes m;
    build(m);
    cases.push_back({name, m});
  };
  add("vertex tag of 59 bytes", [](MeshBytes& m) {
    m.header(0, 59);
    for (int i = 0; i < 59; i++) m.bytes.push_back(0);
    m.triangleTag({{0, 1, 2}});
  });
  add("vertex tag of 61 bytes", [](MeshBytes& m) {
    m.header(0, 61);
    for (int i = 0; i < 61; i++) m.bytes.push_back(0);
  });
  add("triangle tag of 7 bytes", [](MeshBytes& m) {
    m.vertexTag(kTriangleVertices);
    m.header(1, 7);
    m.half(0), m.half(1), m.half(2), m.bytes.push_back(0);
  });
  add("index past the vertex table", [](MeshBytes& m) {
    m.vertexTag(kTriangleVertices);
    m.triangleTag({{0, 1, 2}, {0, 1, 3}});
  });
  add("negative index", [](MeshBytes& m) {
    m.vertexTag(kTriangleVertices);
    m.triangleTag({{0, -1, 2}});
  });
  add("index 32767 with 3 vertices", [](MeshBytes& m) {
    m.vertexTag(kTriangleVertices);
    m.triangleTag({{32767, 1, 2}});
  });
  add("triangles before vertices", [](MeshBytes& m) {
    m.triangleTag({{0, 1, 2}});
    m.vertexTag(kTriangleVertices);
  });
  add("empty vertex tag, then triangles", [](MeshBytes& m) {
    m.header(0, 0);
    m.triangleTag({{0, 1, 2}});
  });
  add("vertex data cut short", [](MeshBytes& m) {
    m.vertexTag(kTriangleVertices);
    m.bytes.resize(m.bytes.size() - 7);
  });
  add("triangle data cut short", [](MeshBytes& m) {
    m.vertexTag(kTriangleVertices);
    m.triangleTag({{0, 1, 2}});
    m.bytes.resize(m.bytes.size() - 1);
  });
  add("damaged compressed vertex tag", [](MeshBytes& m) {
    std::vector<unsigned char> data(60, 0);
    m.compressedTag(0, data);
    m.bytes[14] ^= 0xff;
    m.triangleTag({{0, 1, 2}});
  });
  add("compressed tag announcing too much data", [](MeshBytes& m) {
    std::vector<unsigned char> data(60, 0);
    m.compressedTag(0, data);
    m.bytes[8] = 80;  // uncompressed length 80: four records promised, three delivered
  });
  add("vertex table larger than indices reach", [](MeshBytes& m) {
    m.header(0, 20 * 32769);
    m.bytes.resize(m.bytes.size() + 20 * 32769, 0);
    m.triangleTag({{0, 1, 2}});
  });
  // A compressed tag of zeros a few kilobytes long declared millions of
  // faces, which were allocated and then sorted every frame.
  add("compressed triangle tag of zeros past the face limit", [](MeshBytes& m) {
    m.vertexTag(kTriangleVertices);
    m.compressedTag(1, std::vector<unsigned char>(size_t(Mesh::MaxFaces + 1) * 6, 0));
  });
  add("magic only", [](MeshBytes&) {});
  add("bad magic", [](MeshBytes& m) {
    m.bytes[3] = '2';
    m.vertexTag(kTriangleVertices);
    m.triangleTag({{0, 1, 2}});
  });

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Mesh* mesh = loadBytes(c.bytes);
    expectEmpty(mesh);
    SceneFixture scene(32, 32);
    scene.look(Vector(0, 0, -0x40000), Vector(0, 0, 0));
    mesh->render(scene.context());
    EXPECT_EQ(scene.countPixels(0), 32 * 32);
    delete mesh;
  }
}

// Found by fuzzing: a second, smaller vertex table after the triangles
// replaced the table their indices had been checked against, and drawing the
// mesh read vertices out of the freed one. A second table that still holds
// every index loads as before.
TEST(MeshFileLoadTest, VertexTableAfterTheTrianglesMustHoldTheirIndices) {
  MeshBytes smaller;
  smaller.vertexTag(kTriangleVertices);
  smaller.triangleTag({{0, 1, 2}});
  smaller.vertexTag({kTriangleVertices[0], kTriangleVertices[1]});
  Mesh* refused = loadBytes(smaller);
  expectEmpty(refused);
  SceneFixture scene(32, 32);
  scene.look(Vector(0, 0, -0x40000), Vector(0, 0, 0));
  refused->render(scene.context());
  delete refused;

  MeshBytes larger;
  larger.vertexTag(kTriangleVertices);
  larger.triangleTag({{0, 1, 2}});
  larger.vertexTag({kTriangleVertices[0], kTriangleVertices[1], kTriangleVertices[2], kTriangleVertices[0]});
  Mesh* kept = loadBytes(larger);
  EXPECT_EQ(kept->vertexCount, 4);
  EXPECT_EQ(kept->faceCount, 1);
  delete kept;
}

TEST(MeshFileLoadTest, FaceLimitItselfLoads) {
  MeshBytes m;
  m.vertexTag(kTriangleVertices);
  std::vector<unsigned char> triangles;
  for (int i = 0; i < Mesh::MaxFaces; i++)
    for (int k : {0, 1, 2}) triangles.insert(triangles.end(), {static_cast<unsigned char>(k), 0});
  m.compressedTag(1, triangles);
  Mesh* mesh = loadBytes(m);
  EXPECT_EQ(mesh->vertexCount, 3);
  EXPECT_EQ(mesh->faceCount, Mesh::MaxFaces);
  delete mesh;
}

TEST(MeshFileLoadTest, MissingFileGivesEmptyMesh) {
  TempDirectory empty;
  Mesh* mesh = new Mesh(nullptr, empty.file("no_such_mesh.mesh").c_str(), nullptr, 0);
  expectEmpty(mesh);
  delete mesh;
  Mesh* unnamed = new Mesh(nullptr, nullptr, nullptr, 0);
  expectEmpty(unnamed);
  delete unnamed;
}

TEST(MeshFileLoadTest, OtherTagIdsEndLoading) {
  {
    // A tag id 2 before the vertex tag ends loading at once.
    MeshBytes m;
    m.header(2, 4);
    m.word(0);
    m.vertexTag(kTriangleVertices);
    m.triangleTag({{0, 1, 2}});
    Mesh* mesh = loadBytes(m);
    expectEmpty(mesh);
    delete mesh;
  }
  {
    // After the tables, another id stops reading and keeps what was read.
    MeshBytes m;
    m.vertexTag(kTriangleVertices);
    m.triangleTag({{0, 1, 2}});
    m.header(5, 3);
    m.bytes.insert(m.bytes.end(), {1, 2, 3});
    m.vertexTag({{0, 0, 0, 0, 0}});
    Mesh* mesh = loadBytes(m);
    EXPECT_EQ(mesh->vertexCount, 3);
    EXPECT_EQ(mesh->faceCount, 1);
    delete mesh;
  }
  {
    // Vertices without a triangle table: nothing to draw, but no faces to trip over.
    MeshBytes m;
    m.vertexTag(kTriangleVertices);
    Mesh* mesh = loadBytes(m);
    EXPECT_EQ(mesh->vertexCount, 3);
    EXPECT_EQ(mesh->faceCount, 0);
    SceneFixture scene(32, 32);
    scene.look(Vector(0, 0, -0x40000), Vector(0, 0, 0));
    mesh->render(scene.context());
    EXPECT_EQ(scene.countPixels(0), 32 * 32);
    delete mesh;
  }
  {
    // An empty triangle table is a mesh without faces.
    MeshBytes m;
    m.vertexTag(kTriangleVertices);
    m.header(1, 0);
    Mesh* mesh = loadBytes(m);
    EXPECT_EQ(mesh->vertexCount, 3);
    EXPECT_EQ(mesh->faceCount, 0);
    delete mesh;
  }
}

TEST(MeshFileWriteTest, HullRoundTripsAndFacesOutward) {
  MeshFile hull = MeshFile::makeHull(10, 11, 0x8000, 0x4000, 0x10000);
  ASSERT_EQ(hull.triangles.size(), 200u);
  TempFile file("hull.mesh");
  ASSERT_TRUE(hull.write(file.c_str()));
  Mesh mesh(nullptr, file.c_str(), nullptr, 0);
  ASSERT_EQ(mesh.vertexCount, int(hull.vertices.size()));
  ASSERT_EQ(mesh.faceCount, 200);
  for (int i = 0; i < mesh.vertexCount; i++) {
    const MeshFile::VertexRecord& r = hull.vertices[size_t(i)];
    ASSERT_EQ(mesh.vertex[i].pos, Vector(r.x, r.y, r.z));
    ASSERT_EQ(mesh.vertex[i].u, r.u);
    ASSERT_EQ(mesh.vertex[i].v, r.v);
  }
  // Every face of the hull points away from its centre.
  for (int i = 0; i < mesh.faceCount; i++) {
    const Face& f = mesh.face[i];
    Vector c = mesh.vertex[f.vertex[0]].pos + mesh.vertex[f.vertex[1]].pos + mesh.vertex[f.vertex[2]].pos;
    EXPECT_GT(f.normal.dot(c), 0) << "face " << i;
  }
}

TEST(MeshBuildTest, CursorsAndCounts) {
  Mesh mesh(nullptr, 3, 2, 0);
  mesh.beginMesh();
  EXPECT_EQ(mesh.addVertex(Vector(1, 2, 3)), 0);
  EXPECT_EQ(mesh.addVertex(Vector(4, 5, 6)), 1);
  mesh.setTexCoord(7, 8);
  EXPECT_EQ(mesh.addVertex(Vector(9, 10, 11)), 2);
  // The cursor stays on the last slot: further vertices overwrite it.
  EXPECT_EQ(mesh.addVertex(Vector(12, 13, 14)), 2);
  EXPECT_EQ(mesh.vertex[2].pos, Vector(12, 13, 14));
  EXPECT_EQ(mesh.vertex[2].u, 7);

  mesh.beginFace(4);
  mesh.setColor(0x0f0);
  for (short i : {0, 1, 2, 0, 1}) mesh.addFaceVertex(i);  // the fifth exceeds the count
  EXPECT_EQ(mesh.face[0].vertexCount, 4);
  mesh.endFace();
  mesh.beginFace(3);
  mesh.addFaceVertex(5);  // outside the vertex table: not taken
  mesh.addFaceVertex(1);
  EXPECT_EQ(mesh.face[1].vertexCount, 1);
  mesh.endFace();
  mesh.endMesh();
  EXPECT_EQ(mesh.vertexCount, 3);
  EXPECT_EQ(mesh.faceCount, 2);
  EXPECT_EQ(mesh.face[0].color, 0x0f0);
  EXPECT_EQ(mesh.face[1].normal, Vector(0, 0, 0));
}

TEST(MeshBuildTest, FewerBuiltThanAllocatedAndNoSlots) {
  Mesh partial(nullptr, 5, 4, 0);
  partial.addVertex(Vector(0, 0, 0));
  partial.addVertex(Vector(0x10000, 0, 0));
  partial.addVertex(Vector(0, 0x10000, 0));
  partial.beginFace(3);
  for (short i : {0, 1, 2}) partial.addFaceVertex(i);
  partial.endFace();
  partial.endMesh();
  // The cursors stand one past what was built.
  EXPECT_EQ(partial.vertexCount, 4);
  EXPECT_EQ(partial.faceCount, 2);
  EXPECT_EQ(partial.face[1].vertexCount, 0);

  // With no slots at all, building does nothing and the mesh stays empty.
  Mesh none(nullptr, 0, 0, 0);
  none.setTexCoord(1, 2);
  EXPECT_EQ(none.addVertex(Vector(1, 2, 3)), -1);
  none.beginFace(3);
  none.addFaceVertex(0);
  none.endFace();
  none.endMesh();
  EXPECT_EQ(none.vertexCount, 0);
  EXPECT_EQ(none.faceCount, 0);
  SceneFixture scene(16, 16);
  none.render(scene.context());
  partial.render(scene.context());
}

TEST(MeshBuildTest, OriginIsTranslationAndChildOfParent) {
  Object root(nullptr);
  Mesh* mesh = new Mesh(&root, 1, 1, 0);
  EXPECT_EQ(root.children.getCount(), 1);
  mesh->transformation.makeTranslation(Vector(0x10000, -0x20000, 0x30000));
  EXPECT_EQ(mesh->getOrigin(), Vector(0x10000, -0x20000, 0x30000));
  mesh->setFlags(2);
  EXPECT_EQ(mesh->flags, 2);
  // Deleting the parent deletes the mesh (checked for leaks under the sanitizer).
}

namespace {

// A camera at the origin looking along +z: camera space is world space turned
// half a turn about z, so world (-x, -y, z) lands on camera (x, y, z).
void lookAlongZ(SceneFixture& scene) { scene.look(Vector(0, 0, 0), Vector(0, 0, 0x10000)); }

Mesh* triangleAt(const Vector& a, const Vector& b, const Vector& c, unsigned short color) {
  Mesh* mesh = new Mesh(nullptr, 3, 1, 0);
  for (const Vector& p : {a, b, c}) mesh->addVertex(Vector(WrapNeg(p.x), WrapNeg(p.y), p.z));
  mesh->beginFace(3);
  mesh->setColor(color);
  for (short i : {0, 1, 2}) mesh->addFaceVertex(i);
  mesh->endFace();
  mesh->endMesh();
  return mesh;
}

}  // namespace

TEST(MeshRenderTest, BackFacesAreCulled) {
  struct Case {
    Vector a, b, c;
    bool drawn;
  };
  const Case cases[] = {
      {Vector(0, 0, 0x50000), Vector(0x10000, 0, 0x50000), Vector(0, 0x10000, 0x50000), false},
      {Vector(0, 0, 0x50000), Vector(0, 0x10000, 0x50000), Vector(0x10000, 0, 0x50000), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.drawn);
    SceneFixture scene(64, 64);
    lookAlongZ(scene);
    Mesh* mesh = triangleAt(c.a, c.b, c.c, 0x0abc);
    mesh->render(scene.context());
    Vertex v = mesh->transformedVertex[0];
    EXPECT_EQ(v.pos, c.a);
    if (c.drawn) {
      EXPECT_GT(scene.countPixels(0x0abc), 10);
    } else {
      EXPECT_EQ(scene.countPixels(0x0abc), 0);
    }
    delete mesh;
  }
  // The culled triangle's camera-space normal is (0, 0, 1.0).
  SceneFixture scene(64, 64);
  lookAlongZ(scene);
  Mesh* mesh = triangleAt(cases[0].a, cases[0].b, cases[0].c, 1);
  EXPECT_EQ(scene.camera().transformDirection(mesh->face[0].normal), Vector(0, 0, 0x10000));
  delete mesh;
}

TEST(MeshRenderTest, FacesDrawFarthestFirstAndStaySorted) {
  for (bool nearFirst : {true, false}) {
    SCOPED_TRACE(nearFirst);
    SceneFixture scene(64, 64);
    lookAlongZ(scene);
    // Two front-facing triangles over the screen centre, at depths 3.0 and 7.0.
    Mesh mesh(nullptr, 6, 2, 0);
    const scalar depths[2] = {nearFirst ? 0x30000 : 0x70000, nearFirst ? 0x70000 : 0x30000};
    for (int f = 0; f < 2; f++) {
      // The far triangle is wider on screen than the near one.
      scalar z = depths[f], s = z == 0x70000 ? 4 : 1;
      mesh.addVertex(Vector(0x10000 * s, 0x10000 * s, z));
      mesh.addVertex(Vector(0x10000 * s, -0x20000 * s, z));
      mesh.addVertex(Vector(-0x20000 * s, 0x10000 * s, z));
    }
    for (int f = 0; f < 2; f++) {
      mesh.beginFace(3);
      mesh.setColor(depths[f] == 0x30000 ? 0x0333 : 0x0777);
      for (short i = 0; i < 3; i++) mesh.addFaceVertex(short(3 * f + i));
      mesh.endFace();
    }
    mesh.endMesh();
    mesh.render(scene.context());
    EXPECT_EQ(scene.screen.getPixel(32, 32), 0x0333);
    EXPECT_GT(scene.countPixels(0x0777), 0);
    // The drawn faces are left at the front of the array, sorted: the far
    // face first.
    EXPECT_EQ(mesh.face[0].color, 0x0777);
    EXPECT_EQ(mesh.face[1].color, 0x0333);
  }
}

TEST(MeshRenderTest, ComparatorOrdersByFirstVertexDepth) {
  Mesh mesh(nullptr, 3, 3, 0);
  for (scalar z : {0x30000, 0x70000, 0x30000}) mesh.addVertex(Vector(0, 0, z));
  for (short i : {0, 1, 2}) {
    mesh.beginFace(1);
    mesh.addFaceVertex(i);
    mesh.endFace();
  }
  mesh.endMesh();
  for (int i = 0; i < 3; i++) mesh.transformedVertex[i] = mesh.vertex[i];
  // Farther sorts first; equal depths in the order the faces were built.
  EXPECT_EQ(Mesh::sortComparator(&mesh.face[0], &mesh.face[1]), 1);
  EXPECT_EQ(Mesh::sortComparator(&mesh.face[1], &mesh.face[0]), -1);
  EXPECT_EQ(Mesh::sortComparator(&mesh.face[0], &mesh.face[2]), -1);
  EXPECT_EQ(Mesh::sortComparator(&mesh.face[2], &mesh.face[0]), 1);
  EXPECT_EQ(Mesh::sortComparator(&mesh.face[0], &mesh.face[0]), 0);
}

// Faces of equal depth keep one order frame after frame, whatever order the
// previous frame left them in (they used to swap places every frame).
TEST(MeshRenderTest, EqualDepthFacesKeepTheirBuildOrder) {
  Mesh mesh(nullptr, 4, 4, 0);
  for (scalar z : {0x30000, 0x50000, 0x30000, 0x30000}) mesh.addVertex(Vector(0, 0, z));
  for (short i : {0, 1, 2, 3}) {
    mesh.beginFace(1);
    mesh.addFaceVertex(i);
    mesh.endFace();
  }
  mesh.endMesh();
  for (int i = 0; i < 4; i++) mesh.transformedVertex[i] = mesh.vertex[i];
  for (int frame = 0; frame < 3; frame++) {
    SCOPED_TRACE(frame);
    mesh.sortFaces();
    const int want[] = {1, 0, 2, 3};
    for (int i = 0; i < 4; i++) EXPECT_EQ(mesh.face[i].index, want[i]) << i;
    // Another order in between changes nothing.
    std::swap(mesh.face[2], mesh.face[3]);
  }
}

TEST(MeshRenderTest, TexturedFacesUseTheMeshFlags) {
  Game::PixelFormat f(16);
  Game::Surface texture(&f, 256, 256);
  texture.clear(0x0555);
  Game::Surface narrow(&f, 128, 128);
  narrow.clear(0x0666);
  for (Game::Surface* t : {&texture, &narrow}) {
    SceneFixture scene(64, 64);
    lookAlongZ(scene);
    Mesh* mesh = triangleAt(Vector(-0x10000, -0x10000, 0x30000), Vector(-0x10000, 0x10000, 0x30000),
                            Vector(0x10000, -0x10000, 0x30000), 0x0444);
    mesh->face[0].texture = t;
    mesh->setFlags(0);
    scene.rasterizer()->flags = Rasterizer::FlagPerspectiveCorrection;
    mesh->render(scene.context());
    EXPECT_EQ(scene.rasterizer()->flags, 0);
    // A texture that is not 256 wide falls back to the face colour.
    EXPECT_GT(scene.countPixels(t == &texture ? 0x0555 : 0x0444), 10);
    EXPECT_EQ(scene.countPixels(0x0666), 0);
    delete mesh;
  }
}

// The culling decision, made in 16.16 from the normal computed at load time
// and rotated each frame, against the true facing of each face computed in
// floating point from the camera position. A hull a unit long sees no
// disagreement except for faces within a few degrees of edge-on.
TEST(MeshRenderTest, HullCullingAgreesWithTrueFacing) {
  MeshFile hull = MeshFile::makeHull(10, 11, 0x8000, 0x4000, 0x10000);
  TempFile file("cull_hull.mesh");
  ASSERT_TRUE(hull.write(file.c_str()));
  Mesh mesh(nullptr, file.c_str(), nullptr, 0);
  ASSERT_EQ(mesh.faceCount, 200);
  SceneFixture scene(176, 208);
  int decisions = 0;
  for (int step = 0; step < 64; step++) {
    const double angle = step * 0.1;
    scene.look(Vector(scalar(std::sin(angle) * 3 * 65536), scalar(1.2 * 65536), scalar(std::cos(angle) * 3 * 65536)),
               Vector(0, 0, 0));
    mesh.render(scene.context());
    Camera& camera = scene.camera();
    for (int i = 0; i < mesh.faceCount; i++) {
      const Face& f = mesh.face[i];
      const Vector n = camera.transformDirection(mesh.transformation.mul3x3(f.normal));
      const bool drawn = n.dot(mesh.transformedVertex[f.vertex[0]].pos) < 0;
      double p[3][3];
      for (int k = 0; k < 3; k++) {
        const Vector& v = mesh.vertex[f.vertex[k]].pos;
        p[k][0] = v.x / 65536.0, p[k][1] = v.y / 65536.0, p[k][2] = v.z / 65536.0;
      }
      const double e1[3] = {p[1][0] - p[0][0], p[1][1] - p[0][1], p[1][2] - p[0][2]};
      const double e2[3] = {p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]};
      const double nn[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
      const double eye[3] = {p[0][0] - camera.origin.x / 65536.0, p[0][1] - camera.origin.y / 65536.0,
                             p[0][2] - camera.origin.z / 65536.0};
      const double cosine = (nn[0] * eye[0] + nn[1] * eye[1] + nn[2] * eye[2]) /
                            std::sqrt(nn[0] * nn[0] + nn[1] * nn[1] + nn[2] * nn[2]) /
                            std::sqrt(eye[0] * eye[0] + eye[1] * eye[1] + eye[2] * eye[2]);
      if (std::fabs(cosine) < 0.1) continue;
      decisions++;
      ASSERT_EQ(drawn, cosine < 0) << "step " << step << " face " << i << " cosine " << cosine;
    }
  }
  EXPECT_GT(decisions, 11000);
}

// The faces drawn are those whose normal, turned into camera space the exact
// fixed-point way, meets the first vertex's direction at a negative dot:
// render tells most of them apart from a cheaper estimate with a margin, and
// must agree with the exact test everywhere, edge-on faces above all. Each
// pose builds a mesh whose faces are nearly edge-on to the eye, each by a
// different amount, turned and moved by a transform of its own; after render
// the faces drawn come first in the face array, the others after them.
TEST(MeshRenderTest, FacingDecisionsAreThoseOfTheExactTest) {
  uint32_t seed = 12345;
  auto random = [&seed] {  // 0 .. 1
    seed = seed * 1664525u + 1013904223u;
    return double(seed >> 8) / double(1 << 24);
  };
  struct Pose {
    double axis[3];
    double angle;
    double position[3];
    double eye[3];
  };
  const Pose poses[] = {
      {{0, 1, 0}, 0.3, {0, 0, 0}, {0.4, 1.2, -3}},
      {{1, 2, 0.5}, 2.1, {3.5, 0.25, -1}, {1, 1.5, 2}},
      {{-0.3, 1, 0.2}, 4.0, {-20, 0.5, 12}, {-17.5, 1.1, 9}},
      {{0, 0, 1}, 5.9, {0.1, -0.2, 0.3}, {0.2, 0.4, 1.7}},
  };
  constexpr int Faces = 600;
  int close = 0;
  for (const Pose& pose : poses) {
    SCOPED_TRACE(pose.angle);
    SceneFixture scene(176, 208);
    auto fixed = [](double v) { return scalar(std::lround(v * 65536)); };
    const Vector position(fixed(pose.position[0]), fixed(pose.position[1]), fixed(pose.position[2]));
    scene.look(Vector(fixed(pose.eye[0]), fixed(pose.eye[1]), fixed(pose.eye[2])), position);
    Mesh mesh(nullptr, 3 * Faces, Faces, 0);
    mesh.transformation.makeRotation(Vector(fixed(pose.axis[0]), fixed(pose.axis[1]), fixed(pose.axis[2])),
                                     fixed(pose.angle));
    mesh.transformation.m[3] = position.x;
    mesh.transformation.m[7] = position.y;
    mesh.transformation.m[11] = position.z;
    // The eye in model space: the transform's cells as a rotation, undone.
    double eye[3];
    for (int c = 0; c < 3; c++) {
      eye[c] = 0;
      for (int r = 0; r < 3; r++) eye[c] += mesh.transformation.m[r * 4 + c] / 65536.0 * (pose.eye[r] - pose.position[r]);
    }
    for (int f = 0; f < Faces; f++) {
      double v0[3], d[3], side[3];
      for (int k = 0; k < 3; k++) v0[k] = random() - 0.5;
      for (int k = 0; k < 3; k++) d[k] = v0[k] - eye[k];
      for (int k = 0; k < 3; k++) side[k] = random() - 0.5;
      // The second edge runs toward the eye, off by up to 2^-4 .. 2^-16 of a
      // unit: the face's plane passes that close to the eye.
      const double off = std::ldexp(random() - 0.5, -4 - f % 13);
      double v1[3], v2[3];
      for (int k = 0; k < 3; k++) {
        v1[k] = v0[k] + 0.4 * side[k];
        v2[k] = v0[k] + 0.1 * d[k] + off * (random() - 0.5);
      }
      for (const double* v : {v0, v1, v2}) mesh.addVertex(Vector(fixed(v[0]), fixed(v[1]), fixed(v[2])));
      mesh.beginFace(3);
      for (int k = 0; k < 3; k++) mesh.addFaceVertex(short(3 * f + k));
      mesh.endFace();
    }
    mesh.endMesh();
    for (int frame = 0; frame < 2; frame++) {
      mesh.render(scene.context());
      const Camera& camera = scene.camera();
      bool drawnPart = true;
      int drawn = 0;
      for (int i = 0; i < mesh.faceCount; i++) {
        const Face& face = mesh.face[i];
        const Vector n = camera.transformDirection(mesh.transformation.mul3x3(face.normal));
        const scalar dot = n.dot(mesh.transformedVertex[face.vertex[0]].pos);
        close += frame == 0 && dot > -64 && dot < 64;
        if (dot >= 0) drawnPart = false;
        ASSERT_EQ(dot < 0, drawnPart) << "face " << i << " dot " << dot;
        drawn += dot < 0;
      }
      EXPECT_GT(drawn, 0);
      EXPECT_LT(drawn, Faces);
    }
  }
  // Many faces lie within a few raw units of edge-on.
  EXPECT_GT(close, 200);
}

namespace {

// Draws a mesh the plain way: every face that is drawn goes through the
// view's clipping and projection. Returns the colours of the faces drawn, in
// order.
std::vector<unsigned short> renderThroughView(Mesh& mesh, View* view) {
  std::vector<unsigned short> drawn;
  Camera& camera = view->camera;
  for (int i = 0; i < mesh.vertexCount; i++) {
    mesh.transformedVertex[i] = mesh.vertex[i];
    mesh.transformedVertex[i].pos = camera.transform(mesh.transformation * mesh.vertex[i].pos);
  }
  mesh.sortFaces();
  view->rasterizer->flags = mesh.flags;
  for (int i = 0; i < mesh.faceCount; i++) {
    const Face& f = mesh.face[i];
    const Vector n = camera.transformDirection(mesh.transformation.mul3x3(f.normal));
    if (n.dot(mesh.transformedVertex[f.vertex[0]].pos) >= 0) continue;
    view->beginPolygon();
    view->rasterizer->setTexture(f.texture);
    view->rasterizer->setColor(f.color);
    for (int k = 0; k < f.vertexCount; k++) view->addTransformedVertex(mesh.transformedVertex[f.vertex[k]]);
    view->endPolygon();
    drawn.push_back(f.color);
  }
  return drawn;
}

}  // namespace

// render projects each vertex once per frame and hands the faces that lie
// inside every clipping plane straight to the rasterizer. The pictures must
// be those of drawing every face through the view, bit for bit: with the hull
// whole on screen, cut by the screen's edges and by the near plane, with every
// filler the meshes use, over frames whose face order carries over.
TEST(MeshRenderTest, SharedVertexProjectionsDrawAsTheView) {
  MeshFile hull = MeshFile::makeHull(10, 11, 0x8000, 0x4000, 0x10000);
  TempFile file("shared_projection_hull.mesh");
  ASSERT_TRUE(hull.write(file.c_str()));
  Game::PixelFormat format(16);
  Game::Surface texture(&format, 256, 256);
  for (int y = 0; y < 256; y++)
    for (int x = 0; x < 256; x++) texture.setPixel(x, y, Game::PixelFormat::Pixel(1 + ((x * 7) ^ (y * 13))));
  struct Case {
    const char* name;
    Game::Surface* texture;
    int flags;
  };
  const Case cases[] = {{"flat", nullptr, 0},
                        {"affine", &texture, 0},
                        {"perspective", &texture, Rasterizer::FlagPerspectiveCorrection}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SceneFixture shared(176, 208), plain(176, 208);
    Mesh sharedMesh(nullptr, file.c_str(), c.texture, c.flags), plainMesh(nullptr, file.c_str(), c.texture, c.flags);
    ASSERT_EQ(sharedMesh.faceCount, 200);
    for (Mesh* m : {&sharedMesh, &plainMesh}) {
      m->transformation.makeRotation(Vector(0x4000, 0x10000, 0x2000), 0x8000);
      m->transformation.setColumn(3, Vector(0x8000, 0x2000, -0x4000));
      // Overlapping faces stay apart in the picture.
      for (int i = 0; i < m->faceCount; i++) m->face[i].color = static_cast<unsigned short>(0x0101 * (i + 1));
    }
    int clippedFrames = 0, wholeFrames = 0;
    for (int step = 0; step < 48; step++) {
      SCOPED_TRACE(step);
      // Round the hull, from 3.0 away to well inside it.
      const double angle = step * 0.4, distance = 3.0 * std::pow(0.9, step);
      const Vector eye(scalar(0x8000 + std::sin(angle) * distance * 65536), scalar((0.1 + 0.3 * distance) * 65536),
                       scalar(-0x4000 + std::cos(angle) * distance * 65536));
      for (SceneFixture* s : {&shared, &plain}) {
        s->look(eye, Vector(0x8000, 0, -0x4000));
        s->screen.clear(0);
      }
      sharedMesh.render(shared.context());
      const std::vector<unsigned short> drawn = renderThroughView(plainMesh, plain.view());
      int differences = 0;
      for (int y = 0; y < 208; y++)
        for (int x = 0; x < 176; x++) differences += shared.screen.getPixel(x, y) != plain.screen.getPixel(x, y);
      ASSERT_EQ(differences, 0);
      // render leaves the faces it drew at the front of the array, in the
      // order drawn.
      for (size_t i = 0; i < drawn.size(); i++) ASSERT_EQ(sharedMesh.face[i].color, drawn[i]) << i;
      bool clipped = false;
      for (int i = 0; i < plainMesh.vertexCount; i++)
        clipped = clipped || !plain.camera().insideClipPlanes(plainMesh.transformedVertex[i].pos);
      (clipped ? clippedFrames : wholeFrames)++;
    }
    // Both ways through render were taken.
    EXPECT_GT(clippedFrames, 5);
    EXPECT_GT(wholeFrames, 5);
  }
}

// A mesh whose box lies wholly beyond a clipping plane is skipped before its
// vertices are moved. Swept across each edge of the view, and behind the eye,
// it must draw exactly what drawing every face through the view draws, and
// be skipped where nothing of it shows.
TEST(MeshRenderTest, MeshesOutsideTheViewAreSkippedUnseen) {
  MeshFile hull = MeshFile::makeHull(10, 11, 0x8000, 0x4000, 0x10000);
  TempFile file("outside_view_hull.mesh");
  ASSERT_TRUE(hull.write(file.c_str()));
  struct Case {
    const char* name;
    double dx, dy, dz;  // the sweep's step, in camera-aligned world units
  };
  // The camera looks along +z from (0, 0, -3); steps run the hull from the
  // centre of the view out past one edge (or behind the eye).
  const Case cases[] = {
      {"out past the right edge", 0.1, 0, 0},
      {"out past the left edge", -0.1, 0, 0},
      {"out past the top edge", 0, 0.08, 0},
      {"out past the bottom edge", 0, -0.08, 0},
      {"behind the eye", 0, 0, -0.1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SceneFixture skipping(176, 208), plain(176, 208);
    Mesh skippingMesh(nullptr, file.c_str(), nullptr, 0), plainMesh(nullptr, file.c_str(), nullptr, 0);
    for (Mesh* m : {&skippingMesh, &plainMesh}) {
      for (int i = 0; i < m->faceCount; i++) m->face[i].color = static_cast<unsigned short>(0x0101 * (i + 1));
    }
    int skipped = 0, shown = 0;
    for (int step = 0; step < 60; step++) {
      SCOPED_TRACE(step);
      const Vector at(scalar(c.dx * step * 65536), scalar(c.dy * step * 65536), scalar(c.dz * step * 65536));
      for (Mesh* m : {&skippingMesh, &plainMesh}) m->transformation.makeTranslation(at);
      for (SceneFixture* s : {&skipping, &plain}) {
        s->look(Vector(0, 0, -0x30000), Vector(0, 0, 0));
        s->screen.clear(0);
      }
      const bool outside = skippingMesh.outsideView(skipping.camera());
      skippingMesh.render(skipping.context());
      renderThroughView(plainMesh, plain.view());
      int differences = 0, drawn = 0;
      for (int y = 0; y < 208; y++) {
        for (int x = 0; x < 176; x++) {
          differences += skipping.screen.getPixel(x, y) != plain.screen.getPixel(x, y);
          drawn += plain.screen.getPixel(x, y) != 0;
        }
      }
      ASSERT_EQ(differences, 0);
      if (outside) {
        EXPECT_EQ(drawn, 0);
        skipped++;
      } else if (drawn > 0) {
        shown++;
      }
    }
    EXPECT_GT(skipped, 5);
    EXPECT_GT(shown, 5);
  }
}

// A mesh judged wholly inside the view has no face clipped, so every vertex
// must then pass the camera's own test, whatever the rounding of its
// transform. The mesh's vertices lie on the faces, edges and corners of its
// box, where they come closest to the planes; each sweep carries it, turned
// and scaled, from the middle of the view out through one plane in steps of
// about a pixel, so that the judgement flips from inside to crossing to
// outside on the way.
TEST(MeshRenderTest, MeshesWhollyInsideTheViewNeedNoClipping) {
  struct Case {
    const char* name;
    Vector axis;
    int angle;
    scalar scale;           // the model's size, 1.0 = as built
    double dx, dy, dz;      // the sweep's step, in world units (the camera looks along +z)
  };
  const Case cases[] = {
      {"right edge, upright", Vector(0, 0x10000, 0), 0, 0x10000, 0.02, 0, 0},
      {"left edge, turned", Vector(0, 0x10000, 0), 0x8000, 0x10000, -0.02, 0, 0},
      {"top edge, tilted", Vector(0x10000, 0x4000, 0), 0x6000, 0x10000, 0, 0.02, 0},
      {"bottom edge, rolled", Vector(0x3000, 0, 0x10000), 0x11000, 0x10000, 0, -0.02, 0},
      {"near plane", Vector(0x10000, 0x10000, 0x10000), 0x9000, 0x10000, 0, 0, -0.02},
      {"right edge, stretched", Vector(0, 0x10000, 0x2000), 0x4000, 0x18000, 0.04, 0, 0},
      {"near plane, shrunk", Vector(0x2000, 0x10000, 0), 0x14000, 0x800, 0, 0, -0.0074},
  };
  // Vertices on the unit box: corners, edge midpoints, face points.
  std::vector<Vector> points;
  uint32_t seed = 0x51de;
  auto next = [&seed](int range) {
    seed = seed * 1664525u + 1013904223u;
    return int((seed >> 8) % uint32_t(range));
  };
  for (int i = 0; i < 8; i++)
    points.push_back(Vector((i & 1) ? 0x8000 : -0x8000, (i & 2) ? 0x4000 : -0x4000, (i & 4) ? 0x10000 : -0x10000));
  for (int i = 0; i < 40; i++) {
    scalar c[3] = {scalar(next(0x10000)) - 0x8000, scalar(next(0x8000)) - 0x4000, scalar(next(0x20000)) - 0x10000};
    const scalar side[3] = {0x8000, 0x4000, 0x10000};
    const int a = next(3);
    c[a] = next(2) ? side[a] : -side[a];
    if (i % 2) c[(a + 1) % 3] = next(2) ? side[(a + 1) % 3] : -side[(a + 1) % 3];
    points.push_back(Vector(c[0], c[1], c[2]));
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SceneFixture scene(176, 208);
    scene.look(Vector(0, 0, -0x30000), Vector(0, 0, 0));
    const Camera& camera = scene.camera();
    Mesh mesh(nullptr, int(points.size()), 0, 0);
    for (const Vector& p : points) mesh.addVertex(p);
    mesh.endMesh();
    int counts[3] = {0, 0, 0};
    for (int step = 0; step < 400; step++) {
      Matrix scale, turn;
      scale.makeScaling(Vector(c.scale, c.scale, c.scale));
      turn.makeRotation(c.axis, c.angle + step * 0x40);
      mesh.transformation = scale * turn;
      mesh.transformation.setColumn(3, Vector(scalar(c.dx * step * 65536), scalar(c.dy * step * 65536),
                                              scalar(c.dz * step * 65536)));
      const Mesh::Visibility seen = mesh.visibility(camera);
      counts[seen]++;
      if (seen != Mesh::Inside) continue;
      for (const Vector& p : points)
        ASSERT_TRUE(camera.insideClipPlanes(camera.transform(mesh.transformation * p))) << "step " << step;
    }
    // The sweep saw the mesh wholly inside, then crossing a plane.
    EXPECT_GT(counts[Mesh::Inside], 10);
    EXPECT_GT(counts[Mesh::Crossing], 3);
  }
}

// Where moving the box could wrap, its corners say nothing about the
// vertices: such a mesh is drawn as crossing the view, face by face. Here the
// box's far corners wrap to the middle of the view while a vertex between
// them lies 64 units off to the right; and the same with the wrap in the
// model's scale or its distance.
TEST(MeshRenderTest, MeshesThatCouldWrapAreNeverJudgedInside) {
  SceneFixture scene(176, 208);
  scene.look(Vector(0, 0, -0x30000), Vector(0, 0, 0));
  struct Case {
    const char* name;
    std::vector<Vector> vertices;
    scalar scale;
    scalar depth;  // where the mesh is put along the view
  };
  const Case cases[] = {
      {"corners wrap onto the view", {Vector(-0x40000000, -0x1000, -0x1000), Vector(0x40000000, 0x1000, 0x1000),
                                       Vector(0x400000, 0, 0)}, 0x10000, 0},
      {"huge scale", {Vector(-0x10000, -0x10000, -0x10000), Vector(0x10000, 0x10000, 0x10000)}, 0x7f000000, 0x40000},
      {"far away", {Vector(-0x10000, -0x10000, -0x10000), Vector(0x10000, 0x10000, 0x10000)}, 0x10000, 0x7ff00000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Mesh mesh(nullptr, int(c.vertices.size()), 0, 0);
    for (const Vector& v : c.vertices) mesh.addVertex(v);
    mesh.endMesh();
    mesh.transformation.makeScaling(Vector(c.scale, c.scale, c.scale));
    mesh.transformation.setColumn(3, Vector(0, 0, c.depth));
    EXPECT_NE(mesh.visibility(scene.camera()), Mesh::Inside);
  }
}

TEST(MeshRenderTest, MeshesWithoutKnownBoundsAreNeverSkipped) {
  // Bounds come from endMesh: before it, and for a mesh without vertices,
  // nothing is skipped.
  SceneFixture scene(32, 32);
  scene.look(Vector(0, 0, -0x30000), Vector(0, 0, 0));
  Mesh building(nullptr, 3, 1, 0);
  for (const Vector& p : {Vector(0, 0, -0x80000), Vector(0x10000, 0, -0x80000), Vector(0, 0x10000, -0x80000)})
    building.addVertex(p);
  EXPECT_FALSE(building.outsideView(scene.camera()));
  building.endMesh();
  EXPECT_TRUE(building.outsideView(scene.camera()));  // wholly behind the eye
  Mesh empty(nullptr, 0, 0, 0);
  empty.endMesh();
  EXPECT_FALSE(empty.outsideView(scene.camera()));
}
