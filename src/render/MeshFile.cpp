#include "MeshFile.h"

#include <cstdint>

#include "ByteOrder.h"
#include "Mesh.h"
#include "TagFile.h"

namespace {

using ByteOrder::writeLE16;
using ByteOrder::writeLE32;

// One table of a mesh file: each record encoded into its own recordSize bytes.
template <typename Record, typename Encode>
std::vector<unsigned char> encodeTable(const std::vector<Record>& records, size_t recordSize, Encode encode) {
  std::vector<unsigned char> out(records.size() * recordSize);
  for (size_t i = 0; i < records.size(); i++) encode(records[i], &out[i * recordSize]);
  return out;
}

}  // namespace

int MeshFile::addVertex(scalar x, scalar y, scalar z, scalar u, scalar v) {
  vertices.push_back(VertexRecord{x, y, z, u, v});
  return int(vertices.size()) - 1;
}

void MeshFile::addTriangle(int a, int b, int c) {
  triangles.push_back(TriangleRecord{short(a), short(b), short(c)});
}

std::vector<unsigned char> MeshFile::encodeVertices() const {
  return encodeTable(vertices, Mesh::SerializedVertexSize, [](const VertexRecord& v, unsigned char* r) {
    writeLE32(r, uint32_t(v.x));
    writeLE32(r + 4, uint32_t(v.y));
    writeLE32(r + 8, uint32_t(v.z));
    writeLE32(r + 12, uint32_t(v.u));
    writeLE32(r + 16, uint32_t(v.v));
  });
}

std::vector<unsigned char> MeshFile::encodeTriangles() const {
  return encodeTable(triangles, Mesh::SerializedTriangleSize, [](const TriangleRecord& t, unsigned char* r) {
    writeLE16(r, uint16_t(t.a));
    writeLE16(r + 2, uint16_t(t.b));
    writeLE16(r + 4, uint16_t(t.c));
  });
}

bool MeshFile::write(const char* fileName) const {
  WriteTagFile file(fileName);
  std::vector<unsigned char> v = encodeVertices();
  std::vector<unsigned char> t = encodeTriangles();
  bool ok = file.writeTag(Mesh::TagVertices, v.data(), unsigned(v.size()), 0);
  ok = file.writeTag(Mesh::TagTriangles, t.data(), unsigned(t.size()), 0) && ok;
  return file.commit() && ok;
}

MeshFile MeshFile::makeHull(int segments, int rings, scalar rx, scalar ry, scalar rz) {
  MeshFile mesh;
  if (segments < 3) segments = 3;
  if (rings < 2) rings = 2;

  auto point = [&](int ring, int column, scalar u, scalar v) {
    const scalar theta = scalar(scalar64(PI) * ring / rings);
    const scalar phi = scalar(scalar64(TWO_PI) * column / segments);
    const scalar s = FPSin(theta);
    scalar x = FPMul(rx, FPMul(s, FPCos(phi)));
    scalar y = FPMul(ry, FPMul(s, FPSin(phi)));
    scalar z = FPMul(rz, FPCos(theta));
    if (y < 0) y /= 2;  // a flatter belly
    return mesh.addVertex(x, y, z, u, v);
  };
  auto texU = [&](int column2) { return scalar(scalar64(FPInt(256)) * column2 / (2 * segments)); };
  auto texV = [&](int ring) { return scalar(scalar64(FPInt(256)) * ring / rings); };

  // Each band has its own row of vertices, one more than the columns so that
  // the texture seam does not wrap backwards; the poles get one vertex per
  // column, each in the middle of its column's texture.
  std::vector<int> row((rings + 1) * (segments + 1));
  for (int i = 1; i < rings; i++)
    for (int j = 0; j <= segments; j++) row[i * (segments + 1) + j] = point(i, j, texU(2 * j), texV(i));
  for (int j = 0; j < segments; j++) {
    row[j] = point(0, j, texU(2 * j + 1), 0);
    row[rings * (segments + 1) + j] = point(rings, j, texU(2 * j + 1), texV(rings));
  }
  auto at = [&](int i, int j) { return row[i * (segments + 1) + j]; };

  // Wound outward: for a convex hull around the origin, the edge cross
  // product must point away from the origin.
  auto outward = [&](int a, int b, int c) {
    const VertexRecord &p = mesh.vertices[a], &q = mesh.vertices[b], &r = mesh.vertices[c];
    const scalar64 e1x = q.x - p.x, e1y = q.y - p.y, e1z = q.z - p.z;
    const scalar64 e2x = r.x - p.x, e2y = r.y - p.y, e2z = r.z - p.z;
    const scalar64 nx = e1y * e2z - e1z * e2y, ny = e1z * e2x - e1x * e2z, nz = e1x * e2y - e1y * e2x;
    const scalar64 cx = scalar64(p.x) + q.x + r.x, cy = scalar64(p.y) + q.y + r.y, cz = scalar64(p.z) + q.z + r.z;
    // Both factors stay well inside 64 bits once scaled down.
    const scalar64 d = (nx >> 16) * (cx >> 4) + (ny >> 16) * (cy >> 4) + (nz >> 16) * (cz >> 4);
    if (d >= 0) {
      mesh.addTriangle(a, b, c);
    } else {
      mesh.addTriangle(a, c, b);
    }
  };
  for (int j = 0; j < segments; j++) {
    outward(at(0, j), at(1, j), at(1, j + 1));
    for (int i = 1; i < rings - 1; i++) {
      outward(at(i, j), at(i + 1, j), at(i + 1, j + 1));
      outward(at(i, j), at(i + 1, j + 1), at(i, j + 1));
    }
    outward(at(rings, j), at(rings - 1, j + 1), at(rings - 1, j));
  }
  return mesh;
}
