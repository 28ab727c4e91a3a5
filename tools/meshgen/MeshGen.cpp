// skimmer_meshgen: writes a smooth, car-shaped hull as a mesh file.
//
//   skimmer_meshgen OUT.mesh [SEGMENTS RINGS [HALF_WIDTH HALF_HEIGHT HALF_LENGTH]]
//
// The hull has 2 * SEGMENTS * (RINGS - 1) triangles (10 and 11, the defaults,
// give 200); the half extents are in world units as 16.16 raw integers or as
// decimals ("0.125"). The file is read back and checked before the tool
// reports success.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Mesh.h"
#include "MeshFile.h"

namespace {

// Parses "12", "0x2000" (raw 16.16) or a decimal such as "0.125" into a
// scalar; false for anything else.
bool parseScalar(const char* text, scalar* out) {
  if (strchr(text, '.')) {
    char* end = nullptr;
    long whole = strtol(text, &end, 10);
    if (*end != '.') return false;
    const char* digits = end + 1;
    scalar64 fraction = 0, scale = 1;
    for (const char* p = digits; *p; p++) {
      if (*p < '0' || *p > '9') return false;
      if (scale < 100000000) {
        fraction = fraction * 10 + (*p - '0');
        scale *= 10;
      }
    }
    const bool negative = text[0] == '-';
    scalar64 raw = scalar64(whole < 0 ? -whole : whole) * 0x10000 + fraction * 0x10000 / scale;
    if (raw > 0x7fffffff) return false;
    *out = scalar(negative ? -raw : raw);
    return true;
  }
  char* end = nullptr;
  long v = strtol(text, &end, 0);
  if (*end || end == text) return false;
  *out = scalar(v);
  return true;
}

bool parseInt(const char* text, int low, int high, int* out) {
  char* end = nullptr;
  long v = strtol(text, &end, 10);
  if (*end || end == text || v < low || v > high) return false;
  *out = int(v);
  return true;
}

int usage() {
  fprintf(stderr, "usage: skimmer_meshgen OUT.mesh [SEGMENTS RINGS [HALF_WIDTH HALF_HEIGHT HALF_LENGTH]]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 4 && argc != 7) return usage();
  int segments = 10, rings = 11;
  scalar rx = 0x1000, ry = 0x800, rz = 0x2000;
  if (argc >= 4 && (!parseInt(argv[2], 3, 180, &segments) || !parseInt(argv[3], 2, 90, &rings))) return usage();
  if (argc == 7 && (!parseScalar(argv[4], &rx) || !parseScalar(argv[5], &ry) || !parseScalar(argv[6], &rz))) {
    return usage();
  }
  MeshFile hull = MeshFile::makeHull(segments, rings, rx, ry, rz);
  if (hull.vertices.size() > size_t(Mesh::MaxVertices)) {
    fprintf(stderr, "skimmer_meshgen: %zu vertices do not fit 16-bit indices\n", hull.vertices.size());
    return 1;
  }
  if (!hull.write(argv[1])) {
    fprintf(stderr, "skimmer_meshgen: cannot write %s\n", argv[1]);
    return 1;
  }
  Mesh check(nullptr, argv[1], nullptr, 0);
  if (check.vertexCount != int(hull.vertices.size()) || check.faceCount != int(hull.triangles.size())) {
    fprintf(stderr, "skimmer_meshgen: %s does not read back\n", argv[1]);
    return 1;
  }
  printf("%s: %d vertices, %d triangles\n", argv[1], check.vertexCount, check.faceCount);
  return 0;
}
