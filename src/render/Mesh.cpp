#include "Mesh.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ByteOrder.h"
#include "PainterSort.h"
#include "Rasterizer.h"
#include "TagFile.h"

namespace {

int32_t readInt32(const unsigned char* p) { return int32_t(ByteOrder::readLE32(p)); }
int16_t readInt16(const unsigned char* p) { return int16_t(ByteOrder::readLE16(p)); }

// A transform with its cells shifted once as FPMul shifts its operands:
// every product is FPMul's to the bit, without shifting the same cells again
// for every vertex and face of the frame.
class ShiftedTransform {
public:
  explicit ShiftedTransform(const Matrix& a) : translation(a.getTranslation()) {
    for (int i = 0; i < 12; i++) cell[i] = a.m[i] >> FPMulOperandShift;
  }
  // Matrix::mul3x3.
  Vector rotate(const Vector& v) const {
    const scalar x = v.x >> FPMulOperandShift, y = v.y >> FPMulOperandShift, z = v.z >> FPMulOperandShift;
    return Vector(row(0, x, y, z), row(4, x, y, z), row(8, x, y, z));
  }
  // Matrix * Vector.
  Vector transform(const Vector& v) const { return rotate(v) + translation; }

  int64_t shiftedCell(int r, int c) const { return cell[r * 4 + c]; }
  int64_t translationOf(int r) const { return translation[r]; }

private:
  scalar cell[12];
  Vector translation;

  scalar row(int i, scalar x, scalar y, scalar z) const {
    return WrapAdd(WrapAdd(FPMulShifted(cell[i], x), FPMulShifted(cell[i + 1], y)), FPMulShifted(cell[i + 2], z));
  }
};

int64_t magnitude(int64_t a) { return a < 0 ? -a : a; }

// a / 2^n rounded up, for a >= 0.
int64_t shiftUp(int64_t a, int n) { return (a + (int64_t(1) << n) - 1) >> n; }

constexpr int64_t NoWrap = int64_t(1) << 31;

// How far a point moved through two shifted transforms (model to world, then
// world to camera) can lie from where exact arithmetic with the same cells
// would put it, which is an affine map of the model point. Each product
// FPMulShifted(c, x >> 6) is c * x / 1024, less c times the fraction x >> 6
// dropped, over 16, less the fraction its own shift drops: it misses by less
// than |c| / 16 + 1 raw whatever x is. The first transform's misses go through
// the second one's cells. Valid only while no product or sum wraps, which
// staysUnwrapped() checks for points within a box.
class TransformError {
public:
  TransformError(const ShiftedTransform& first, const ShiftedTransform& second) {
    int64_t inner[3];
    for (int i = 0; i < 3; i++) inner[i] = shiftUp(rowSum(first, i), 4) + 3;
    for (int k = 0; k < 3; k++) {
      int64_t carried = 0;
      for (int i = 0; i < 3; i++) carried += magnitude(second.shiftedCell(k, i)) * inner[i];
      axis[k] = shiftUp(carried, 10) + shiftUp(rowSum(second, k), 4) + 3;
    }
  }

  // Raw units on camera axis k.
  int64_t axis[3];

  // Whether no product or sum on the way through both transforms can wrap
  // for a point of the model-space box whose corners' largest |coordinate|
  // on each axis is extent.
  static bool staysUnwrapped(const ShiftedTransform& first, const ShiftedTransform& second,
                             const int64_t extent[3]) {
    int64_t mid[3], out[3];
    return stage(first, extent, mid) && stage(second, mid, out);
  }

private:
  static int64_t rowSum(const ShiftedTransform& t, int r) {
    return magnitude(t.shiftedCell(r, 0)) + magnitude(t.shiftedCell(r, 1)) + magnitude(t.shiftedCell(r, 2));
  }
  // One transform of points with coordinates up to in: false if it could
  // wrap, else the bound on the coordinates it gives in out.
  static bool stage(const ShiftedTransform& t, const int64_t in[3], int64_t out[3]) {
    for (int r = 0; r < 3; r++) {
      int64_t products = 0;
      for (int c = 0; c < 3; c++) {
        if (in[c] >= NoWrap) return false;
        products += magnitude(t.shiftedCell(r, c)) * ((in[c] >> FPMulOperandShift) + 1);
      }
      if (products >= NoWrap) return false;
      out[r] = (products >> FPMulProductShift) + 3 + magnitude(t.translationOf(r));
      if (out[r] >= NoWrap) return false;
    }
    return true;
  }
};

// The most a computed point distance from a plane can miss the exact
// distance of the computed point: each FPMul misses by less than
// (|p| + |n|) / 1024 + 1 raw. False when a product or the sum could wrap for
// points with coordinates up to pointMax.
bool distanceError(const Plane& plane, const int64_t pointMax[3], int64_t& error) {
  error = 0;
  int64_t sum = magnitude(plane.dist);
  for (int k = 0; k < 3; k++) {
    const int64_t n = magnitude(plane.normal[k]);
    const int64_t product = ((pointMax[k] >> FPMulOperandShift) + 1) * ((n >> FPMulOperandShift) + 1);
    if (product >= NoWrap) return false;
    sum += (product >> FPMulProductShift) + 1;
    error += shiftUp(pointMax[k] + n, 10) + 1;
  }
  return sum < NoWrap;
}

// Every vertex lies inside every plane when every corner of the box does by
// more than the transforms and the distances can miss. A vertex's exact
// image lies between the corners' exact images (the exact map is affine),
// each computed point within TransformError of its exact image, and each
// computed distance within distanceError of the computed point's exact
// distance: twice each, once for a corner and once for the vertex.
bool insideAllPlanes(const Camera& camera, const ShiftedTransform& toWorld, const ShiftedTransform& toCamera,
                     const Vector* corner, const Vector& boundsMin, const Vector& boundsMax) {
  int64_t extent[3];
  for (int k = 0; k < 3; k++) extent[k] = std::max(magnitude(boundsMin[k]), magnitude(boundsMax[k]));
  if (!TransformError::staysUnwrapped(toWorld, toCamera, extent)) return false;
  const TransformError error(toWorld, toCamera);
  // The largest coordinates any vertex can have: the corners' exact images
  // span the vertices' exact images, each within the error of its point.
  int64_t pointMax[3];
  for (int k = 0; k < 3; k++) {
    int64_t m = 0;
    for (int i = 0; i < 8; i++) m = std::max(m, magnitude(corner[i][k]));
    pointMax[k] = m + 2 * error.axis[k];
  }
  for (int p = 0; p < camera.clipStackCount; p++) {
    const Plane& plane = camera.clipStack[p];
    int64_t missed;
    if (!distanceError(plane, pointMax, missed)) return false;
    int64_t moved = 0;
    for (int k = 0; k < 3; k++) moved += shiftUp(error.axis[k] * magnitude(plane.normal[k]), 16);
    const int64_t margin = 2 * (missed + moved);
    for (int i = 0; i < 8; i++)
      if (plane.pointDistance(corner[i]) <= margin) return false;
  }
  return true;
}

// The back-face test, n.dot(v) < 0 with n a face's model normal turned by two
// shifted transforms (model to world, then the camera's rotation) and v its
// first vertex in camera space, told for most faces without turning the
// normal twice. The two transforms' cells multiplied once a frame turn the
// normal's shifted coordinates (normal >> 6) in one go, exactly: S = (M x +
// 2^14 t) . v is 2^30 times the dot of the exactly turned normal with v. The
// computed dot lies within bound / 2^30 of that: each of the transforms'
// products drops less than a raw unit, as do the dot's own shifts. Where S
// lies beyond the bound the sign is S's; nearer, the normal is turned the
// exact way. Usable only while no product or sum on either way can wrap, for
// any face of the mesh and any of its points.
class FacingTest {
public:
  // normalMax: the largest |normal >> 6| of any face; pointMax: the largest
  // |coordinate| of the camera-space points on each axis.
  FacingTest(const ShiftedTransform& toWorld, const ShiftedTransform& rotation, int64_t normalMax,
             const int64_t pointMax[3]) {
    usable = false;
    if (normalMax > 2048) return;
    for (int k = 0; k < 3; k++)
      if (pointMax[k] >= PointLimit) return;
    int64_t turnedMax[3];  // the largest |normal >> 6| after the first transform, shifted again
    for (int j = 0; j < 3; j++) {
      int64_t sum = 0;
      for (int k = 0; k < 3; k++) sum += magnitude(toWorld.shiftedCell(j, k));
      if (sum * normalMax >= NoWrap) return;
      turnedMax[j] = ((((sum * normalMax) >> FPMulProductShift) + 3) >> FPMulOperandShift) + 1;
    }
    int64_t normalBound = 0;  // the largest |coordinate| of a turned normal
    bound = int64_t(1) << 32;
    for (int i = 0; i < 3; i++) {
      int64_t products = 0, cells = 0;
      for (int j = 0; j < 3; j++) {
        products += magnitude(rotation.shiftedCell(i, j)) * turnedMax[j];
        cells += magnitude(rotation.shiftedCell(i, j));
      }
      const int64_t t = rotation.translationOf(i);
      if (products >= NoWrap || magnitude(t) > 0x10000) return;
      normalBound = std::max(normalBound, (products >> FPMulProductShift) + 3 + magnitude(t));
      // How far the turned normal's coordinate i lies from its exact value:
      // less than 3 raw of the first transform's products through the shift
      // (3/64 raw) and the shift's own raw unit, each through a cell over 16,
      // and 3 raw of the second transform's products; a raw unit of the
      // normal is 2^14 of S per raw unit of the point. The dot's shifts drop
      // less than 1/1024 of the point (2^20 of S a raw unit).
      const int64_t missed = shiftUp(cells * 67, 10) + 3;
      if (missed > 0x10000) return;
      bound += pointMax[i] * (16384 * missed + (int64_t(1) << 20));
      translation[i] = 16384 * t;
      // Cells up to 2^22 (a rotation's are near 2^20) keep S within 64 bits.
      for (int k = 0; k < 3; k++) {
        int64_t m = 0;
        for (int j = 0; j < 3; j++) m += rotation.shiftedCell(i, j) * toWorld.shiftedCell(j, k);
        if (magnitude(m) > (int64_t(1) << 22)) return;
        cell[i][k] = m;
      }
    }
    // The dot's products ((n >> 6) * (v >> 6)) must fit 32 bits, and they
    // drop less than 1/1024 of the normal each (2^20 of S a raw unit).
    const int64_t farthest = std::max(pointMax[0], std::max(pointMax[1], pointMax[2]));
    if (((normalBound >> FPMulOperandShift) + 1) * ((farthest >> FPMulOperandShift) + 1) >= NoWrap) return;
    bound += 3 * normalBound * (int64_t(1) << 20);
    usable = true;
  }

  bool usable;

  // Each camera-space point's share of S, four values a point, once for all
  // the faces it starts: S = x . w + c with w = M^T v and c = 2^14 t . v.
  void turnPoints(const Vertex* points, int n, int64_t* share) const {
    const int64_t m00 = cell[0][0], m01 = cell[0][1], m02 = cell[0][2];
    const int64_t m10 = cell[1][0], m11 = cell[1][1], m12 = cell[1][2];
    const int64_t m20 = cell[2][0], m21 = cell[2][1], m22 = cell[2][2];
    const bool moved = translation[0] != 0 || translation[1] != 0 || translation[2] != 0;
    for (int i = 0; i < n; i++, share += 4) {
      const int64_t x = points[i].pos.x, y = points[i].pos.y, z = points[i].pos.z;
      share[0] = m00 * x + m10 * y + m20 * z;
      share[1] = m01 * x + m11 * y + m21 * z;
      share[2] = m02 * x + m12 * y + m22 * z;
      share[3] = moved ? translation[0] * x + translation[1] * y + translation[2] * z : 0;
    }
  }

  // -1 when the exact test finds the face turned toward the eye (dot < 0),
  // 1 when away, 0 when only the exact test can tell; share from turnPoint
  // for the face's first vertex.
  int facing(const Vector& normal, const int64_t share[4]) const {
    const int64_t s = (normal.x >> FPMulOperandShift) * share[0] + (normal.y >> FPMulOperandShift) * share[1] +
                      (normal.z >> FPMulOperandShift) * share[2] + share[3];
    return s < -bound ? -1 : s > bound ? 1 : 0;
  }

private:
  // Points with a coordinate this far out are left to the exact test.
  static constexpr int64_t PointLimit = int64_t(1) << 26;

  int64_t cell[3][3];      // the two transforms' shifted cells multiplied
  int64_t translation[3];  // the rotation's translation times 2^14
  int64_t bound;           // how far S can lie from 2^30 times the computed dot
};

}  // namespace

Mesh::Mesh(Object* parent, int _vertexCount, int _faceCount, int _flags)
    : Object(parent), transformation(), vertex(nullptr), transformedVertex(nullptr), vertexCount(0),
      face(nullptr), faceCount(0), currentFace(0), currentVertex(0), flags(_flags), faceDepth(nullptr),
      drawnFace(nullptr), boundsMin(), boundsMax(), boundsKnown(false), projectedVertex(nullptr),
      facingShare(nullptr), normalMax(0) {
  allocateVertices(_vertexCount);
  allocateFaces(_faceCount);
}

Mesh::Mesh(Object* parent, const char* fileName, Game::Surface* texture, int _flags)
    : Object(parent), transformation(), vertex(nullptr), transformedVertex(nullptr), vertexCount(0),
      face(nullptr), faceCount(0), currentFace(0), currentVertex(0), flags(_flags), faceDepth(nullptr),
      drawnFace(nullptr), boundsMin(), boundsMax(), boundsKnown(false), projectedVertex(nullptr),
      facingShare(nullptr), normalMax(0) {
  if (!load(fileName, texture)) {
    freeVertices();
    freeFaces();
    currentFace = currentVertex = 0;
  }
}

Mesh::~Mesh() {
  freeFaces();
  freeVertices();
}

void Mesh::allocateVertices(int n) {
  freeVertices();
  if (n <= 0) return;
  vertex = new Vertex[n]();
  transformedVertex = new Vertex[n]();
  projectedVertex = new ProjectedVertex[n]();
  facingShare = new int64_t[4 * size_t(n)]();
  vertexCount = n;
}

void Mesh::allocateFaces(int n) {
  freeFaces();
  if (n <= 0) return;
  // Value-initialised: a slot never begun has no indices and a zero normal,
  // so it sorts harmlessly and is never drawn.
  face = new Face[n]();
  for (int i = 0; i < n; i++) face[i].index = i;
  faceDepth = new FaceDepth[2 * size_t(n)];
  drawnFace = new int[n];
  faceCount = n;
}

void Mesh::freeVertices() {
  delete[] vertex;
  delete[] transformedVertex;
  delete[] projectedVertex;
  delete[] facingShare;
  vertex = transformedVertex = nullptr;
  projectedVertex = nullptr;
  facingShare = nullptr;
  vertexCount = 0;
}

void Mesh::freeFaces() {
  for (int i = 0; i < faceCount; i++) delete[] face[i].vertex;
  delete[] face;
  delete[] faceDepth;
  delete[] drawnFace;
  face = nullptr;
  faceDepth = nullptr;
  drawnFace = nullptr;
  faceCount = 0;
}

bool Mesh::load(const char* fileName, Game::Surface* texture) {
  if (!fileName) return false;
  TagFile file(fileName, MaxFileBytes);
  beginMesh();
  std::vector<unsigned char> data;
  for (;;) {
    const int id = file.readTag();
    if (id != TagVertices && id != TagTriangles) break;
    const bool vertices = id == TagVertices;
    // A partial record cannot be read (the container delivers whole tags
    // only, and would leave the stream in front of the data).
    const unsigned int recordSize = vertices ? SerializedVertexSize : SerializedTriangleSize;
    const unsigned int maxRecords = vertices ? unsigned(MaxVertices) : unsigned(MaxFaces);
    const unsigned int size = file.getDataSize();
    if (size % recordSize != 0 || size / recordSize > maxRecords || !file.readWhole(data, size)) return false;
    const int n = int(size / recordSize);
    if (vertices)
      loadVertices(data.data(), n);
    else if (!loadTriangles(data.data(), n, texture))
      return false;
  }
  endMesh();
  // A vertex table after the triangles replaces the one their indices were
  // checked against; every index must fall inside the table that stays.
  return facesInsideVertexTable();
}

bool Mesh::facesInsideVertexTable() const {
  for (int i = 0; i < faceCount; i++) {
    const Face& f = face[i];
    for (int k = 0; k < f.vertexCount; k++)
      if (f.vertex[k] < 0 || f.vertex[k] >= vertexCount) return false;
  }
  return true;
}

void Mesh::loadVertices(const unsigned char* data, int n) {
  allocateVertices(n);
  currentVertex = 0;
  for (int i = 0; i < n; i++) {
    const unsigned char* r = data + i * SerializedVertexSize;
    setTexCoord(readInt32(r + 12), readInt32(r + 16));
    addVertex(Vector(readInt32(r), readInt32(r + 4), readInt32(r + 8)));
  }
}

bool Mesh::loadTriangles(const unsigned char* data, int n, Game::Surface* texture) {
  allocateFaces(n);
  currentFace = 0;
  bool valid = true;
  for (int i = 0; i < n && valid; i++) {
    const unsigned char* r = data + i * SerializedTriangleSize;
    short index[3] = {readInt16(r), readInt16(r + 2), readInt16(r + 4)};
    beginFace(3);
    setTexture(texture);
    for (short k : index) {
      // The vertex table must already hold every index the triangles use;
      // anything else would be read outside it every frame.
      if (k < 0 || k >= vertexCount) valid = false;
      addFaceVertex(k);
    }
    endFace();
  }
  return valid;
}

void Mesh::beginMesh() { currentFace = currentVertex = 0; }

void Mesh::setTexCoord(scalar u, scalar v) {
  if (currentVertex >= vertexCount) return;
  vertex[currentVertex].u = u;
  vertex[currentVertex].v = v;
}

int Mesh::addVertex(const Vector& pos) {
  if (currentVertex >= vertexCount) return -1;
  int index = currentVertex;
  vertex[index].pos = pos;
  if (currentVertex < vertexCount - 1) currentVertex++;
  return index;
}

void Mesh::beginFace(int count) {
  if (currentFace >= faceCount) return;
  if (count < 0) count = 0;
  if (count > MaxFaceVertices) count = MaxFaceVertices;
  Face& f = face[currentFace];
  // The last slot is reused when more faces are added than allocated.
  delete[] f.vertex;
  f.vertex = count > 0 ? new short[count] : nullptr;
  f.capacity = static_cast<signed char>(count);
  f.vertexCount = 0;
  f.color = 0xffff;
  f.texture = nullptr;
  f.normal = Vector(0, 0, 0);
  f.mesh = this;
}

void Mesh::setTexture(Game::Surface* t) {
  if (currentFace < faceCount) face[currentFace].texture = t;
}

void Mesh::setColor(unsigned short c) {
  if (currentFace < faceCount) face[currentFace].color = c;
}

void Mesh::addFaceVertex(short n) {
  if (currentFace >= faceCount) return;
  Face& f = face[currentFace];
  // Indices outside the vertex table are not taken: the face would read
  // outside it every frame.
  if (f.vertexCount >= f.capacity || n < 0 || n >= vertexCount) return;
  f.vertex[f.vertexCount++] = n;
}

void Mesh::endFace() {
  if (currentFace >= faceCount) return;
  Face& f = face[currentFace];
  if (f.vertexCount >= 3) {
    const Vector& v0 = vertex[f.vertex[0]].pos;
    Vector e1 = vertex[f.vertex[1]].pos - v0;
    Vector e2 = vertex[f.vertex[2]].pos - v0;
    f.normal = e1.cross(e2);
    f.normal.normalize();
    for (int k = 0; k < 3; k++) normalMax = std::max(normalMax, magnitude(f.normal[k] >> FPMulOperandShift));
  }
  if (currentFace < faceCount - 1) currentFace++;
}

void Mesh::endMesh() {
  // The counts become the numbers built, but never more than the slots that
  // exist: a mesh with no slots at all stays empty.
  if (currentVertex + 1 < vertexCount) vertexCount = currentVertex + 1;
  if (currentFace + 1 < faceCount) {
    // Slots past the new count were never begun, but free them anyway.
    for (int i = currentFace + 1; i < faceCount; i++) {
      delete[] face[i].vertex;
      face[i].vertex = nullptr;
    }
    faceCount = currentFace + 1;
  }
  boundsKnown = vertexCount > 0;
  if (!boundsKnown) return;
  boundsMin = boundsMax = vertex[0].pos;
  for (int i = 1; i < vertexCount; i++) {
    const Vector& p = vertex[i].pos;
    boundsMin = Vector(p.x < boundsMin.x ? p.x : boundsMin.x, p.y < boundsMin.y ? p.y : boundsMin.y,
                       p.z < boundsMin.z ? p.z : boundsMin.z);
    boundsMax = Vector(p.x > boundsMax.x ? p.x : boundsMax.x, p.y > boundsMax.y ? p.y : boundsMax.y,
                       p.z > boundsMax.z ? p.z : boundsMax.z);
  }
}

scalar Mesh::sortDepth(const Face& f) {
  // A face slot without indices sorts as the nearest; it is never drawn.
  return f.vertexCount > 0 ? f.mesh->transformedVertex[f.vertex[0]].pos.z : INT32_MAX;
}

int Mesh::sortComparator(const void* _a, const void* _b) {
  const Face& a = *static_cast<const Face*>(_a);
  const Face& b = *static_cast<const Face*>(_b);
  return compareDepths(sortDepth(a), a.index, sortDepth(b), b.index);
}

void Mesh::sortFaces() {
  if (faceCount <= 1) return;
  FaceDepth* order = faceDepth;
  for (int i = 0; i < faceCount; i++) order[i] = FaceDepth{sortDepth(face[i]), face[i].index, i};
  painterSort(order, faceCount, order + faceCount,
              [](const FaceDepth& a, const FaceDepth& b) { return compareDepths(a.depth, a.index, b.depth, b.index); });
  permuteFaces(order, faceCount);
}

void Mesh::permuteFaces(FaceDepth* order, int n) {
  // order[i].face is the old index of the face that belongs at i. Follow each
  // cycle of that permutation once, marking the places filled.
  for (int i = 0; i < n; i++) {
    if (order[i].face == i) continue;
    const Face held = face[i];
    int to = i;
    for (int from = order[to].face; from != i; from = order[to].face) {
      face[to] = face[from];
      order[to].face = to;
      to = from;
    }
    face[to] = held;
    order[to].face = to;
  }
}

Mesh::Visibility Mesh::visibility(const Camera& camera) const {
  if (!boundsKnown) return Crossing;
  const ShiftedTransform toWorld(transformation);
  const ShiftedTransform toCamera(camera.transformation);
  Vector corner[8];
  for (int i = 0; i < 8; i++) {
    const Vector p((i & 1) ? boundsMax.x : boundsMin.x, (i & 2) ? boundsMax.y : boundsMin.y,
                   (i & 4) ? boundsMax.z : boundsMin.z);
    corner[i] = toCamera.transform(toWorld.transform(p));
  }
  // The vertices' own transforms round differently from the corners': a
  // plane rejects the mesh only with every corner clearly beyond it.
  constexpr scalar Margin = 0x100;
  for (int k = 0; k < camera.clipStackCount; k++) {
    bool allBeyond = true;
    for (int i = 0; i < 8 && allBeyond; i++) allBeyond = camera.clipStack[k].pointDistance(corner[i]) < -Margin;
    if (allBeyond) return Outside;
  }
  return insideAllPlanes(camera, toWorld, toCamera, corner, boundsMin, boundsMax) ? Inside : Crossing;
}

void Mesh::render(const RenderContext& context) { draw(context, visibility(context.view->camera)); }

void Mesh::draw(const RenderContext& context, Visibility seen) {
  if (!vertex || vertexCount <= 0 || seen == Outside) return;
  View* view = context.view;
  transformVertices(view->camera);
  if (faceCount <= 0) return;
  const int drawnCount = cullAndSortFaces(view->camera);
  // Projection reads the flags (perspective or affine texture coordinates).
  view->rasterizer->flags = flags;
  const bool wholeInside = seen == Inside;
  projectVertices(view->camera, wholeInside);
  drawFaces(view, drawnCount, wholeInside);
  // A stippled mesh leaves the next one drawn whole.
  view->rasterizer->flags &= ~Rasterizer::FlagStipple;
}

void Mesh::transformVertices(const Camera& camera) {
  const ShiftedTransform toWorld(transformation);
  const ShiftedTransform toCamera(camera.transformation);
  for (int i = 0; i < vertexCount; i++) {
    Vertex& moved = transformedVertex[i];
    // camera.transform(transformation * position)
    moved.pos = toCamera.transform(toWorld.transform(vertex[i].pos));
    moved.u = vertex[i].u;
    moved.v = vertex[i].v;
  }
}

int Mesh::cullAndSortFaces(const Camera& camera) {
  const ShiftedTransform toWorld(transformation);
  const ShiftedTransform cameraRotation(camera.rotation);
  int64_t maxX = 0, maxY = 0, maxZ = 0;
  for (int i = 0; i < vertexCount; i++) {
    projectedVertex[i].used = false;
    const Vector& p = transformedVertex[i].pos;
    maxX = std::max(maxX, magnitude(p.x));
    maxY = std::max(maxY, magnitude(p.y));
    maxZ = std::max(maxZ, magnitude(p.z));
  }
  const int64_t pointMax[3] = {maxX, maxY, maxZ};
  const FacingTest quick(toWorld, cameraRotation, normalMax, pointMax);
  if (quick.usable) quick.turnPoints(transformedVertex, vertexCount, facingShare);
  // The drawn faces' depths from the front of faceDepth, the culled faces'
  // slots from the back; then the drawn ones sorted in the second half.
  FaceDepth* order = faceDepth;
  int drawnCount = 0, culledCount = 0;
  for (int i = 0; i < faceCount; i++) {
    const Face& f = face[i];
    bool drawn = f.vertexCount >= 1;
    if (drawn) {
      const int first = f.vertex[0];
      const int facing = quick.usable ? quick.facing(f.normal, facingShare + 4 * first) : 0;
      if (facing != 0) {
        drawn = facing < 0;
      } else {
        // camera.transformDirection(transformation.mul3x3(normal))
        const Vector n = cameraRotation.transform(toWorld.rotate(f.normal));
        drawn = n.dot(transformedVertex[first].pos) < 0;
      }
    }
    if (drawn) {
      order[drawnCount++] = FaceDepth{sortDepth(f), f.index, i};
    } else {
      drawnFace[culledCount++] = i;
    }
  }
  painterSort(order, drawnCount, order + faceCount,
              [](const FaceDepth& a, const FaceDepth& b) { return compareDepths(a.depth, a.index, b.depth, b.index); });
  // The culled faces follow the drawn ones, in the order they were in.
  for (int k = 0; k < culledCount; k++) order[drawnCount + k] = FaceDepth{0, 0, drawnFace[k]};
  permuteFaces(order, faceCount);
  for (int d = 0; d < drawnCount; d++) {
    const Face& f = face[d];
    drawnFace[d] = d;
    for (int k = 0; k < f.vertexCount; k++) projectedVertex[f.vertex[k]].used = true;
  }
  return drawnCount;
}

void Mesh::projectVertices(const Camera& camera, bool wholeInside) {
  // Faces share their vertices. A face whose vertices all lie inside every
  // clipping plane leaves clipping unchanged, and then the view would only
  // project each vertex: that is done here once per vertex, not once for
  // every face that uses it.
  for (int i = 0; i < vertexCount; i++) {
    ProjectedVertex& p = projectedVertex[i];
    p.inside = p.used && (wholeInside || camera.insideClipPlanes(transformedVertex[i].pos));
    if (!p.inside) continue;
    ScreenVertex& s = p.screen;
    camera.project(&transformedVertex[i], &s.sx, &s.sy, &s.uz, &s.vz, &s.invz);
  }
}

void Mesh::drawFaces(View* view, int drawnCount, bool wholeInside) {
  Rasterizer* rasterizer = view->rasterizer;
  for (int d = 0; d < drawnCount; d++) {
    const Face& f = face[drawnFace[d]];
    rasterizer->setTexture(f.texture);
    rasterizer->setColor(f.color);
    bool inside = true;
    if (!wholeInside)
      for (int k = 0; k < f.vertexCount; k++) inside = inside && projectedVertex[f.vertex[k]].inside;
    if (inside) {
      const ScreenVertex* corners[MaxFaceVertices];
      for (int k = 0; k < f.vertexCount; k++) corners[k] = &projectedVertex[f.vertex[k]].screen;
      rasterizer->drawPolygon(corners, f.vertexCount);
    } else {
      // Faces that cross a clipping plane go through the view's clipping.
      view->beginPolygon();
      for (int k = 0; k < f.vertexCount; k++) view->addTransformedVertex(transformedVertex[f.vertex[k]]);
      view->endPolygon();
    }
  }
}
