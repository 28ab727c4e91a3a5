#include "View.h"

#include "FixedPointWide.h"

scalar Plane::intersectRay(const Vector& origin, const Vector& direction) const {
  const scalar div = normal.dot(direction);
  if (div >= -0x1000 && div <= 0x1000) return -0x10000;
  const scalar t = WrapNeg(FPDiv(WrapAdd(normal.dot(origin), dist), div));
  return t > 0 ? t : -0x10000;
}

Camera::Camera(Rasterizer* _rasterizer)
    : target(0, 0, 0), origin(0x10000, 0, 0x10000), clipStackCount(0), aspectRatio(0), fov(0x5a0000),
      perspective(0), rasterizer(_rasterizer) {
  for (ClippingPlane& p : clipStack) {
    p.normal = Vector(0, 0, 0);
    p.dist = 0;
  }
  // The 32-bit FPDiv overflows from 512 rows up; the wide form is identical below.
  aspectRatio = FPDivWide(FPInt(screenHeight()), FPInt(screenWidth()));
  configure();
  update();
}

void Camera::configure() {
  // Half the field of view in radians, by the factor 17/1024 per degree.
  const scalar halfFOV = FPMulShifted(FPDiv(fov, 0x20000) >> FPMulOperandShift, 17);
  // The clip planes lie 512 raw inside the projected field, so that a clipped
  // vertex always projects inside the screen.
  const scalar s = FPSin(halfFOV - 512);
  const scalar c = FPCos(halfFOV - 512);
  const Vector normals[MaxClippingPlanes] = {
      Vector(c, 0, s), Vector(WrapNeg(c), 0, s), Vector(0, c, s), Vector(0, WrapNeg(c), s), Vector(0, 0, 0x10000)};
  for (int i = 0; i < MaxClippingPlanes; i++) {
    clipStack[i].normal = normals[i];
    clipStack[i].dist = 0;
  }
  clipStack[4].dist = 0x1000;  // near plane at z = 1/16
  clipStackCount = MaxClippingPlanes;
  perspective = FPMulWide(FPDiv(FPCos(halfFOV), FPSin(halfFOV)), FPInt(screenWidth() / 2));
}

void Camera::update() {
  const Vector dir = target - origin;
  Matrix lookAt;
  lookAt.makeLookAt(dir, 0);
  invRotation = lookAt;
  rotation = lookAt.transpose3x3();
  Matrix toEye;
  toEye.makeTranslation(-origin);
  transformation = toEye * rotation;
  Matrix fromEye;
  fromEye.makeTranslation(origin);
  invTransformation = invRotation * fromEye;
}

bool Camera::insideClipPlanes(const Vector& p) const {
  for (int i = 0; i < clipStackCount; i++) {
    if (clipStack[i].pointDistance(p) <= 0) return false;
  }
  return true;
}

int Camera::clipPolygon(Vertex* in, int inCount, Vertex* out) const {
  if (inCount < 0) inCount = 0;
  if (inCount > MaxPolygonVertices) inCount = MaxPolygonVertices;
  // The planes are applied in order, each pass writing the buffer the previous
  // one did not. A plane with every vertex inside would copy the polygon
  // unchanged, so it is passed over; most polygons need no pass at all.
  Vertex* current = in;
  Vertex* spare = out;
  int count = inCount;
  scalar distance[MaxPolygonVertices];
  for (int i = 0; i < clipStackCount && count > 0; i++) {
    bool allInside = true;
    for (int k = 0; k < count; k++) {
      distance[k] = clipStack[i].pointDistance(current[k].pos);
      allInside = allInside && distance[k] > 0;
    }
    if (allInside) continue;
    count = clipWithDistances(distance, current, count, spare);
    Vertex* t = current;
    current = spare;
    spare = t;
  }
  if (current != out) {
    for (int k = 0; k < count; k++) out[k] = current[k];
  }
  return count;
}

int Camera::clipToPlane(const ClippingPlane* plane, const Vertex* in, int inCount, Vertex* out) const {
  if (inCount < 0) inCount = 0;
  if (inCount > MaxPolygonVertices) inCount = MaxPolygonVertices;
  scalar distance[MaxPolygonVertices];
  for (int k = 0; k < inCount; k++) distance[k] = plane->pointDistance(in[k].pos);
  return clipWithDistances(distance, in, inCount, out);
}

// Sutherland-Hodgman on the closed outline, with each vertex's distance from
// the plane given.
int Camera::clipWithDistances(const scalar* distance, const Vertex* in, int inCount, Vertex* out) {
  int n = 0;
  for (int i = 0; i < inCount && n < MaxPolygonVertices; i++) {
    const int next = i + 1 < inCount ? i + 1 : 0;
    const Vertex& v1 = in[i];
    const Vertex& v2 = in[next];
    const scalar d1 = distance[i];
    const scalar d2 = distance[next];
    const bool inside1 = d1 > 0;
    const bool inside2 = d2 > 0;
    if (inside1 && inside2) {
      out[n++] = v1;
      continue;
    }
    if (!inside1 && !inside2) continue;
    const scalar64 span = static_cast<scalar64>(d1) - d2;
    // Ends this close to the plane cannot be divided between: the edge gives
    // no intersection, and its inside end is dropped with it.
    if (span >= -63 && span <= 63) continue;
    if (inside1) out[n++] = v1;
    if (n == MaxPolygonVertices) break;
    // The cut is measured from the inside end, whichever way the outline
    // runs: the neighbouring polygon walks the same edge the other way, and
    // must meet the plane at the very same point or a crack opens between.
    const Vertex& in1 = inside1 ? v1 : v2;
    const Vertex& out1 = inside1 ? v2 : v1;
    const scalar dIn = inside1 ? d1 : d2;
    const scalar64 across = inside1 ? span : -span;
    const scalar t = static_cast<scalar>((static_cast<scalar64>(dIn) * 0x10000) / across);
    Vertex& cut = out[n++];
    cut.pos = in1.pos + (out1.pos - in1.pos) * t;
    cut.u = WrapAdd(in1.u, FPMul(t, WrapSub(out1.u, in1.u)));
    cut.v = WrapAdd(in1.v, FPMul(t, WrapSub(out1.v, in1.v)));
  }
  return n;
}

void Camera::unproject(scalar sx, scalar sy, scalar z, Vertex* v) const {
  const scalar dx = WrapSub(sx, FPInt(screenWidth() >> 1));
  const scalar dy = WrapSub(sy, FPInt(screenHeight() >> 1));
  v->pos.z = z;
  if (perspective < 0x800000) {
    // a = z / perspective per pixel; FPMul keeps only a >> 6 of it.
    const scalar a = FPDiv(z, perspective);
    v->pos.x = FPMul(dx, a);
    v->pos.y = FPMul(dy, FPDivWide(a, aspectRatio));
    return;
  }
  // On a screen whose projection scale passes 128 pixels (wider than about
  // 236 pixels), a >> 6 has fewer than 8 significant bits left, and none at
  // 1920 pixels: the ground would be drawn out of shape. There the same
  // quantities are computed without the dropped bits.
  const __int128 scale = static_cast<__int128>(perspective) * (aspectRatio > 0 ? aspectRatio : 1);
  v->pos.x = WrapToScalar(static_cast<scalar64>(dx) * z / perspective);
  v->pos.y = WrapToScalar(static_cast<scalar64>(static_cast<__int128>(dy) * z * 0x10000 / scale));
}

View::View(Rasterizer* _rasterizer) : camera(_rasterizer), rasterizer(_rasterizer), vertexCount(0) {
  for (Vertex& v : vertex) v = Vertex{Vector(0, 0, 0), 0, 0};
}

void View::setTexCoord(scalar u, scalar v) {
  if (vertexCount >= Camera::MaxPolygonVertices) return;
  vertex[vertexCount].u = u;
  vertex[vertexCount].v = v;
}

void View::addVertex(const Vector& pos) {
  if (vertexCount >= Camera::MaxPolygonVertices) return;
  vertex[vertexCount].pos = camera.transform(pos);
  vertexCount++;
}

void View::addTransformedVertex(const Vertex& v) {
  if (vertexCount >= Camera::MaxPolygonVertices) return;
  vertex[vertexCount] = v;
  vertexCount++;
}

void View::endPolygon() {
  Vertex clippedVertex[Camera::MaxPolygonVertices];
  vertexCount = camera.clipPolygon(vertex, vertexCount, clippedVertex);
  // Handed over whole: the rasterizer draws it as the vertex by vertex
  // calls would.
  ScreenVertex projected[Camera::MaxPolygonVertices];
  const ScreenVertex* corners[Camera::MaxPolygonVertices];
  for (int i = 0; i < vertexCount; i++) {
    ScreenVertex& sv = projected[i];
    camera.project(&clippedVertex[i], &sv.sx, &sv.sy, &sv.uz, &sv.vz, &sv.invz);
    corners[i] = &sv;
  }
  rasterizer->drawPolygon(corners, vertexCount);
}
