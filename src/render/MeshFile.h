// MeshFile: builds and writes mesh files in the layout Mesh loads.
//
// The game only reads meshes; tools, tests and benchmarks make them here:
//   tag 0  vertex table:   20-byte records  x, y, z, u, v  (16.16, little-endian)
//   tag 1  triangle table:  6-byte records  a, b, c        (signed 16-bit indices)
// Triangles are wound so that (b - a) x (c - a) points out of the model: that
// is the side Mesh draws.
#pragma once

#include <vector>

#include "FixedPointMath.h"

class MeshFile {
public:
  struct VertexRecord {
    scalar x, y, z;  // model units
    scalar u, v;     // texels of a 256x256 texture
  };
  struct TriangleRecord {
    short a, b, c;
  };

  std::vector<VertexRecord> vertices;
  std::vector<TriangleRecord> triangles;

  int addVertex(scalar x, scalar y, scalar z, scalar u, scalar v);
  void addTriangle(int a, int b, int c);

  // The two tags' data, little-endian.
  std::vector<unsigned char> encodeVertices() const;
  std::vector<unsigned char> encodeTriangles() const;

  // Writes the vertex tag, then the triangle tag. False when the file could
  // not be written whole (the old file, if any, is then left as it was).
  bool write(const char* fileName) const;

  // A closed, smooth hull shaped like a hover car: an ellipsoid with half
  // extents rx (sideways, x), ry (up, y) and rz (lengthwise, z), flattened
  // underneath, with `segments` columns around and `rings` bands from nose
  // to tail: 2 * segments * (rings - 1) triangles (10 and 11 give 200).
  // The texture wraps once around (u 0 .. 256) and once along (v 0 .. 256).
  static MeshFile makeHull(int segments, int rings, scalar rx, scalar ry, scalar rz);
};
