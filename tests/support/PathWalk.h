// Positions along a track's AI path and a car's race progress worked out the
// slow, obvious way, straight from the path's segments: every length summed
// afresh on every call, nothing remembered. Tests hold the track's own
// answers, which keep lengths and gate positions from call to call, to these.
#pragma once

#include <algorithm>
#include <cstdint>

#include "Car.h"
#include "Track.h"

namespace pathwalk {

inline int64_t segmentLength(const LineSegment& s) { return s.isValid() ? s.getLeftToRight().length() : 0; }

inline int64_t lapLength(const Track& t) {
  int64_t total = 0;
  for (uint32_t i = 0; i < t.getAiPathSegmentCount(); i++) total += segmentLength(t.getAiPath()[i]);
  return total;
}

// The nearest segment start or perpendicular foot in the ground plane (the
// earlier segment, then the start, on a tie), and the path's length up to it.
inline int64_t position(const Track& t, const Vector& pos) {
  const uint32_t n = t.getAiPathSegmentCount();
  if (n == 0) return -1;
  const LineSegment* path = t.getAiPath();
  const Vector flat(pos.x, 0, pos.z);
  auto distance = [&](const Vector& p) {
    const int64_t dx = int64_t(flat.x) - p.x, dz = int64_t(flat.z) - p.z;
    return dx * dx + dz * dz;
  };
  int64_t best = INT64_MAX, bestAlong = 0;
  uint32_t bestSegment = 0;
  for (uint32_t i = 0; i < n; i++) {
    if (distance(path[i].getLeft()) < best) {
      best = distance(path[i].getLeft());
      bestSegment = i;
      bestAlong = 0;
    }
    Vector p;
    if (path[i].getNearestPoint(flat, p) && distance(p) < best) {
      best = distance(p);
      bestSegment = i;
      bestAlong = std::min<int64_t>((p - path[i].getLeft()).length(), segmentLength(path[i]));
    }
  }
  int64_t along = bestAlong;
  for (uint32_t i = 0; i < bestSegment; i++) along += segmentLength(path[i]);
  return along;
}

// The nearest foot or segment start by `distance` of the offset, looking at
// every segment: all the feet first, then the starts, a candidate taken only
// when strictly nearer than the best so far, none from 4096.0 on. The
// segment's index goes to `segment`.
template <typename Distance>
bool nearest(const Track& t, const Vector& pos, Distance distance, Vector& out, uint32_t& segment) {
  const LineSegment* path = t.getAiPath();
  scalar best = 268435456;
  bool found = false;
  for (uint32_t i = 0; i < t.getAiPathSegmentCount(); i++) {
    Vector p;
    if (path[i].getNearestPoint(pos, p) && distance(p - pos) < best) {
      best = distance(p - pos);
      out = p;
      segment = i;
      found = true;
    }
  }
  for (uint32_t i = 0; i < t.getAiPathSegmentCount(); i++) {
    if (distance(pos - path[i].getLeft()) < best) {
      best = distance(pos - path[i].getLeft());
      out = path[i].getLeft();
      segment = i;
      found = true;
    }
  }
  return found;
}

inline bool nearestPoint(const Track& t, const Vector& pos, Vector& out) {
  uint32_t segment = 0;
  return nearest(t, pos, [](const Vector& v) { return v.lengthSquared(); }, out, segment);
}

// The point `budget` ahead of the nearest by the Manhattan measure, the
// budget spent on straight distances from pos to the successive segment
// ends, one turn round the loop at most.
inline bool nextPoint(const Track& t, const Vector& pos, Vector& out, int budget) {
  const LineSegment* path = t.getAiPath();
  const uint32_t n = t.getAiPathSegmentCount();
  uint32_t k = 0;
  if (!nearest(t, pos, [](const Vector& v) { return v.manhattanNorm(); }, out, k)) return false;
  for (uint32_t moves = 0; budget > 0; moves++) {
    const scalar m = (path[k].getRight() - pos).manhattanNorm();
    if (m >= budget) {
      Vector direction = path[k].getLeftToRight();
      out += direction.normalize() * budget;
      return true;
    }
    if (moves == n) return true;
    k = (k + 1) % n;
    budget = WrapSub(budget, m);
    out = path[k].getRight();
  }
  return true;
}

// Gates passed in the high word; in the low, the distance along the path
// since the last gate, capped at the next one, or negative while short of
// the last one.
inline int64_t raceProgress(Track& t, const Car& car) {
  const int gate = car.getGateIndex();
  const int64_t passed = int64_t(gate) + int64_t(Track::GateCount) * car.getLapCount();
  LineSegment* last = t.getGate(static_cast<unsigned int>(gate));
  LineSegment* next = t.getGate(static_cast<unsigned int>((gate + 1) % Track::GateCount));
  const int64_t here = position(t, car.getOrigin());
  const int64_t lap = lapLength(t);
  int64_t since = 0;
  if (here >= 0 && last && next && lap > 0) {
    const int64_t from = position(t, last->getCenter());
    const int64_t span = ((position(t, next->getCenter()) - from) % lap + lap) % lap;
    since = ((here - from) % lap + lap) % lap;
    if (since > span) since = since - span < lap - since ? span : since - lap;
  }
  return (passed << 32) + since;
}

}  // namespace pathwalk
