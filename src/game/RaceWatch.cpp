/*
 * Compares the field after each race step with the state seen at the previous look, and records
 * movement the race rules forbid. The constructor stores every car's starting state, look tests
 * the new state against it and then replaces it, and note keeps one fault at most per car and
 * kind. The last state, the open gate crossing and the noted bits are parallel vectors indexed by
 * the car's place in the list. Look has to follow each step, or the movement of two steps would be
 * measured as one.
 */
#include "RaceWatch.h"

#include <utility>

#include "Car.h"
#include "Track.h"

namespace {

// Whether the ground-plane move from `from` to `to` crossed the segment from
// `a` to `b`: each pair lies on opposite sides of the other's line.
bool crosses(const Vector& a, const Vector& b, const Vector& from, const Vector& to) {
  // The sign of the cross product on the x/z plane, in 64 bits because a product of two coordinate
  // differences can exceed 32.
  auto side = [](const Vector& p, const Vector& q, const Vector& r) {
    const int64_t c = (int64_t(q.x) - p.x) * (int64_t(r.z) - p.z) - (int64_t(q.z) - p.z) * (int64_t(r.x) - p.x);
    return (c > 0) - (c < 0);
  };
  // Both tests are strict: a point exactly on the other line has sign 0 and makes no crossing.
  return side(a, b, from) * side(a, b, to) < 0 && side(from, to, a) * side(from, to, b) < 0;
}

// World units to the track file's cells, rounding down.
int fileCell(scalar world) {
  // The shift rounds negatives down too: world -1 falls in cell MapSize / 2 - 1, not in the cell
  // of 0.
  return (world >> 13) + Track::MapSize / 2;
}

const char* what(RaceWatch::Kind kind) {
  switch (kind) {
    case RaceWatch::TooFar: return "moved more than one cell in a step";
    case RaceWatch::OffMap: return "left the map";
    case RaceWatch::OffRoad: return "a computer car left the road";
    case RaceWatch::GateUncounted: return "passed a gate without counting it";
    default: return "";
  }
}

}  // namespace

// The vectors are sized from the member cars, since the parameter has already been moved from.
RaceWatch::RaceWatch(Track* _track, std::vector<Car*> _cars, std::function<int64_t()> step)
    : track(_track),
      cars(std::move(_cars)),
      stepNow(std::move(step)),
      last(cars.size()),
      pending(cars.size()),
      noted(cars.size(), 0) {
  for (size_t i = 0; i < cars.size(); i++) last[i] = {cars[i]->getOrigin(), cars[i]->origin, cars[i]->getGateIndex()};
}

void RaceWatch::note(Kind kind, int car, int64_t step, const Vector& at) {
  uint8_t& bits = noted[size_t(car)];
  if (bits & (1u << kind)) return;
  bits = static_cast<uint8_t>(bits | (1u << kind));
  faults.push_back(Fault{kind, car, step, fileCell(at.x), fileCell(at.z)});
}

void RaceWatch::look() {
  const int64_t step = stepNow();
  for (int i = 0; i < static_cast<int>(cars.size()); i++) {
    Car* car = cars[size_t(i)];
    Seen& before = last[size_t(i)];
    Crossing& crossing = pending[size_t(i)];
    const Seen now{car->getOrigin(), car->origin, car->getGateIndex()};
    const int64_t dx = int64_t(now.carOrigin.x) - before.carOrigin.x, dz = int64_t(now.carOrigin.z) - before.carOrigin.z;
    if (dx * dx + dz * dz > int64_t(Car::maxGroundStep) * Car::maxGroundStep) note(TooFar, i, step, now.origin);
    const int cx = fileCell(now.origin.x), cy = fileCell(now.origin.z);
    if (cx < 0 || cy < 0 || cx >= Track::MapSize || cy >= Track::MapSize) note(OffMap, i, step, now.origin);
    if (car->aiEnabled && track->getCell(now.origin) == 0) note(OffRoad, i, step, now.origin);
    // A crossing of the next gate's line must be counted by the end of the
    // following step.
    if (now.gate != crossing.gate) crossing.gate = -1;
    // A crossing seen at step 10 stays open at 11 and is noted at 12, under step 10 and the place
    // it happened.
    if (crossing.gate >= 0 && step > crossing.step + 1) {
      note(GateUncounted, i, crossing.step, crossing.at);
      crossing.gate = -1;
    }
    const LineSegment* gate = track->getGate(static_cast<unsigned int>((now.gate + 1) % Track::GateCount));
    if (gate && !car->hasFinished() && now.gate == before.gate && crossing.gate < 0 &&
        crosses(gate->getLeft(), gate->getRight(), before.origin, now.origin))
      crossing = {now.gate, step, now.origin};
    before = now;
  }
}

std::string RaceWatch::describe(const Fault& f) {
  return "car " + std::to_string(f.car) + " at step " + std::to_string(f.step) + " near cell " +
         std::to_string(f.cellX) + "," + std::to_string(f.cellY) + ": " + what(f.kind);
}

std::string RaceWatch::report(Kind kind) const {
  std::string out;
  for (const Fault& f : faults)
    if (f.kind == kind) out += describe(f) + "\n";
  return out;
}
