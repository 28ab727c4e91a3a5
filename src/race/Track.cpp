// Track geometry and queries: segments, cells, the normal towards the road,
// the starting grid, the AI path queries, the records and drawing. Loading
// and writing the files is in TrackFile.cpp.
#include "Track.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "Land.h"
#include "RaceEnvironment.h"
#include "Rasterizer.h"

namespace {

// The cell coordinate of a world coordinate: 1/8 unit per cell, 8 bits kept,
// so negative coordinates wrap to the upper half of the map.
inline unsigned char cellOf(scalar c) {
  return static_cast<unsigned char>(static_cast<uint32_t>(c) >> 13);
}

// Copies a name field into the caller's buffer with strncpy semantics, reading
// at most the field's 16 bytes even when the field has no terminator.
void copyName(char* out, unsigned int size, const char* field) {
  if (!out) return;
  unsigned int i = 0;
  for (; i < size && i < static_cast<unsigned int>(Track::NameSize) && field[i]; i++) out[i] = field[i];
  for (; i < size; i++) out[i] = 0;
}

// strncpy into a 16-byte field: a 16-character name is kept without terminator.
void storeName(char* field, const char* name) {
  int i = 0;
  if (name) {
    for (; i < Track::NameSize && name[i]; i++) field[i] = name[i];
  }
  for (; i < Track::NameSize; i++) field[i] = 0;
}

}  // namespace

LineSegment::LineSegment()
    : left{}, right{}, leftToRight{}, center{}, normal{}, angle(0), lengthSquared(0), valid(false) {}

void LineSegment::set(const Vector& _left, const Vector& _right) {
  left = _left;
  right = _right;
  center = (left + right) * 0x8000;
  leftToRight = right - left;
  lengthSquared = leftToRight.lengthSquared();
  normal = Vector(WrapNeg(leftToRight.z), 0, leftToRight.x);
  normal.normalize();
  // The projection divides by lengthSquared >> 6: below 64 raw that divisor
  // is zero, so such a segment (shorter than any two cell points can make)
  // cannot answer queries and counts as not valid.
  if (lengthSquared == 0 || (lengthSquared > 0 && lengthSquared < 64)) {
    valid = false;
    return;
  }
  valid = true;
  const scalar x = leftToRight.x, z = leftToRight.z;
  // Both forms keep the arc tangent's argument within [-1, 1].
  if (FPAbs(z) > FPAbs(x)) {
    angle = FPArcTan2(z, x);
  } else {
    angle = WrapSub(PI_OVER_2, FPArcTan2(x, z));
  }
}

bool LineSegment::project(const Vector& flat, scalar& t) const {
  t = FPDiv((flat - left).dot(leftToRight), lengthSquared);
  // Unsigned: negative fractions are rejected with those past the right end.
  return static_cast<uint32_t>(t) <= 0x10000u;
}

bool LineSegment::isInside(const Vector& pos) const {
  if (!valid) return false;
  const Vector p(pos.x, 0, pos.z);
  scalar t;
  if (!project(p, t)) return false;
  const Vector q = left + leftToRight * t;
  return (p - q).lengthSquared() < epsilon;
}

bool LineSegment::getNearestPoint(const Vector& pos, Vector& out) const {
  if (!valid) return false;
  const Vector p(pos.x, 0, pos.z);
  scalar t;
  if (!project(p, t)) return false;
  out = left + leftToRight * t;
  return true;
}

Track::Track(Object* parent, RaceEnvironment* _env)
    : Object(parent),
      land(nullptr),
      ground(nullptr),
      texture(nullptr),
      groundTexture(nullptr),
      skyTexture(nullptr),
      map(nullptr),
      env(_env),
      bestLapTime(-1),
      bestTotalTime(-1) {
  for (int i = 0; i < 256; i++) textureTileList[i] = nullptr;
  for (GatePathPosition& g : gatePathPosition) g.known = false;
  pathStart.assign(1, 0);
  std::memset(bestLapName, 0, sizeof bestLapName);
  std::memset(bestTotalName, 0, sizeof bestTotalName);
}

Track::~Track() {
  unload();
}

void Track::unload() {
  for (int i = 0; i < 256; i++) {
    delete textureTileList[i];
    textureTileList[i] = nullptr;
  }
  delete land;
  land = nullptr;
  delete ground;
  ground = nullptr;
  delete texture;
  texture = nullptr;
  delete skyTexture;
  skyTexture = nullptr;
  delete groundTexture;
  groundTexture = nullptr;
  delete map;
  map = nullptr;
  fileCheck = 0;
  setAiPath({});
}

void Track::render(const RenderContext& context) { Land::renderLayers(context, ground, land, textureTileList); }

void Track::project(const Vector& pos, unsigned char& x, unsigned char& y) const {
  x = cellOf(pos.x);
  y = cellOf(pos.z);
}

Vector Track::unproject(unsigned char x, unsigned char y) const {
  return Vector((x - 128) * 8192, 0, (y - 128) * 8192);
}

unsigned char Track::lookup(unsigned char x, unsigned char y) const {
  // A track without its tile map (metadata only, or a failed load) has no
  // road anywhere.
  if (!texture) return 0;
  return reinterpret_cast<const unsigned char*>(texture->pixels)[y * MapSize + x];
}

int Track::getCell(const Vector& pos) const {
  unsigned char x, y;
  project(pos, x, y);
  return lookup(x, y);
}

void Track::setCell(const Vector& pos, unsigned char tile) {
  if (!texture) return;
  unsigned char x, y;
  project(pos, x, y);
  reinterpret_cast<unsigned char*>(texture->pixels)[y * MapSize + x] = tile;
}

Vector Track::getNormal(const Vector& pos) const {
  unsigned char cx, cy;
  project(pos, cx, cy);
  Vector sum{};
  // 4 cells before and 3 after: the block is not centred, which biases open
  // track slightly towards -x and -z.
  for (int row = cy - 4; row <= cy + 3; row++) {
    for (int column = cx - 4; column <= cx + 3; column++) {
      if (lookup(static_cast<unsigned char>(column), static_cast<unsigned char>(row))) {
        sum += Vector((column - cx) * 65536, 0, (row - cy) * 65536);
      }
    }
  }
  sum /= 0x100000;
  return sum.normalize();
}

LineSegment* Track::getGate(unsigned int index) {
  if (index >= static_cast<unsigned int>(GateCount) || !gate[index].isValid()) return nullptr;
  return &gate[index];
}

namespace {

// Where the searches for the nearest gate or path point start (4096.0 in
// 16.16): a candidate no nearer than this is never the nearest.
constexpr scalar NearestSearchBound = 268435456;

// The point of the path nearest `pos` by `distance` (a function of the
// offset between the two), with its segment's index: a perpendicular foot
// on a segment, or a segment's start, which covers the corners where no
// foot exists. Feet win ties, then the earlier segment. False when nothing
// lies nearer than the bound. This looks at every segment; Track's own
// search gives the same answers from its boxes where it can.
template <typename Distance>
bool nearestOnWholePath(const LineSegment* path, uint32_t length, const Vector& pos, Distance distance, Vector& out,
                        uint32_t& segment) {
  scalar best = NearestSearchBound;
  bool found = false;
  for (uint32_t i = 0; i < length; i++) {
    Vector p;
    if (path[i].getNearestPoint(pos, p)) {
      const scalar d = distance(p - pos);
      if (d < best) {
        best = d;
        out = p;
        segment = i;
        found = true;
      }
    }
  }
  for (uint32_t i = 0; i < length; i++) {
    const scalar d = distance(pos - path[i].left);
    if (d < best) {
      best = d;
      out = path[i].left;
      segment = i;
      found = true;
    }
  }
  return found;
}

// The distances the path searches compare, each with a lower bound on it
// for every offset at least dx and dz from the point across the ground (and
// y from it upright). Both bounds hold only while no part of the distance
// wraps, which the caller makes sure of.
struct SquaredDistance {
  static scalar of(const Vector& v) { return v.lengthSquared(); }
  // FPMul drops each operand's low bits rounding towards minus infinity, so
  // a negative component loses no magnitude and a positive one at most
  // what the shift drops.
  static int64_t square(int64_t d) {
    const int64_t s = d >> FPMulOperandShift;
    return (s * s) >> FPMulProductShift;
  }
  static int64_t below(int64_t dx, int64_t y, int64_t dz) { return square(dx) + square(y) + square(dz); }
};

struct ManhattanDistance {
  static scalar of(const Vector& v) { return v.manhattanNorm(); }
  static int64_t below(int64_t dx, int64_t y, int64_t dz) { return dx + y + dz; }
};

}  // namespace

// The answer of nearestOnWholePath, looking closely only at the segments
// whose boxes could hold it. Each candidate is (distance, segment), the
// lesser pair winning, kept apart for feet and starts: the whole scan's
// answer is the best foot unless the best start lies strictly nearer. A
// segment whose box lies farther than both bests holds neither. Where a
// distance could wrap (a point far off the map, or a path the boxes do not
// bound) the whole scan answers.
template <typename Distance>
bool Track::nearestOnPath(const Vector& pos, Vector& out, uint32_t& segment) const {
  // Below this magnitude FPMul's shifted operand squares within 31 bits, and
  // three such squares still add without wrapping.
  constexpr int64_t Exact = int64_t(46340) << FPMulOperandShift;
  const int64_t y = pos.y < 0 ? -int64_t(pos.y) : int64_t(pos.y);
  if (!pathBoxesBound || y > Exact || int64_t(pos.x) - pathExtent.minX > Exact ||
      pathExtent.maxX - int64_t(pos.x) > Exact || int64_t(pos.z) - pathExtent.minZ > Exact ||
      pathExtent.maxZ - int64_t(pos.z) > Exact) {
    return nearestOnWholePath(aiPath, aiPathLength, pos, Distance::of, out, segment);
  }
  struct Candidate {
    int64_t distance = NearestSearchBound;
    uint32_t segment = UINT32_MAX;
    // Only a distance below the search's bound is ever a candidate.
    bool beats(int64_t d, uint32_t i) const {
      return d < distance || (d == distance && segment != UINT32_MAX && i < segment);
    }
  };
  Candidate foot, start;
  Vector footPoint{};
  auto lowerBound = [&](const GroundBox& box) {
    const int64_t dx = pos.x < box.minX ? box.minX - pos.x : pos.x > box.maxX ? pos.x - box.maxX : 0;
    const int64_t dz = pos.z < box.minZ ? box.minZ - pos.z : pos.z > box.maxZ ? pos.z - box.maxZ : 0;
    return Distance::below(dx, y, dz);
  };
  auto examine = [&](uint32_t c) {
    const uint32_t end = std::min(aiPathLength, (c + 1) * ChunkSegments);
    for (uint32_t i = c * ChunkSegments; i < end; i++) {
      if (lowerBound(pathBox[i]) > std::min(foot.distance, start.distance)) continue;
      Vector p;
      if (aiPath[i].getNearestPoint(pos, p)) {
        const int64_t d = Distance::of(p - pos);
        if (foot.beats(d, i)) {
          foot = {d, i};
          footPoint = p;
        }
      }
      const int64_t d = Distance::of(pos - aiPath[i].left);
      if (start.beats(d, i)) start = {d, i};
    }
  };
  const uint32_t chunks = static_cast<uint32_t>(chunkBox.size());
  const uint32_t groups = static_cast<uint32_t>(groupBox.size());
  if (chunks == 0) return false;
  // The run whose box lies nearest within the group whose box lies nearest
  // first: its candidates set bests that pass over most of the others.
  auto nearestOf = [&](const std::vector<GroundBox>& boxes, uint32_t from, uint32_t to) {
    uint32_t nearest = from;
    int64_t nearestBound = INT64_MAX;
    for (uint32_t k = from; k < to; k++) {
      const int64_t b = lowerBound(boxes[k]);
      if (b < nearestBound) {
        nearestBound = b;
        nearest = k;
      }
    }
    return nearest;
  };
  const uint32_t group = nearestOf(groupBox, 0, groups);
  const uint32_t first = nearestOf(chunkBox, group * GroupChunks, std::min(chunks, (group + 1) * GroupChunks));
  examine(first);
  for (uint32_t g = 0; g < groups; g++) {
    if (lowerBound(groupBox[g]) > std::min(foot.distance, start.distance)) continue;
    const uint32_t end = std::min(chunks, (g + 1) * GroupChunks);
    for (uint32_t c = g * GroupChunks; c < end; c++) {
      if (c != first && lowerBound(chunkBox[c]) <= std::min(foot.distance, start.distance)) examine(c);
    }
  }
  if (foot.segment != UINT32_MAX && foot.distance <= start.distance) {
    out = footPoint;
    segment = foot.segment;
    return true;
  }
  if (start.segment == UINT32_MAX) return false;
  out = aiPath[start.segment].left;
  segment = start.segment;
  return true;
}

int Track::getNearestGateIndex(const Vector& pos) const {
  int best = 0;
  scalar bestDistance = NearestSearchBound;
  for (int i = 0; i < GateCount; i++) {
    const scalar d = (gate[i].getCenter() - pos).lengthSquared();
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return best;
}

Vector Track::getStartingPosition(int carNumber) const {
  const LineSegment& g = gate[0];
  Vector dir = g.leftToRight * 0x2000;
  if (carNumber & 1) dir = -dir;
  const Vector back = g.normal * WrapMul(carNumber / 2 + 1, 65536 / 2);
  return g.center + dir + back;
}

scalar Track::getStartingAngle() const {
  return WrapNeg(gate[0].angle);
}

namespace {

// Squared distance in the ground plane, in raw units and 64 bits: positions
// anywhere on the map compare without wrapping.
int64_t groundDistanceSquared(const Vector& a, const Vector& b) {
  const int64_t dx = int64_t(a.x) - b.x, dz = int64_t(a.z) - b.z;
  return dx * dx + dz * dz;
}

int64_t segmentLength(const LineSegment& s) {
  return s.isValid() ? s.getLeftToRight().length() : 0;
}

}  // namespace

Track::GroundBox Track::GroundBox::around(const Vector& a, const Vector& b) {
  // A foot is start + (end - start) * t with t at most 1.0; the product's
  // pre-shifted operands round it up to 63 raw units beyond the end, or
  // before the start, in each coordinate, as long as it does not wrap: a
  // segment that long (or reaching so near the edge of the coordinates) gets
  // a box that bounds nothing.
  constexpr int64_t Margin = 64;
  constexpr int64_t Longest = int64_t(1) << 26;
  constexpr int64_t Edge = int64_t(1) << 29;
  const int64_t x0 = std::min(a.x, b.x), x1 = std::max(a.x, b.x), z0 = std::min(a.z, b.z), z1 = std::max(a.z, b.z);
  if (x1 - x0 >= Longest || z1 - z0 >= Longest || x0 < -Edge || z0 < -Edge || x1 >= Edge || z1 >= Edge) {
    return GroundBox{-Unbounded, Unbounded, -Unbounded, Unbounded};
  }
  return GroundBox{x0 - Margin, x1 + Margin, z0 - Margin, z1 + Margin};
}

void Track::GroundBox::include(const GroundBox& b) {
  minX = std::min(minX, b.minX);
  maxX = std::max(maxX, b.maxX);
  minZ = std::min(minZ, b.minZ);
  maxZ = std::max(maxZ, b.maxZ);
}

void Track::setAiPath(const std::vector<Vector>& points) {
  delete[] aiPath;
  const uint32_t n = static_cast<uint32_t>(points.size());
  aiPath = n ? new LineSegment[n] : nullptr;
  aiPathLength = n;
  pathStart.assign(size_t(n) + 1, 0);
  pathBox.resize(n);
  for (uint32_t k = 0; k < n; k++) {
    const Vector& a = points[k];
    const Vector& b = points[(k + 1) % n];
    aiPath[k].set(a, b);
    pathStart[k + 1] = pathStart[k] + segmentLength(aiPath[k]);
    pathBox[k] = GroundBox::around(a, b);
  }
  chunkBox.resize((n + ChunkSegments - 1) / ChunkSegments);
  pathBoxesBound = n > 0;
  for (uint32_t k = 0; k < n; k++) {
    if (k == 0) {
      pathExtent = pathBox[k];
    } else {
      pathExtent.include(pathBox[k]);
    }
    if (pathBox[k].maxX - pathBox[k].minX >= GroundBox::Unbounded || points[k].y != 0) pathBoxesBound = false;
    if (k % ChunkSegments == 0) {
      chunkBox[k / ChunkSegments] = pathBox[k];
    } else {
      chunkBox[k / ChunkSegments].include(pathBox[k]);
    }
  }
  const uint32_t chunks = static_cast<uint32_t>(chunkBox.size());
  groupBox.resize((chunks + GroupChunks - 1) / GroupChunks);
  for (uint32_t c = 0; c < chunks; c++) {
    if (c % GroupChunks == 0) {
      groupBox[c / GroupChunks] = chunkBox[c];
    } else {
      groupBox[c / GroupChunks].include(chunkBox[c]);
    }
  }
  for (GatePathPosition& g : gatePathPosition) g.known = false;
}

int64_t Track::getAiPathLapLength() const {
  return pathStart[aiPathLength];
}

int64_t Track::getAiPathPosition(const Vector& pos) const {
  if (aiPathLength == 0) return -1;
  const Vector flat(pos.x, 0, pos.z);
  // The answer is the first candidate, in the order segment by segment, its
  // start before its foot, at the least distance. The starts of the run of
  // segments whose box lies nearest give a distance that some candidate
  // reaches: no segment (or run) whose box lies farther holds the answer,
  // nor does one whose box lies no nearer than the best candidate so far.
  const uint32_t chunks = static_cast<uint32_t>(chunkBox.size());
  uint32_t nearestChunk = 0;
  int64_t nearestChunkDistance = INT64_MAX;
  for (uint32_t c = 0; c < chunks; c++) {
    const int64_t d = chunkBox[c].distanceSquared(flat);
    if (d < nearestChunkDistance) {
      nearestChunkDistance = d;
      nearestChunk = c;
    }
  }
  const uint32_t chunkEnd = std::min(aiPathLength, (nearestChunk + 1) * ChunkSegments);
  int64_t reached = INT64_MAX;
  for (uint32_t i = nearestChunk * ChunkSegments; i < chunkEnd; i++) {
    reached = std::min(reached, groundDistanceSquared(flat, aiPath[i].getLeft()));
  }
  int64_t best = INT64_MAX;
  uint32_t bestSegment = 0;
  Vector bestFoot{};
  bool onFoot = false;
  for (uint32_t c = 0; c < chunks; c++) {
    const int64_t chunkBound = chunkBox[c].distanceSquared(flat);
    if (chunkBound > reached || chunkBound >= best) continue;
    const uint32_t end = std::min(aiPathLength, (c + 1) * ChunkSegments);
    for (uint32_t i = c * ChunkSegments; i < end; i++) {
      const int64_t bound = pathBox[i].distanceSquared(flat);
      if (bound > reached || bound >= best) continue;
      // The segment's start covers the corners, where no perpendicular foot
      // exists; the foot, where there is one, lies between the ends.
      int64_t d = groundDistanceSquared(flat, aiPath[i].getLeft());
      if (d < best) {
        best = d;
        bestSegment = i;
        onFoot = false;
      }
      Vector p;
      if (aiPath[i].getNearestPoint(flat, p)) {
        d = groundDistanceSquared(flat, p);
        if (d < best) {
          best = d;
          bestSegment = i;
          bestFoot = p;
          onFoot = true;
        }
      }
    }
  }
  // The distance along the segment is needed only for the one found.
  const LineSegment& s = aiPath[bestSegment];
  const int64_t along = onFoot ? std::min<int64_t>((bestFoot - s.getLeft()).length(), segmentLength(s)) : 0;
  return pathStart[bestSegment] + along;
}

int64_t Track::getGatePathPosition(unsigned int index) const {
  if (index >= static_cast<unsigned int>(GateCount)) return -1;
  GatePathPosition& g = gatePathPosition[index];
  const Vector& center = gate[index].getCenter();
  if (!g.known || !(g.center == center)) {
    g.center = center;
    g.position = getAiPathPosition(center);
    g.known = true;
  }
  return g.position;
}

bool Track::getNearestPointOnAiPath(const Vector& pos, Vector& out) const {
  uint32_t segment = 0;
  return nearestOnPath<SquaredDistance>(pos, out, segment);
}

bool Track::isAiPathInReach(const Vector& pos) const {
  // The search above succeeds exactly when some candidate lies below the
  // starting bound; the ends are cheaper to try first.
  for (uint32_t i = 0; i < aiPathLength; i++) {
    if ((pos - aiPath[i].left).lengthSquared() < NearestSearchBound) return true;
  }
  for (uint32_t i = 0; i < aiPathLength; i++) {
    Vector p;
    if (aiPath[i].getNearestPoint(pos, p) && (p - pos).lengthSquared() < NearestSearchBound) return true;
  }
  return false;
}

bool Track::getNextPointOnAiPath(const Vector& pos, Vector& out, int distance) const {
  uint32_t k = 0;
  if (!nearestOnPath<ManhattanDistance>(pos, out, k)) {
    return false;
  }
  // The budget is spent on straight distances from pos to the successive
  // segment ends, so the point reached runs ahead of the path distance. A
  // walk that gets nowhere (ends lying on pos itself, as with a one-node
  // path) would never spend it: one turn round the loop is the limit.
  for (uint32_t moves = 0; distance > 0; moves++) {
    const scalar m = (aiPath[k].right - pos).manhattanNorm();
    if (m >= distance) {
      Vector direction = aiPath[k].leftToRight;
      out += direction.normalize() * distance;
      return true;
    }
    if (moves == aiPathLength) return true;
    k = (k + 1) % aiPathLength;
    distance = WrapSub(distance, m);
    out = aiPath[k].right;
  }
  return true;
}

int Track::getBestLapTime(char* name, unsigned int size) const {
  copyName(name, size, bestLapName);
  return bestLapTime;
}

int Track::getBestTotalTime(char* name, unsigned int size) const {
  copyName(name, size, bestTotalName);
  return bestTotalTime;
}

void Track::setBestLapTime(int time, const char* name) {
  storeName(bestLapName, name);
  bestLapTime = time;
}

void Track::setBestTotalTime(int time, const char* name) {
  storeName(bestTotalName, name);
  bestTotalTime = time;
}
