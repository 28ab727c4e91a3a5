// Car: one hover car, its model and engine sound, its acceleration profile,
// the physics step over the track's tile map, the computer driver and the
// race bookkeeping (gates, laps, times, rank).
//
// Car units: position, velocity and acceleration are kept at 16 times the
// world scale. The world position (what the track, the gates and the
// renderer use) is origin * 0x1000; one map cell is 2.0 car units.
// Velocities are car units per step, accelerations per step per step; one
// step is 1/128 second. `speed` is the squared speed (16.16), taken at the
// start of each step.
//
// Heading: the forward direction is (cos angle, 0, sin angle); angle stays
// within 0 .. 411774 (2 PI). Steering +1 turns towards increasing angle.
//
// Every product and shift below is part of how the cars drive: races replay
// bit for bit from the same inputs. Sources: Car.cpp (loading, the step and
// its parts), CarAi.cpp (the computer driver), CarRace.cpp (grid, gates, laps,
// times, rank).
#pragma once

#include <cstdint>

#include "FixedPointMath.h"
#include "FixedPointVector.h"
#include "Object.h"
#include "engine/Engine.h"

class Channel;
class RaceEnvironment;
class Mesh;
class Track;
class World;

// A computer driver's character. The default is the plain driver: centre
// line, full speed, a decision every step.
struct CarDriver {
  bool holdsLine = false;  // steers to keep `line` while the road ahead is clear
  scalar line = 0;         // world units across the road from the AI path, positive to the right
  scalar topSpeed = 0;     // squared speed above which it lifts the thrust; 0: none
  int reaction = 1;        // steps from one decision to the next
  int brakeReach = 1;      // the farthest probe (0 to 2) whose danger makes it brake
  bool operator==(const CarDriver&) const = default;
};

// Everything of a car that a race changes: what update() reads or writes
// besides the model, the profile, the sound and the car's place in the
// world. A car restored to a state and given the same inputs runs the same
// steps bit for bit. Car holds it as its base, so its fields are reached as
// the car's own; saving, restoring and comparing copy it whole. A value-
// initialised state (State{}) is all zeros and the plain driver.
struct CarState {
  Vector origin;
  Vector velocity;
  Vector acceleration;
  scalar angle;
  scalar angleSpeed;
  scalar speed;
  bool thrust, brake;
  int steering;
  int steeringWheelPos;
  int thrustPos;
  int engineCycle;
  int gateIndex;
  int lapCount;
  int carNumber;
  scalar energy;
  bool aiEnabled;
  bool takingDamage;
  int bestLapTime;
  int lapStart;
  int raceStart;
  int raceTime;
  int finishingRank;
  // Laps to finish a race: Car::LapsPerRace in the game; tools may race shorter
  // or longer.
  int lapsToFinish;
  CarDriver driver;
  int aiWait;          // steps until the driver's next decision
  scalar overtakeLine; // the line taken to pass a car, while overtakeSteps last
  int overtakeSteps;

  bool operator==(const CarState&) const = default;

  // Calls f(field, hashed) for every field, in the one order that the
  // ghost file's words follow (a Vector is three words, x, y, z; a flag one
  // word of 0 or 1). `hashed` marks the fields the race state hash covers:
  // races and replays were recorded with hashes of those alone, so adding
  // engineCycle, lapsToFinish, the driver or its overtaking would change
  // every recorded hash. Each of them is set before the race or follows from
  // the hashed fields and the inputs, so a race that drifts still shows in
  // the hashed ones.
  template <class S, class F>
  static constexpr void forEachField(S& s, F&& f) {
    f(s.origin, true);
    f(s.velocity, true);
    f(s.acceleration, true);
    f(s.angle, true);
    f(s.angleSpeed, true);
    f(s.speed, true);
    f(s.thrust, true);
    f(s.brake, true);
    f(s.steering, true);
    f(s.steeringWheelPos, true);
    f(s.thrustPos, true);
    f(s.engineCycle, false);
    f(s.gateIndex, true);
    f(s.lapCount, true);
    f(s.carNumber, true);
    f(s.energy, true);
    f(s.aiEnabled, true);
    f(s.takingDamage, true);
    f(s.bestLapTime, true);
    f(s.lapStart, true);
    f(s.raceStart, true);
    f(s.raceTime, true);
    f(s.finishingRank, true);
    f(s.lapsToFinish, false);
    f(s.driver.holdsLine, false);
    f(s.driver.line, false);
    f(s.driver.topSpeed, false);
    f(s.driver.reaction, false);
    f(s.driver.brakeReach, false);
    f(s.aiWait, false);
    f(s.overtakeLine, false);
    f(s.overtakeSteps, false);
  }
};

class Car : public Object, public CarState {
public:
  // How well the computer drives: a setting of the game.
  enum Difficulty { Easy = 0, Normal = 1, Hard = 2, DifficultyCount = 3 };

  using Driver = CarDriver;
  using State = CarState;
  // A driver drawn from `seed` for the difficulty: the same on every machine.
  static Driver makeDriver(uint32_t seed, int difficulty);
  static const char* difficultyName(int difficulty);

  struct AccelerationSegment {
    scalar acc;        // forward acceleration
    scalar angleAcc;   // turning per wheel unit
    scalar threshold;  // the highest speed the entry covers
  };

  static constexpr int ProfileSize = 8;
  static constexpr int DefaultProfileLength = 4;
  // The largest acceleration file read: eight lines of three numbers take a
  // few hundred bytes.
  static constexpr uint64_t MaxProfileBytes = 4096;
  static constexpr int LapsPerRace = 5;
  // Once a car has finished the computer drives it on at no more than this
  // squared speed, gently, out of the way of those still racing.
  static constexpr scalar coastSpeed = 2400;

  static constexpr scalar gravity = -256;
  static constexpr int backtrackLimit = 32;
  static constexpr scalar maxJump = 0x4000;
  static constexpr scalar turbo = 0x1000;
  static constexpr scalar radius = 0x20000;
  static constexpr int collisionDampening = 8;
  static constexpr scalar fullEnergy = 0x640000;
  // The energy a step on the border costs the player's car: a full tank lasts
  // about 13 s of scraping. A newcomer touching the walls in the corners
  // gets round a race with the recharge zone on every track's racing line;
  // a car held against a wall for seconds on end is still wrecked.
  static constexpr scalar borderDamage = 4000;
  // The fastest a car may move over the ground: one map cell (2.0 car units)
  // a step. A gate counts a car within half a cell of its line and a border
  // is a few cells deep, so a faster car could jump either. keepStep bounds
  // every step's whole move by it too.
  static constexpr scalar maxGroundStep = 0x20000;
  // The map's extent in car units: x and z from -128 to 128 cells.
  static constexpr scalar MapLow = -0x1000000;
  static constexpr scalar MapHigh = 0x1000000 - 1;

  // The race state (origin, velocity, angle, controls, gates, laps, times,
  // energy, driver...) is the CarState base; the rest of the car follows.
  AccelerationSegment accProfile[ProfileSize];
  Mesh* mesh;                      // child object; owned
  Game::Surface* texture;          // owned
  World* world;
  Game::SampleChunk* engineSound;  // owned until handed to the environment
  int sfxChannel;
  // Entries of accProfile that hold values (the defaults, or more from the
  // file): the lookup never reads past them.
  int profileLength;
  // The line about the car that the car choice shows ("about.txt", printable
  // ASCII); empty when the car has none.
  static constexpr int MaxAboutLength = 80;
  char about[MaxAboutLength + 1];
  // A car that makes no sound of its own (the time trial's ghost); it drives
  // exactly as it would with sound.
  bool silent = false;

  State saveState() const { return *this; }
  // Takes the state back and poses the model to match.
  void restoreState(const State& s);

  // A car lives in the environment's world, as its child.
  explicit Car(RaceEnvironment* env);
  virtual ~Car();

  // Loads car `name`; missing files leave it without sound, texture or model
  // and with the default profile. Always true.
  bool load(const char* name);
  void unload();
  // Reads an acceleration profile from a text file: up to eight lines of
  // "threshold acc angleAcc". Reading stops at the first line that does not
  // hold three integers; what was not read keeps the default. A file that is
  // not a regular one of at most MaxProfileBytes is not read (see DataFile).
  void loadProfile(const char* path);
  void resetProfile();
  // Reads the line about the car: its first line, cut at MaxAboutLength,
  // anything but printable ASCII shown as '?'. A file that is not a regular
  // one of at most MaxAboutBytes leaves the line empty.
  void loadAbout(const char* path);
  static constexpr uint64_t MaxAboutBytes = 4096;

  void update(Track* track);

  // The player's controls as one number, as the game's step logs keep them.
  enum InputBits : uint32_t {
    InputThrust = 1,
    InputBrake = 2,
    InputLeft = 4,
    InputRight = 8,
    InputSelfDriving = 16,
  };
  uint32_t packInputs() const;
  // Sets the controls packInputs() gave: the same step then runs alike.
  void applyInputs(uint32_t bits);

  void setThrust(bool t) { thrust = t; }
  void setBrake(bool b) { brake = b; }
  void setSteering(int s) { steering = s; }
  void setOrigin(const Vector& pos);
  Vector getOrigin() const;

  void show();
  void hide();
  void explode() { origin.y = 0; }
  bool isTakingDamage() const { return takingDamage; }

  Mesh* getMesh() const { return mesh; }
  int getSteering() const { return steering; }
  scalar getSpeed() const { return speed; }
  scalar getAngle() const { return angle; }
  scalar getEnergy() const { return energy; }

  scalar getAcceleration(int speed) const;
  scalar getAngleAcceleration(int speed) const;

  void updateSound();
  // The effect of the tile at `standing` (world units) on this step.
  void updateTileEffects(Track* track, const Vector& standing);
  // Starts sound on channel unless it is playing there already.
  static void playTileSound(Channel* channel, Game::SampleChunk* sound, int freq);
  void updateCollisions();
  void checkCollision(Car* other);

  // The computer driver.
  void setAiState(bool enabled);
  void updateAi();
  void drive(Track* track);
  void keepLine(Track* track);
  int wayToLine(Track* track) const;
  void lookForCarAhead(Track* track);
  void setDriver(const Driver& d);

  // Race progress.
  void prepareForRace(int position);
  void startRace();
  void adjustTimes(int delta);
  void updateGate();
  int getLapTime();
  int getBestLapTime() const { return bestLapTime; }
  int getRaceTime();
  bool hasFinished() const { return raceTime != -1; }
  int getRank();
  // How far the car has come in the race: laps and gates passed, then the
  // distance travelled along the AI path since the last gate (never past
  // the next one; negative short of the last gate, as on the grid). Greater
  // is further ahead; comparable between the cars of one race.
  int64_t getRaceProgress();
  // The live race position (1 is leading) by getRaceProgress; a finished car
  // keeps the rank it finished with.
  int getPosition();
  int getGateIndex() const { return gateIndex; }
  void setGateIndex(int g) { gateIndex = g; }
  int getLapCount() const { return lapCount; }
  static int getGateCount();

  RaceEnvironment* getEnvironment() const { return environment; }

private:
  // Kept from construction: a car may be destroyed by its world's own
  // teardown, when its parents can no longer be asked.
  RaceEnvironment* environment;

  int profileEntry(int speed) const;
  // The phases of update(), in the order the physics runs them.
  void applyThrust();
  void applyGrip();
  void recoverToRoad(Track* track, const Vector& worldOrigin);
  void followControls();
  void steer();
  void integrate();
  void slowDown(bool airborne);
  void limitGroundSpeed();
  // Bounds the whole step's move: one cell at most, inside the map, and for
  // a computer car on the road.
  void keepStep(Track* track, const Vector& before);
  // Moves the car back by `step` at a time, at most one cell from `start`,
  // until it is over the road; true when it is.
  bool backUp(Track* track, const Vector& start, const Vector& step);
  // Shortens the ground-plane vector (x, z) to `length` if it is longer.
  static void shortenTo(scalar& x, scalar& z, scalar length);
  void posModel();
};
