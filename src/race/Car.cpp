// Car loading and the physics step.
#include "Car.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "ContentName.h"
#include "DataFile.h"
#include "FixedPointMatrix.h"
#include "Mesh.h"
#include "Mixer.h"
#include "RaceEnvironment.h"
#include "Track.h"
#include "TrackPlace.h"
#include "World.h"

namespace {

const Car::AccelerationSegment defaultProfile[Car::DefaultProfileLength] = {
    {96, 96, 2400},
    {64, 72, 6000},
    {16, 64, 8000},
    {12, 64, 2147483647},
};

// Reads up to three decimal integers from a line; stops at anything else or
// at a value outside int. Returns how many it read.
int parseIntegers(const char* line, int* values, int wanted) {
  int n = 0;
  const char* p = line;
  while (n < wanted) {
    char* end;
    errno = 0;
    const long v = std::strtol(p, &end, 10);
    // strtol reports overflow through errno, hence the reset before each call. Where long has 64
    // bits, a value such as 3000000000 passes that test and is caught by the int range instead.
    if (end == p || errno == ERANGE || v < INT_MIN || v > INT_MAX) break;
    values[n++] = static_cast<int>(v);
    p = end;
  }
  return n;
}

bool blankLine(const char* line) {
  for (; *line; line++) {
    if (*line != ' ' && *line != '\t' && *line != '\n' && *line != '\r' && *line != '\v' && *line != '\f') return false;
  }
  return true;
}

// Friction on one velocity component: only exactly zero comes to rest, so a
// small positive component alternates between two values.
inline scalar applyFriction(scalar c, scalar amount) {
  if (c == 0) return c;
  // With an amount of 8, a component of 20 goes to 12, then 4, then back to 12, and so on. One of
  // -8 reaches exactly 0 and stays there.
  return c > amount ? WrapSub(c, amount) : WrapAdd(c, amount);
}

}  // namespace

Car::Car(RaceEnvironment* env)
    : Object(env ? env->getWorld() : nullptr),
      CarState(),
      mesh(nullptr),
      texture(nullptr),
      world(env ? env->getWorld() : nullptr),
      engineSound(nullptr),
      sfxChannel(0),
      profileLength(DefaultProfileLength),
      environment(env) {
  // A car on no grid yet; the rest of its state starts at zero.
  angle = PI_OVER_2;
  carNumber = -1;
  energy = 100;
  bestLapTime = -1;
  raceTime = -1;
  finishingRank = 1;
  lapsToFinish = LapsPerRace;
  about[0] = 0;
  resetProfile();
}

Car::~Car() {
  unload();
}

bool Car::load(const char* name) {
  unload();
  RaceEnvironment* env = getEnvironment();
  Game::Framework* framework = env ? env->getFramework() : nullptr;
  // A shipped car's folder, or an add-on's build.
  auto file = [framework, name](const char* leaf) { return TrackPlace::carFile(framework, name, leaf); };
  if (framework && name) {
    const char* resolved = framework->findResource(file("engine.wav").c_str(), true);
    if (resolved) engineSound = framework->loadSample(resolved, nullptr);
    texture = env->loadImage(file("texture.png").c_str());
  }
  const char* meshFile = nullptr;
  if (framework && name) {
    const std::string path = file("mesh.mesh");
    meshFile = framework->findResource(path.c_str(), true);
  }
  mesh = new Mesh(this, meshFile, texture, 0);
  resetProfile();
  if (framework && name) {
    const std::string path = file("acceleration.dat");
    const char* resolved = framework->findResource(path.c_str(), true);
    if (resolved) loadProfile(resolved);
  }
  about[0] = 0;
  if (framework && name) {
    const std::string path = file("about.txt");
    const char* resolved = framework->findResource(path.c_str(), true);
    if (resolved) loadAbout(resolved);
  }
  return true;
}

// Keeps the first line, cut at MaxAboutLength. Bytes outside printable ASCII become '?', one for
// each byte, so a two-byte UTF-8 letter shows as two. The buffer needs one place more than
// MaxAboutLength for the closing zero.
void Car::loadAbout(const char* path) {
  about[0] = 0;
  FILE* file = DataFile::open(path, MaxAboutBytes);
  if (!file) return;
  int length = 0;
  int c;
  while (length < MaxAboutLength && (c = std::fgetc(file)) != EOF && c != '\n' && c != '\r') {
    about[length++] = (c >= 32 && c <= 126) ? static_cast<char>(c) : '?';
  }
  about[length] = 0;
  std::fclose(file);
}

// The mesh must leave the environment's pool before it is deleted, or the pool would keep a
// dangling pointer. Each pointer is cleared afterwards, so unloading twice, as load and the
// destructor may do, is harmless.
void Car::unload() {
  hide();
  RaceEnvironment* env = getEnvironment();
  if (engineSound) {
    if (env) {
      env->scheduleSampleDeletion(engineSound);
    } else {
      delete engineSound;
    }
    engineSound = nullptr;
  }
  delete mesh;
  mesh = nullptr;
  delete texture;
  texture = nullptr;
}

void Car::resetProfile() {
  for (int i = 0; i < ProfileSize; i++) accProfile[i] = AccelerationSegment{0, 0, 0};
  for (int i = 0; i < DefaultProfileLength; i++) accProfile[i] = defaultProfile[i];
  profileLength = DefaultProfileLength;
}

// Rows overwrite the profile from entry 0 on, over what resetProfile put there. A file of two rows
// replaces the first two defaults and leaves the other two in force; one of six rows raises
// profileLength to 6. A file that cannot be opened changes nothing.
void Car::loadProfile(const char* path) {
  FILE* file = DataFile::open(path, MaxProfileBytes);
  if (!file) return;
  char line[256];
  int entry = 0;
  while (entry < ProfileSize && std::fgets(line, sizeof line, file)) {
    // The rest of an overlong line is not a line of its own.
    bool wholeLine = false;
    for (const char* c = line; *c; c++) wholeLine |= (*c == '\n');
    if (!wholeLine) {
      int ch;
      while ((ch = std::fgetc(file)) != EOF && ch != '\n') {}
    }
    if (blankLine(line)) continue;
    int values[3];
    const int n = parseIntegers(line, values, 3);
    // A row with fewer than three numbers ends the reading; the rows before it stay in effect.
    if (n < 3) break;
    accProfile[entry].threshold = values[0];
    accProfile[entry].acc = values[1];
    accProfile[entry].angleAcc = values[2];
    entry++;
  }
  std::fclose(file);
  if (entry > profileLength) profileLength = entry;
}

// The argument is the squared speed that update stores in speed, not a plain speed. The first
// threshold not below it wins, so thresholds have to ascend: with 100, 200 and 300, a value of 200
// picks entry 1 and 201 picks entry 2.
int Car::profileEntry(int s) const {
  if (s <= accProfile[0].threshold) return 0;
  for (int i = 1; i < profileLength; i++) {
    if (accProfile[i].threshold >= s) return i;
  }
  // Past every threshold the last entry that holds values goes on applying.
  return profileLength - 1;
}

scalar Car::getAcceleration(int s) const {
  return accProfile[profileEntry(s)].acc;
}

scalar Car::getAngleAcceleration(int s) const {
  return accProfile[profileEntry(s)].angleAcc;
}

// Origins are held at 16 times world scale: 0x100000 is 16 in 16.16 fixed point, and the 0x1000
// used in getOrigin, update and posModel is 1/16, which takes it back.
void Car::setOrigin(const Vector& pos) {
  origin = pos * 0x100000;
}

Vector Car::getOrigin() const {
  return origin * 0x1000;
}

void Car::show() {
  RaceEnvironment* env = getEnvironment();
  if (env && mesh) env->getMeshPool().add(mesh);
}

void Car::hide() {
  RaceEnvironment* env = getEnvironment();
  if (env && mesh) env->getMeshPool().remove(mesh);
}

// Steering is stored as its sign, so applyInputs brings back -1, 0 or 1, the values followControls
// acts on.
uint32_t Car::packInputs() const {
  uint32_t bits = 0;
  if (thrust) bits |= InputThrust;
  if (brake) bits |= InputBrake;
  if (steering < 0) bits |= InputLeft;
  if (steering > 0) bits |= InputRight;
  if (aiEnabled) bits |= InputSelfDriving;
  return bits;
}

void Car::applyInputs(uint32_t bits) {
  // Handing the car over first: taking it back clears the controls, which
  // the bits then set.
  const bool selfDriving = (bits & InputSelfDriving) != 0;
  if (selfDriving != aiEnabled) setAiState(selfDriving);
  thrust = (bits & InputThrust) != 0;
  brake = (bits & InputBrake) != 0;
  // Left wins if both direction bits are set.
  steering = (bits & InputLeft) ? -1 : (bits & InputRight) ? 1 : 0;
}

void Car::restoreState(const State& s) {
  static_cast<State&>(*this) = s;
  posModel();
}

void Car::update(Track* track) {
  const Vector before = origin;
  const Vector worldOrigin = origin * 0x1000;
  const bool airborne = origin.y > 0;

  // A wrecked player car stands still.
  if (carNumber <= 0 && energy == 0) {
    explode();
    return;
  }

  acceleration = Vector{};
  speed = velocity.lengthSquared();

  if (airborne || track->getCell(worldOrigin) != 0) {
    applyThrust();
    applyGrip();
  } else {
    recoverToRoad(track, worldOrigin);
  }

  if (!airborne) {
    // The cell the car stands on before a collision's push: the push may
    // take it over the grass for the moment, which keepStep undoes for a
    // computer car, and that must not empty its energy.
    const Vector standing = origin * 0x1000;
    updateCollisions();
    updateTileEffects(track, standing);
  }

  followControls();
  steer();
  integrate();
  slowDown(airborne);
  keepStep(track, before);

  posModel();
  updateGate();
  if (carNumber == 0 && !silent) updateSound();
  if (aiEnabled) updateAi();
}

// The car drives along (cos, sin) of its angle. The sine and cosine are 16.16, so the shift brings
// the product back to the scale of a: 96 times a cosine of 65536 gives 96.
void Car::applyThrust() {
  if (!thrust) return;
  const scalar a = getAcceleration(speed);
  acceleration.x = WrapAdd(acceleration.x, WrapMul(a, FPCos(angle)) >> 16);
  acceleration.z = WrapAdd(acceleration.z, WrapMul(a, FPSin(angle)) >> 16);
}

void Car::applyGrip() {
  // Also keeps the divisions below away from zero.
  if (speed <= 16) return;
  // Grip removes the fraction 128 / speed of the sideways velocity (all
  // of it and more below 128: the drift then reverses). From a speed of
  // 32768 on a 16-bit divisor would vanish or change sign, so there it is
  // taken at full width, and the grip never takes more than the whole
  // sideways velocity.
  const Vector dir(FPSin(angle), 0, WrapNeg(FPCos(angle)));
  const scalar lat = velocity.dot(dir);
  scalar k;
  if (speed < 32768) {
    // The two shifts and the 8 together make 128 / speed: with lat 256 and speed 1024, 16384 /
    // 8192 is 2, and shifting by 4 gives 32. Dividing before the last shift makes k a multiple of
    // 16.
    k = WrapShl(WrapShl(lat, 6) / (speed * 8), 4);
  } else {
    const scalar64 q = static_cast<scalar64>(WrapShl(lat, 6)) / (static_cast<scalar64>(speed) * 8);
    k = static_cast<scalar>(static_cast<uint32_t>(q * 16));
    if (FPAbs(k) > FPAbs(lat)) k = lat;
  }
  acceleration -= dir * k;
}

void Car::recoverToRoad(Track* track, const Vector& worldOrigin) {
  // Off the track on the ground: head back towards the nearest road.
  const Vector n = track->getNormal(worldOrigin);
  // Back to the road it came from: first along its own way, then towards
  // the nearest road (a car that has all but stopped has no way to speak
  // of; one set down past the road's side after a long jump came a long
  // way, but is near it); no further than one cell (keepStep bounds the
  // whole step to that as well), and where neither finds the road it stays
  // put rather than be taken further out.
  const Vector start = origin;
  if (!backUp(track, start, velocity)) {
    origin = start;
    if (!backUp(track, start, n * -(maxGroundStep / 16))) origin = start;
  }
  if (speed < 2048) velocity = n * -512;
  const scalar d = n.dot(velocity);
  if (d < 0) {
    // Reflects the outward part of the velocity.
    acceleration = n * FPMul(d, -0x20000);
  } else {
    acceleration = n * 512;
  }
  if (acceleration.lengthSquared() < 32) acceleration += n * 8192;
}

bool Car::backUp(Track* track, const Vector& start, const Vector& step) {
  for (int test = 1; test < backtrackLimit; test++) {
    if (track->getCell(origin * 0x1000) != 0) return true;
    const Vector next = origin - step;
    scalar dx = WrapSub(next.x, start.x), dz = WrapSub(next.z, start.z);
    const scalar fullX = dx, fullZ = dz;
    shortenTo(dx, dz, maxGroundStep);
    if (dx != fullX || dz != fullZ) break;
    origin = next;
  }
  return track->getCell(origin * 0x1000) != 0;
}

// The wheel moves one unit a step within -32 to 32 and drifts back to 0 when released, so full
// lock takes 32 steps from the centre. thrustPos moves the same way between 0 and 8.
void Car::followControls() {
  if (steering == 0) {
    if (steeringWheelPos > 0) {
      steeringWheelPos--;
    } else if (steeringWheelPos < 0) {
      steeringWheelPos++;
    }
  } else if (steering == 1) {
    if (steeringWheelPos <= 31) steeringWheelPos++;
  } else if (steering == -1) {
    if (steeringWheelPos > -32) steeringWheelPos--;
  }

  if (thrust) {
    if (thrustPos <= 7) thrustPos++;
  } else if (thrustPos > 0) {
    thrustPos--;
  }
}

void Car::steer() {
  // A car at rest does not turn.
  if (FPAbs(velocity.x) > 32 || FPAbs(velocity.z) > 32) {
    // At full lock 32 >> 2 is 8, so a table value of 64 turns the car by 512 in a step.
    angle = WrapAdd(angle, WrapMul(steeringWheelPos >> 2, getAngleAcceleration(speed)));
  }
}

void Car::integrate() {
  // Gravity replaces the vertical acceleration instead of adding to it. A jump set by a bouncing
  // tile survives because the car is still at height 0 in that step.
  if (origin.y > 0) acceleration.y = gravity;

  velocity += acceleration;
  limitGroundSpeed();
  origin += velocity;
  angle = WrapAdd(angle, angleSpeed);

  if (origin.y < 0) {
    origin.y = 0;
    velocity.y = 0;
    acceleration.y = 0;
  }

  // Into 0 .. TWO_PI; TWO_PI itself stays, as it did when this was a loop.
  if (angle > TWO_PI) {
    // Taking 1 off before the remainder and adding it after maps TWO_PI + 5 to 5 but twice TWO_PI
    // to TWO_PI, not 0.
    angle = (angle - 1) % TWO_PI + 1;
  } else if (angle < 0) {
    // The remainder of a negative number is negative or zero in C++, hence the correction that
    // follows.
    angle %= TWO_PI;
    if (angle < 0) angle += TWO_PI;
  }
}

void Car::slowDown(bool airborne) {
  const scalar friction = (!airborne && brake) ? 64 : 8;
  velocity.x = applyFriction(velocity.x, friction);
  velocity.z = applyFriction(velocity.z, friction);

  if (angleSpeed != 0) {
    angleSpeed = angleSpeed > 1 ? angleSpeed - 1 : angleSpeed + 1;
  }
}

void Car::limitGroundSpeed() {
  shortenTo(velocity.x, velocity.z, maxGroundStep);
}

void Car::shortenTo(scalar& x, scalar& z, scalar length) {
  const int64_t wx = x, wz = z;
  const uint64_t squared = static_cast<uint64_t>(wx * wx) + static_cast<uint64_t>(wz * wz);
  const uint64_t limit = static_cast<uint64_t>(length) * static_cast<uint64_t>(length);
  if (squared <= limit) return;
  // Integer square root, bit by bit: the same on every machine.
  uint64_t root = 0;
  uint64_t rest = squared;
  for (uint64_t bit = uint64_t(1) << 62; bit != 0; bit >>= 2) {
    if (rest >= root + bit) {
      rest -= root + bit;
      root = (root >> 1) + bit;
    } else {
      root >>= 1;
    }
  }
  // Down to the limit along the same direction, rounding towards zero so
  // that the result never exceeds it.
  x = static_cast<scalar>(wx * length / static_cast<int64_t>(root + 1));
  z = static_cast<scalar>(wz * length / static_cast<int64_t>(root + 1));
}

void Car::keepStep(Track* track, const Vector& before) {
  // However the step moved the car (the road's recovery, a collision's
  // push, its own velocity), no more than one cell over the ground.
  scalar dx = WrapSub(origin.x, before.x), dz = WrapSub(origin.z, before.z);
  shortenTo(dx, dz, maxGroundStep);
  origin.x = WrapAdd(before.x, dx);
  origin.z = WrapAdd(before.z, dz);
  // The map's edge is a wall: beyond it the tile map would repeat.
  if (origin.x < MapLow || origin.x > MapHigh) {
    origin.x = origin.x < MapLow ? MapLow : MapHigh;
    velocity.x = 0;
  }
  if (origin.z < MapLow || origin.z > MapHigh) {
    origin.z = origin.z < MapLow ? MapLow : MapHigh;
    velocity.z = 0;
  }
  // A computer car never leaves the road: the edge of the grass throws it
  // back as a wall would, at half the speed it met it with, sliding along it
  // where it can; the speed back lets it turn away. Only a car that is on
  // the road is held; one already off it (set down there) finds its way back.
  if (!aiEnabled || track->getCell(before * 0x1000) == 0 || track->getCell(origin * 0x1000) != 0) return;
  const Vector alongX(origin.x, origin.y, before.z), alongZ(before.x, origin.y, origin.z);
  if (track->getCell(alongX * 0x1000) != 0) {
    origin = alongX;
    velocity.z = WrapNeg(velocity.z) / 2;
  } else if (track->getCell(alongZ * 0x1000) != 0) {
    origin = alongZ;
    velocity.x = WrapNeg(velocity.x) / 2;
  } else {
    origin.x = before.x;
    origin.z = before.z;
    velocity.x = WrapNeg(velocity.x) / 2;
    velocity.z = WrapNeg(velocity.z) / 2;
  }
}

// The extra lift, turn and lean are for show and never reach origin or angle. At full thrustPos
// the model rises by 512; at full lock it turns 16384 beyond the car's angle and rolls by 8192
// with the opposite sign.
void Car::posModel() {
  if (!mesh) return;
  const Vector verticalAxis(0, 65536, 0);
  const Vector rollAxis(FPCos(angle), 0, FPSin(angle));
  Matrix translation;
  translation.makeTranslation(origin * 0x1000 + Vector(0, thrustPos * 64, 0));
  Matrix pose;
  pose.makeRotation(verticalAxis, WrapAdd(angle, steeringWheelPos * 512));
  Matrix roll;
  roll.makeRotation(rollAxis, -steeringWheelPos * 256);
  pose *= roll;
  pose *= translation;
  mesh->transformation = pose;
}

void Car::playTileSound(Channel* channel, Game::SampleChunk* sound, int freq) {
  // Called on every step the car spends on the tile: a sound already playing
  // plays on as made, and starts again only once it has run out.
  if (!channel || !sound || channel->getSample() == sound) return;
  channel->playSample(sound, freq, false);
}

void Car::updateTileEffects(Track* track, const Vector& standing) {
  RaceEnvironment* env = getEnvironment();
  const unsigned char tile = static_cast<unsigned char>(track->getCell(standing));
  takingDamage = false;
  if (tile == 0) {
    takingDamage = true;
    energy = 0;
    return;
  }
  if (Track::tileGivesEnergy(tile)) {
    if (carNumber == 0 && !silent && env) playTileSound(env->getSfxChannel(), env->getRechargeSound(), 11025);
    energy = WrapAdd(energy, 0x8000);
    if (energy > fullEnergy) energy = fullEnergy;
    return;
  }
  if (Track::tileBounces(tile)) {
    const scalar64 jump = static_cast<scalar64>(speed) * 8;
    acceleration.y = jump > maxJump ? maxJump : static_cast<scalar>(jump);
    return;
  }
  if (Track::tileIsDamaging(tile)) {
    if (carNumber == 0 && !silent && env) playTileSound(env->getSfxChannel(), env->getDamageSound(), 8192);
    if (!aiEnabled) {
      energy = WrapSub(energy, borderDamage);
      if (energy < 0) energy = 0;
      takingDamage = true;
    }
    acceleration -= velocity * (speed >> 2);
    return;
  }
  if (Track::tileIsTurbo(tile)) {
    acceleration += velocity * turbo;
    return;
  }
  if (Track::tileIsDirt(tile)) {
    acceleration -= velocity * (speed >> 1);
  }
}

void Car::updateCollisions() {
  RaceEnvironment* env = getEnvironment();
  if (!env) return;
  // Each pair once per step, handled by the car earlier in the pool: pool
  // order is the same on every run, so races replay bit for bit.
  Set<Car*>& pool = env->getCars();
  // With three cars, the first checks the second and third, the second checks the third, and the
  // third checks none. A car that is not in the pool ends with self at the count and checks
  // nobody.
  int self = 0;
  while (self < pool.getCount() && pool.getItem(self) != this) self++;
  for (int i = self + 1; i < pool.getCount(); i++) {
    Car* other = pool.getItem(i);
    if (other) checkCollision(other);
  }
}

void Car::checkCollision(Car* other) {
  const Vector dist = other->origin - origin;
  if (FPAbs(dist.x) > radius || FPAbs(dist.z) > radius || dist.lengthSquared() >= radius) return;
  Vector n = dist;
  n.normalize();
  const Vector rel = velocity - other->velocity;
  // Moves this car back by two steps of its old velocity, so it has to come before velocity
  // changes. The other car is not moved.
  origin -= velocity * 0x20000;
  const scalar p = rel.dot(n) >> collisionDampening;
  const Vector j = n * p + rel;
  velocity -= j;
  // What one car loses the other gains, so the sum of the velocities is kept. Without the part
  // along n the cars would simply swap: at 300 and 100, j is 200, giving 100 and 300.
  other->velocity += j;
}

void Car::updateSound() {
  RaceEnvironment* env = getEnvironment();
  if (!env) return;
  // speed is a squared length, so its root makes the pitch follow the real speed, with a higher
  // base while thrust is on.
  const scalar f = WrapAdd(FPSqrt(speed) >> 2, thrust ? 2000 : 1000);
  if (Channel* channel = env->getEngineSoundChannel()) channel->setFrequency(f);
}
