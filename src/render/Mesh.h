// Mesh: a polygon model with its own model-to-world transform (the cars).
//
// Each frame the vertices are moved into camera space once, the faces are
// sorted farthest first by the depth of their first vertex (painter's order,
// in place; faces of equal depth in the order they were built), faces turned
// away from the eye are culled, and the rest go through the view as flat or
// textured polygons. There is no lighting and no depth buffer.
//
// Winding: a face is drawn when its model-space normal, (v1 - v0) x (v2 - v0),
// rotated into camera space points toward the eye. On screen (y down) the
// drawn faces run counter-clockwise as the viewer sees them.
//
// The mesh file is a tag file:
//   tag 0  vertex table:   20-byte records  x, y, z, u, v  (16.16, little-endian)
//   tag 1  triangle table:  6-byte records  a, b, c        (signed 16-bit indices)
// The vertex tag comes first; reading stops at the first other tag id.
// A file that cannot be used whole (a tag that is not a whole number of
// records, data that cannot be read, an index outside the vertex table)
// gives an empty mesh, which draws nothing.
#pragma once

#include "FixedPointMatrix.h"
#include "FixedPointVector.h"
#include "Object.h"
#include "Renderable.h"
#include "View.h"
#include "engine/Video.h"

class Mesh;

struct Face {
  short* vertex;            // indices into the mesh's vertex table, outline order
  signed char vertexCount;  // indices stored
  Game::PixelFormat::Pixel color;
  Game::Surface* texture;   // not owned; null (or not 256 wide) means flat fill
  Vector normal;            // unit normal in model space
  Mesh* mesh;               // lets the comparator reach the vertices
  signed char capacity;     // indices the array has room for
  int index;                // slot the face was built in: faces of equal depth are drawn in this order
};

class Mesh : public Object, public Renderable {
public:
  enum Tags { TagVertices = 0, TagTriangles = 1 };
  static constexpr int SerializedVertexSize = 20;
  static constexpr int SerializedTriangleSize = 6;
  // Vertices in the vertex table: indices are signed 16-bit, so a larger
  // table could not be reached. (Camera::MaxPolygonVertices is the other
  // limit, on one polygon.)
  static constexpr int MaxVertices = 32768;
  // A closed triangle mesh over MaxVertices vertices has at most
  // 2 * MaxVertices - 4 faces; a file asking for more is not a model but a
  // damaged table that would be allocated and sorted every frame.
  static constexpr int MaxFaces = 2 * MaxVertices;
  // The largest mesh file read: the magic and the two tables at their
  // largest, each behind a tag header of at most 8 bytes.
  static constexpr uint64_t MaxFileBytes =
      4 + 8 + uint64_t(MaxVertices) * SerializedVertexSize + 8 + uint64_t(MaxFaces) * SerializedTriangleSize;
  // A face is drawn as one view polygon.
  static constexpr int MaxFaceVertices = Camera::MaxPolygonVertices;

  Matrix transformation;  // model -> world; the translation is the position
  Vertex* vertex;
  Vertex* transformedVertex;
  int vertexCount;
  Face* face;
  int faceCount;
  int currentFace, currentVertex;
  int flags;

  Mesh(Object* parent, int _vertexCount, int _faceCount, int _flags);
  Mesh(Object* parent, const char* fileName, Game::Surface* texture, int _flags);
  virtual ~Mesh();

  void beginMesh();
  void setTexCoord(scalar u, scalar v);
  int addVertex(const Vector& pos);
  void beginFace(int vertexCount);
  void setTexture(Game::Surface* t);
  void setColor(unsigned short c);
  void addFaceVertex(short n);
  void endFace();
  void endMesh();
  void setFlags(int _flags) { flags = _flags; }
  Vector getOrigin() const { return transformation.getTranslation(); }

  // Where the mesh lies against the camera's view, judged from the box
  // around its vertices (known once endMesh has run) moved as the vertices
  // are: Outside when the box lies beyond one of the clipping planes, so
  // that no face could show; Inside when every vertex is sure to lie inside
  // every plane, so that no face needs clipping; Crossing otherwise, and
  // without a box.
  enum Visibility { Outside, Inside, Crossing };
  Visibility visibility(const Camera& camera) const;
  bool outsideView(const Camera& camera) const { return visibility(camera) == Outside; }

  // draw, with the visibility worked out here.
  virtual void render(const RenderContext& context) override;
  virtual bool recordable() const override { return true; }
  // The frame's drawing for a mesh whose visibility for the view's camera is
  // known (MeshSet works it out to choose the meshes it sorts).
  virtual void draw(const RenderContext& context, Visibility seen);

  // Puts the faces in painter's order, farthest first, by the camera-space
  // depth of their first vertex (transformedVertex as the latest render left
  // it), equal depths by Face::index: the order sortComparator gives.
  void sortFaces();

  static int sortComparator(const void* _a, const void* _b);

private:
  // A face's depth and its index before the sort: sorting these small records
  // and then moving each face once is cheaper than merging whole faces.
  struct FaceDepth {
    scalar depth;
    int index;  // Face::index, which breaks ties
    int face;
  };
  // Room for 2 x the face slots, made with them: the order, then the sort's
  // scratch. render never allocates.
  FaceDepth* faceDepth;
  // The faces render draws this frame, in order; made with the faces.
  int* drawnFace;
  // The model-space box around the vertices, from endMesh; boundsKnown is
  // false before, and for a mesh without vertices.
  Vector boundsMin, boundsMax;
  bool boundsKnown;

  // A vertex as this frame's faces use it: whether a drawn face uses it,
  // whether it lies inside every clipping plane, and if so where it projects.
  struct ProjectedVertex {
    ScreenVertex screen;
    bool used;
    bool inside;
  };
  // One per vertex, made with the vertex arrays.
  ProjectedVertex* projectedVertex;
  // Four per vertex: its share of this frame's back-face tests (Mesh.cpp).
  int64_t* facingShare;
  // The largest |coordinate >> 6| of any face's normal so far (endFace).
  int64_t normalMax;

  // The steps of render, in order. Every vertex to camera space:
  void transformVertices(const Camera& camera);
  // The faces that look toward the eye, in painter's order, moved to the
  // front of the face array (the rest after them, in the order they were
  // in), listed in drawnFace, their vertices marked used; returns their
  // number. Only the drawn faces are sorted, and last frame's order makes
  // the sort short.
  int cullAndSortFaces(const Camera& camera);
  // Moves face order[i].face to slot i, for the first n slots.
  void permuteFaces(FaceDepth* order, int n);
  // The used vertices inside every clipping plane, projected once each;
  // wholeInside: every vertex is known to be inside.
  void projectVertices(const Camera& camera, bool wholeInside);
  // The first drawnCount faces of drawnFace, through the rasterizer directly
  // when all their vertices were projected, through the view's clipping
  // otherwise.
  void drawFaces(View* view, int drawnCount, bool wholeInside);

  static scalar sortDepth(const Face& f);
  // Farthest first; equal depths in the order the faces were built, so that
  // the order is the same every frame (see PainterSort.h).
  static int compareDepths(scalar a, int indexA, scalar b, int indexB) {
    if (a != b) return a < b ? 1 : -1;
    return indexA < indexB ? -1 : indexA > indexB ? 1 : 0;
  }
  bool load(const char* fileName, Game::Surface* texture);
  // One table of the file, n whole records; false when the triangles name a
  // vertex outside the table.
  void loadVertices(const unsigned char* data, int n);
  bool loadTriangles(const unsigned char* data, int n, Game::Surface* texture);
  bool facesInsideVertexTable() const;
  void allocateVertices(int n);
  void allocateFaces(int n);
  void freeVertices();
  void freeFaces();
};
