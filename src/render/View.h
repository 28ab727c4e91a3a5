// Camera and View: from world space to the rasterizer.
//
// Conventions:
// - World space has y up. Camera space has +x to the screen's right, +y down
//   the screen and +z forward, away from the eye.
// - The camera clips against five planes: left, right, top and bottom, each
//   512 raw units (about half a degree) inside the projected field of view so
//   that clipped vertices land inside the screen, and a near plane at
//   z = 1/16. A vertex is inside a plane when its distance is above 0.
// - project() maps camera space to 16.16 screen coordinates: the screen centre
//   is the integer pixel (width/2, height/2); a camera-space unit at depth z
//   spans perspective/z pixels across and that times the aspect ratio down.
//   The inverse depth is -2^22/z (raw -2^31 / (z >> 7)), the scale the
//   rasterizer's perspective division expects; in perspective mode u and v are
//   multiplied by 1/z.
// - The View builds one polygon at a time in a 64-vertex buffer, clips,
//   projects and hands it to the rasterizer; the caller sets the texture and
//   colour on the rasterizer first. There is no depth test: callers draw back
//   to front.
#pragma once

#include "FixedPointMath.h"
#include "FixedPointMatrix.h"
#include "FixedPointVector.h"
#include "FixedPointWide.h"
#include "Rasterizer.h"

struct Vertex {
  Vector pos;
  scalar u, v;
};

class Plane {
public:
  Vector normal;
  scalar dist;

  // Positive means inside.
  scalar pointDistance(const Vector& point) const { return WrapSub(point.dot(normal), dist); }
  // The ray parameter t at which origin + t * direction meets the plane, or
  // -1.0 when the ray is nearly parallel or the hit lies behind the origin.
  scalar intersectRay(const Vector& origin, const Vector& direction) const;
};

class Camera {
public:
  struct ClippingPlane : public Plane {};

  static constexpr int MaxClippingPlanes = 5;
  // Clipping never produces more vertices than a view polygon holds.
  static constexpr int MaxPolygonVertices = 64;

  Vector target;
  Vector origin;
  ClippingPlane clipStack[MaxClippingPlanes];
  int clipStackCount;
  scalar aspectRatio;  // screen height / width
  scalar fov;          // horizontal field of view in degrees
  scalar perspective;  // projection scale in pixels
  Matrix transformation;     // world -> camera, points
  Matrix rotation;           // world -> camera, directions
  Matrix invTransformation;  // camera -> world, points
  Matrix invRotation;        // camera -> world, directions
  Rasterizer* rasterizer;    // screen size and flags; not owned

  explicit Camera(Rasterizer* _rasterizer);

  void configure();
  // Rebuilds the matrices from origin and target.
  void update();

  Vector transform(const Vector& v) const { return transformation * v; }
  Vector transformDirection(const Vector& v) const { return rotation * v; }
  Vector inverseTransform(const Vector& v) const { return invTransformation * v; }
  Vector inverseTransformDirection(const Vector& v) const { return invRotation * v; }

  // True when p lies inside every clipping plane. A polygon whose vertices
  // all do comes out of clipPolygon unchanged.
  bool insideClipPlanes(const Vector& p) const;

  // Clips a camera-space polygon of up to 64 vertices against every plane.
  // The result is in out; in is used as scratch. Returns the vertex count.
  int clipPolygon(Vertex* in, int inCount, Vertex* out) const;
  int clipToPlane(const ClippingPlane* plane, const Vertex* in, int inCount, Vertex* out) const;

  // Camera space to screen. Points closer than 128 raw, or behind the eye
  // (none of which pass the near plane), are projected as if at 128 raw, and
  // the screen position saturates at +-16384 pixels instead of wrapping.
  void project(const Vertex* v, scalar* sx, scalar* sy, scalar* uz, scalar* vz, scalar* invz) const;
  // The camera-space point at depth z under the screen point (sx, sy);
  // writes v->pos only. It is FPMul(sx - centre, FPDiv(z, perspective)), and
  // likewise for y, up to a projection scale of 128 pixels (the default
  // screen's is 95); larger screens, where those truncations would lose the
  // whole quotient, get the exact quotient.
  void unproject(scalar sx, scalar sy, scalar z, Vertex* v) const;

private:
  static int clipWithDistances(const scalar* distance, const Vertex* in, int inCount, Vertex* out);
  int screenWidth() const { return rasterizer ? rasterizer->getWidth() : 0; }
  int screenHeight() const { return rasterizer ? rasterizer->getHeight() : 0; }
};

namespace ViewDetail {

// Screen positions saturate here: far beyond any screen, yet with room for a
// caller to add an offset of a few thousand pixels without wrapping.
constexpr scalar64 ScreenLimit = 0x3fffffff;

inline scalar saturate(scalar64 v) {
  return static_cast<scalar>(v > ScreenLimit ? ScreenLimit : v < -ScreenLimit ? -ScreenLimit : v);
}

}  // namespace ViewDetail

// Inline: the cars project every vertex they draw, every frame.
inline void Camera::project(const Vertex* v, scalar* sx, scalar* sy, scalar* uz, scalar* vz, scalar* invz) const {
  const scalar z = v->pos.z < 128 ? 128 : v->pos.z;
  const scalar p = FPDiv(0x10000, z);
  if (rasterizer && (rasterizer->flags & Rasterizer::FlagPerspectiveCorrection)) {
    *uz = FPMulWide(p, v->u);
    *vz = FPMulWide(v->v, p);
  } else {
    *uz = v->u;
    *vz = v->v;
  }
  // The projection scale times 1/z passes 2048.0 on screens wider than the
  // default one; it is kept in 64 bits, which changes nothing where the 32-bit
  // products were exact.
  const scalar64 k = FPMulWide64(perspective, p);
  const scalar64 kAspect = FPMulWide64(k, aspectRatio);
  *sx = ViewDetail::saturate(static_cast<scalar64>(FPInt(screenWidth() >> 1)) + FPMulWide64(v->pos.x, k));
  *sy = ViewDetail::saturate(static_cast<scalar64>(FPInt(screenHeight() >> 1)) + FPMulWide64(v->pos.y, kAspect));
  *invz = static_cast<scalar>(INT32_MIN / static_cast<scalar64>(z >> 7));
}

class View {
public:
  Camera camera;
  Rasterizer* rasterizer;  // not owned
  Vertex vertex[Camera::MaxPolygonVertices];
  int vertexCount;

  explicit View(Rasterizer* _rasterizer);

  View(const View&) = delete;
  View& operator=(const View&) = delete;

  void beginPolygon() { vertexCount = 0; }
  // Texture coordinates of the next vertex; call before its addVertex.
  void setTexCoord(scalar u, scalar v);
  // A world-space vertex. Vertices past the 64th are dropped.
  void addVertex(const Vector& pos);
  // A vertex already in camera space, with its texture coordinates.
  void addTransformedVertex(const Vertex& v);
  void endPolygon();
};
