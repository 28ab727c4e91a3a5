// The computer driver: full thrust and a straight wheel while the ground
// ahead is good; the nearest probe that meets off-track, dirt or border ground
// lifts the thrust, brakes if it is near, and steers towards a point ahead on
// the track's AI path. No memory: every decision comes from the car's state.
//
// Each computer car has a driver of its own (Car::Driver): the line it keeps
// across the road, the speed at which it stops pushing, how quickly it reacts
// and how early it brakes. The plain driver (the default) keeps the centre
// line only by the danger it sees, at full speed, deciding every step.
//
// The path runs along the main road only. A car that wandered into a side
// lane (a pit lane beside a straight) finds the nearest path point across the
// lane's kerb and the grass: it never heads for a point it cannot reach
// straight, but follows the ground it is on until the lane meets the road.
#include <algorithm>
#include <cstdint>

#include "Car.h"
#include "RaceEnvironment.h"
#include "Track.h"

namespace {

// The next value of a small pseudo-random sequence; integers only, so a seed
// draws the same drivers everywhere.
uint32_t nextDraw(uint32_t& seed) {
  seed = seed * 1103515245u + 12345u;
  return seed >> 16;
}

// The sideways part (16.16 sine) of the turn from unit heading `f` towards
// the point `to` seen from `from`; positive towards a growing angle.
int64_t turnTowards(const Vector& f, const Vector& from, const Vector& to) {
  int64_t dx = int64_t(to.x) - from.x, dz = int64_t(to.z) - from.z;
  while (dx > 0x400000 || dx < -0x400000 || dz > 0x400000 || dz < -0x400000) {
    dx /= 2;
    dz /= 2;
  }
  Vector t(static_cast<scalar>(dx), 0, static_cast<scalar>(dz));
  if (t.x == 0 && t.z == 0) return 0;
  t.normalize();
  return (int64_t(f.x) * t.z - int64_t(f.z) * t.x) >> 16;
}

// Whether a car could drive straight from `from` to `to` without meeting a
// border or leaving the track (dirt is fine: it only slows), looked at every
// half cell, and at no more than 64 places however far apart the two are. A
// car already on the border or the grass may cross it on its way back: only
// bad ground met after good ground closes the way.
bool wayIsClear(const Track* track, const Vector& from, const Vector& to) {
  const int64_t dx = int64_t(to.x) - from.x, dz = int64_t(to.z) - from.z;
  const int64_t reach = std::max(dx < 0 ? -dx : dx, dz < 0 ? -dz : dz);
  const int64_t samples = std::min<int64_t>(reach / 4096 + 1, 64);
  bool onGood = false;
  for (int64_t k = 1; k <= samples; k++) {
    const Vector p(static_cast<scalar>(from.x + dx * k / samples), 0, static_cast<scalar>(from.z + dz * k / samples));
    const bool bad = Track::tileIsDamaging(static_cast<unsigned char>(track->getCell(p)));
    if (bad && onGood) return false;
    onGood = onGood || !bad;
  }
  return true;
}

// The way to turn (1 or -1) towards the side where the road goes on: the
// probe `probe`, swung about 25 degrees either way about `pos`, reaches good
// ground straight on one side only. 0 when both sides or neither do.
int openSide(const Track* track, const Vector& pos, const Vector& probe) {
  static constexpr int64_t cosine = 59395, sine = 27697;  // 25 degrees, 16.16
  const int64_t dx = int64_t(probe.x) - pos.x, dz = int64_t(probe.z) - pos.z;
  bool open[2];
  for (int side = 0; side < 2; side++) {
    // Side 0 swings towards a growing angle (steering 1).
    const int64_t s = side == 0 ? sine : -sine;
    const Vector swung(static_cast<scalar>(pos.x + ((dx * cosine - dz * s) >> 16)), 0,
                       static_cast<scalar>(pos.z + ((dx * s + dz * cosine) >> 16)));
    open[side] = !Track::shouldAiAvoidTile(static_cast<unsigned char>(track->getCell(swung))) &&
                 wayIsClear(track, pos, swung);
  }
  if (open[0] == open[1]) return 0;
  return open[0] ? 1 : -1;
}

}  // namespace

const char* Car::difficultyName(int difficulty) {
  switch (difficulty) {
    case Easy: return "Easy";
    case Hard: return "Hard";
    default: return "Normal";
  }
}

Car::Driver Car::makeDriver(uint32_t seed, int difficulty) {
  Driver d;
  d.holdsLine = true;
  // Two cells either side of the centre line at most: every shipped road
  // leaves room for that and for the car beside it.
  d.line = static_cast<scalar>(int(nextDraw(seed) % 5) - 2) * 8192;
  const uint32_t pace = nextDraw(seed);
  const uint32_t nerve = nextDraw(seed);
  switch (difficulty) {
    case Easy:
      d.topSpeed = static_cast<scalar>(4400 + pace % 900);
      d.reaction = 3 + static_cast<int>(nerve % 2);
      d.brakeReach = 2;
      break;
    case Hard:
      d.topSpeed = 0;
      d.reaction = 1;
      d.brakeReach = 1;
      break;
    default:
      // Below the plain road's top speeds of the quicker cars, so that a
      // Normal field is slower than a Hard one on every shipped track, the
      // technical Switchback included, where few straights let a cap bite.
      d.topSpeed = static_cast<scalar>(5300 + pace % 1300);
      d.reaction = 2;
      d.brakeReach = 1 + static_cast<int>(nerve % 2);
      break;
  }
  return d;
}

void Car::setDriver(const Driver& d) {
  driver = d;
  aiWait = 0;
  overtakeLine = 0;
  overtakeSteps = 0;
}

void Car::setAiState(bool enabled) {
  aiEnabled = enabled;
  if (!enabled) {
    setBrake(false);
    setThrust(false);
    setSteering(0);
  }
}

void Car::updateAi() {
  RaceEnvironment* env = getEnvironment();
  Track* track = env ? env->getTrack() : nullptr;
  if (!track) return;
  if (overtakeSteps > 0) overtakeSteps--;
  // Between two decisions the inputs stay as they were.
  if (aiWait > 1) {
    aiWait--;
    return;
  }
  aiWait = driver.reaction;
  drive(track);
  if (driver.holdsLine) {
    lookForCarAhead(track);
    keepLine(track);
  }
  if (driver.topSpeed > 0 && speed > driver.topSpeed) setThrust(false);
  // After the finish: no faster than a gentle coast.
  if (hasFinished() && speed > coastSpeed) {
    setThrust(false);
    setBrake(speed > 2 * coastSpeed);
  }
}

void Car::drive(Track* track) {

  const Vector pos = getOrigin();
  const bool onDirt = Track::tileIsDirt(static_cast<unsigned char>(track->getCell(pos)));

  // Where the car will be in 32, 80, 112 and 128 steps; at low speed the
  // velocity says little, so the probes go along the heading instead.
  Vector probe[4];
  if (speed >= 1024) {
    static constexpr scalar ahead[4] = {0x20000, 0x50000, 0x70000, 0x80000};
    for (int k = 0; k < 4; k++) probe[k] = pos + velocity * ahead[k];
  } else {
    static constexpr scalar ahead[4] = {0x2000, 0x4000, 0x8000, 0x10000};
    const Vector forward(FPCos(angle), 0, FPSin(angle));
    for (int k = 0; k < 4; k++) probe[k] = pos + forward * ahead[k];
  }

  for (int i = 0; i < 4; i++) {
    if (!track->isAiPathInReach(probe[i])) continue;
    const unsigned char tile = static_cast<unsigned char>(track->getCell(probe[i]));
    if (speed < 128) {
      // Pull away. A car that braked this slow at a corner still faces the
      // ground it braked for: it turns towards its line, or it would run on
      // straight and leave the road.
      setThrust(true);
      setBrake(false);
      for (int k = i; k < 3; k++) {
        if (Track::shouldAiAvoidTile(static_cast<unsigned char>(track->getCell(probe[k])))) {
          const int way = wayToLine(track);
          setSteering(way != 0 ? way : openSide(track, pos, probe[k]));
          break;
        }
      }
      return;
    }
    if (!Track::shouldAiAvoidTile(tile)) {
      setBrake(false);
      setThrust(true);
      setSteering(0);
      continue;
    }
    scalar lookahead = WrapMul(speed, 16);
    if (lookahead < 0x10000) lookahead = 0x10000;
    Vector target;
    if (!track->getNextPointOnAiPath(pos, target, lookahead)) continue;
    if (!onDirt && i <= driver.brakeReach) setBrake(true);
    // Danger seen only by the farthest probe changes nothing more.
    if (i == 3) continue;
    Vector a = target - pos;
    a.normalize();
    Vector b = probe[i] - pos;
    b.normalize();
    const scalar dot = b.dot(a);
    if (!onDirt) setThrust(false);
    if (dot > 1792 && speed < 800) track->getNextPointOnAiPath(pos, target, 0x8000);
    const Vector c = (probe[i] - pos).cross(target - pos);
    int way = c.y < 0 ? 1 : -1;
    if (!wayIsClear(track, pos, target)) {
      const int open = openSide(track, pos, probe[i]);
      if (open != 0) way = open;
    }
    setSteering(way);
    return;
  }
}

// With the road ahead clear (full thrust, wheel straight), steer gently
// towards the driver's line.
void Car::keepLine(Track* track) {
  if (!thrust || brake || steering != 0 || speed < 128) return;
  const int way = wayToLine(track);
  if (way != 0) setSteering(way);
}

// The way to turn (1 or -1; 0 within about four degrees, without a path, or
// when the point lies across a border or the grass) to head for the driver's
// line: a point ahead on the AI path, moved across the road by the line.
int Car::wayToLine(Track* track) const {
  const Vector pos = getOrigin();
  Vector here, ahead;
  // As far ahead as the driver looks when it avoids danger.
  scalar lookahead = WrapMul(speed, 16);
  if (lookahead < 0x10000) lookahead = 0x10000;
  if (!track->getNextPointOnAiPath(pos, here, 0) || !track->getNextPointOnAiPath(pos, ahead, lookahead)) return 0;
  Vector along = ahead - here;
  along.y = 0;
  if (along.x == 0 && along.z == 0) return 0;
  along.normalize();
  const Vector right(WrapNeg(along.z), 0, along.x);
  const scalar line = overtakeSteps > 0 ? overtakeLine : driver.line;
  const Vector target = ahead + right * line;
  if (!wayIsClear(track, pos, target)) return 0;
  const Vector forward(FPCos(angle), 0, FPSin(angle));
  const int64_t turn = turnTowards(forward, pos, target);
  if (turn > 0x1200) return 1;
  if (turn < -0x1200) return -1;
  return 0;
}

// A slower car close ahead on the same line: pull out to the other side of
// it for three seconds.
void Car::lookForCarAhead(Track* track) {
  RaceEnvironment* env = getEnvironment();
  if (!env || !track || overtakeSteps > 0 || hasFinished()) return;
  const Vector pos = getOrigin();
  const Vector forward(FPCos(angle), 0, FPSin(angle));
  for (int i = 0; i < env->getCars().getCount(); i++) {
    Car* other = env->getCars().getItem(i);
    if (!other || other == this || other->speed >= speed) continue;
    const Vector d = other->getOrigin() - pos;
    if (FPAbs(d.x) > 0x8000 || FPAbs(d.z) > 0x8000) continue;
    // Along and across the heading, in world units.
    const scalar along = WrapAdd(FPMul(d.x, forward.x), FPMul(d.z, forward.z));
    const scalar across = WrapSub(FPMul(d.z, forward.x), FPMul(d.x, forward.z));
    if (along <= 0 || along > 0x6000 || FPAbs(across) > 0x3000) continue;
    // Past on the side away from it, two cells off the line it blocks.
    overtakeLine = across > 0 ? WrapSub(driver.line, 0x4000) : WrapAdd(driver.line, 0x4000);
    if (overtakeLine > 0x4000) overtakeLine = 0x4000;
    if (overtakeLine < -0x4000) overtakeLine = -0x4000;
    overtakeSteps = 3 * 128;
    return;
  }
}
