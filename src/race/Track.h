// The race track: a 256 x 256 map of one-byte tile ids that decides where a car
// may drive and what each patch of ground does to it, four gates a lap passes
// in order, the closed AI path the computer drivers follow, the ground images,
// the overview map and the track's two records.
//
// Coordinates. One map cell is 8192 (1/8 unit) in world x and z. The track
// file speaks in cell coordinates, cell (128, 128) being the world origin
// (unproject); the tile bytes are addressed by project, which puts the world
// origin on byte (0, 0). The tile map therefore lies shifted by half its size
// against the file's cell coordinates: the tile under unproject(cx, cy) is the
// byte at column (cx + 128) mod 256, row (cy + 128) mod 256. Every query goes
// through project, so any world position, however far off, reads a byte of
// the map.
//
// Tile ids: 0 no track, 1-3 road, 4-7 dirt, 8-15 turbo, 16-17 turbo and
// recharge (the car only recharges), 18-23 recharge, 24-31 bounce, 32-63
// border, 64-255 road. Every predicate answers true for tile 0.
//
// Track file (tag container, little-endian words): tag 0 the 36-byte map
// header (w, h, then the two ends of four gates as x, y cell pairs), tag 1 the
// w x h tile bytes row by row, tag 2 the AI path as 4-byte nodes (x, y), in
// driving order; any other tag ends reading. Record file: tag 0 the best lap,
// tag 1 the best race, each a 20-byte entry (16-byte name, int32 ms).
#pragma once

#include <cstdint>
#include <vector>

#include "FixedPointMath.h"
#include "FixedPointVector.h"
#include "Object.h"
#include "Renderable.h"
#include "engine/Video.h"

class RaceEnvironment;
class Land;

// A segment in the ground plane with the values derived from its ends kept
// ready: the gates and the AI path are made of them.
class LineSegment {
public:
  // Squared distance (16.16) within which a point counts as on the segment:
  // 1/16 unit, half a map cell.
  static constexpr scalar epsilon = 256;

  Vector left;
  Vector right;
  Vector leftToRight;
  Vector center;
  Vector normal;         // leftToRight turned a quarter turn, unit length
  scalar angle;          // heading from +z towards +x, radians
  scalar lengthSquared;  // of leftToRight; meaningful after set()
  bool valid;

  LineSegment();

  void set(const Vector& _left, const Vector& _right);

  // The point flattened to the ground lies within epsilon of the segment,
  // between its ends.
  bool isInside(const Vector& pos) const;
  // The foot of the perpendicular from the flattened point, if it falls
  // between the ends; out is untouched otherwise.
  bool getNearestPoint(const Vector& pos, Vector& out) const;

  bool isValid() const { return valid; }
  const Vector& getLeft() const { return left; }
  const Vector& getRight() const { return right; }
  const Vector& getLeftToRight() const { return leftToRight; }
  const Vector& getCenter() const { return center; }
  const Vector& getNormal() const { return normal; }
  scalar getAngle() const { return angle; }

private:
  // The fraction along the segment (16.16) of the flattened point; false when
  // it falls outside 0 .. 1.0.
  bool project(const Vector& flat, scalar& t) const;
};

class Track : public Renderable, public Object {
public:
  enum TileRanges {
    DirtStart = 4,
    DirtEnd = 7,
    TurboStart = 8,
    TurboEnd = 17,
    RechargeStart = 16,
    RechargeEnd = 23,
    BounceStart = 24,
    BounceEnd = 31,
    BorderStart = 32,
    BorderEnd = 63,
    AIPathStart = 94,
    AIPathEnd = 128,
  };

  enum FileTags { TagMapHeader = 0, TagTileMap = 1, TagAiPath = 2 };
  enum TimeTags { TagBestLap = 0, TagBestTotal = 1 };

  static constexpr int MapSize = 256;
  static constexpr int GateCount = 4;
  static constexpr int MapHeaderSize = 36;
  static constexpr int AiPathNodeSize = 4;
  static constexpr int TimeEntrySize = 20;
  static constexpr int NameSize = 16;
  // A path visits at most every cell once; a longer one is not a track.
  static constexpr int MaxAiPathNodes = MapSize * MapSize;
  // The largest track file read: the magic and the three tags at their
  // largest, each behind a tag header of at most 8 bytes.
  static constexpr uint64_t MaxFileBytes =
      4 + 8 + MapHeaderSize + 8 + MapSize * MapSize + 8 + uint64_t(MaxAiPathNodes) * AiPathNodeSize;
  // Record times from 100 minutes on do not fit the race display's two-digit
  // minutes: no race takes that long, so such an entry is damage.
  static constexpr int MaxRecordTime = 100 * 60 * 1000;

  struct GateEnds {
    int16_t leftX, leftY, rightX, rightY;
  };

  // The track file's map header, in memory.
  struct MapHeader {
    uint16_t w, h;
    GateEnds gate[GateCount];

    void decode(const unsigned char* bytes);
    void encode(unsigned char* bytes) const;
  };

  struct AiPathNode {
    uint16_t x, y;
  };

  Land* land;                      // the tile map layer; owned
  Land* ground;                    // ground and sky layer; owned
  Game::Surface* texture;          // the tile map, 8 bits per cell; owned
  Game::Surface* groundTexture;    // owned
  Game::Surface* skyTexture;       // owned
  Game::Surface* textureTileList[256];  // image per tile id; owned
  Game::Surface* map;              // overview map in the screen's format; owned
  RaceEnvironment* env;
  LineSegment gate[GateCount];
  int bestLapTime, bestTotalTime;  // ms, -1 when none
  char bestLapName[NameSize], bestTotalName[NameSize];

  Track(Object* parent, RaceEnvironment* _env);
  virtual ~Track();

  // Loads track `name`; mapScale is the overview map's reduction. With
  // loadOnlyMetadata no image is loaded and the tile map goes once the
  // overview exists. False when the file gives no usable map.
  bool load(const char* name, int mapScale, bool loadOnlyMetadata);
  // Writes both records; a failed write keeps the old file whole.
  bool saveTimes(const char* name);
  void unload();

  virtual void render(const RenderContext& context) override;
  virtual bool recordable() const override { return true; }

  int getCell(const Vector& pos) const;
  void setCell(const Vector& pos, unsigned char tile);
  Vector getNormal(const Vector& pos) const;
  void project(const Vector& pos, unsigned char& x, unsigned char& y) const;
  Vector unproject(unsigned char x, unsigned char y) const;

  LineSegment* getGate(unsigned int index);
  static int getGateCount() { return GateCount; }
  int getNearestGateIndex(const Vector& pos) const;
  Vector getStartingPosition(int carNumber) const;
  scalar getStartingAngle() const;

  bool getNearestPointOnAiPath(const Vector& pos, Vector& out) const;
  // Whether getNearestPointOnAiPath would find a point, without looking for
  // the nearest: the driver only asks whether the path is in reach.
  bool isAiPathInReach(const Vector& pos) const;
  bool getNextPointOnAiPath(const Vector& pos, Vector& out, int distance) const;
  // How far along the AI path, from the start of its first segment, lies the
  // point of the path nearest to `pos` (world units, 16.16); -1 without a
  // path. The whole loop is getAiPathLapLength() long.
  int64_t getAiPathPosition(const Vector& pos) const;
  int64_t getAiPathLapLength() const;
  // getAiPathPosition of gate `index`'s centre, remembered while the path and
  // the gate's centre stay the same: every car's race progress asks for it
  // every frame. -1 without a path or for an index out of range.
  int64_t getGatePathPosition(unsigned int index) const;

  // The AI path: a closed loop through `points` in driving order, the last
  // segment running from the last point back to the first; none when empty.
  void setAiPath(const std::vector<Vector>& points);
  const LineSegment* getAiPath() const { return aiPath; }
  uint32_t getAiPathSegmentCount() const { return aiPathLength; }

  static bool tileIsDamaging(unsigned char tile) { return tile == 0 || (tile >= BorderStart && tile <= BorderEnd); }
  static bool tileIsTurbo(unsigned char tile) { return tile == 0 || (tile >= TurboStart && tile <= TurboEnd); }
  static bool tileIsDirt(unsigned char tile) { return tile == 0 || (tile >= DirtStart && tile <= DirtEnd); }
  static bool tileGivesEnergy(unsigned char tile) {
    return tile == 0 || (tile >= RechargeStart && tile <= RechargeEnd);
  }
  static bool tileBounces(unsigned char tile) { return tile == 0 || (tile >= BounceStart && tile <= BounceEnd); }
  static bool shouldAiAvoidTile(unsigned char tile) {
    return tile == 0 || (tile >= DirtStart && tile <= DirtEnd) || (tile >= BorderStart && tile <= BorderEnd);
  }

  // The CRC-32 of the track file last loaded (0 before one): the track's
  // version, which its records and ghosts are kept under.
  uint32_t getFileCheck() const { return fileCheck; }

  int getBestLapTime(char* name, unsigned int size) const;
  int getBestTotalTime(char* name, unsigned int size) const;
  void setBestLapTime(int time, const char* name);
  void setBestTotalTime(int time, const char* name);

  Game::Surface* getMap() const { return map; }

  // Writes a track file: header, MapSize x MapSize tile bytes row by row, and
  // the AI path nodes. True when the whole file is in place.
  static bool writeTrackFile(const char* path, const MapHeader& header, const unsigned char* tiles,
                             const AiPathNode* nodes, int nodeCount);

private:
  // A path position already worked out for a gate, and the centre it was
  // worked out for.
  struct GatePathPosition {
    Vector center;
    int64_t position;
    bool known;
  };

  LineSegment* aiPath = nullptr;  // aiPathLength segments closing a loop; owned
  uint32_t aiPathLength = 0;
  // pathStart[i]: the path's length before segment i; pathStart[aiPathLength]
  // is the lap. Kept with the path by setAiPath, so positions along the path
  // need no square roots but the one of the segment found.
  std::vector<int64_t> pathStart;
  // Each segment's box in the ground plane: a point's squared distance to
  // it bounds from below the distance to the segment's start and to any
  // foot on it, so most segments are passed over by the box alone; and the
  // box around each run of ChunkSegments segments, so most runs are too.
  // The nearest-point search also keeps a box around each group of
  // GroupChunks runs.
  static constexpr uint32_t ChunkSegments = 8;
  static constexpr uint32_t GroupChunks = 8;
  struct GroundBox {
    // The reach of the box that bounds nothing.
    static constexpr int64_t Unbounded = INT64_MAX / 4;
    int64_t minX, maxX, minZ, maxZ;
    static GroundBox around(const Vector& a, const Vector& b);
    int64_t distanceSquared(const Vector& flat) const {
      const int64_t dx = flat.x < minX ? minX - flat.x : flat.x > maxX ? flat.x - maxX : 0;
      const int64_t dz = flat.z < minZ ? minZ - flat.z : flat.z > maxZ ? flat.z - maxZ : 0;
      // Each square fits; their sum, for a point near the far edge of the
      // coordinates, may not, and then any large bound will do.
      const uint64_t sum = uint64_t(dx * dx) + uint64_t(dz * dz);
      return sum > uint64_t(INT64_MAX) ? INT64_MAX : int64_t(sum);
    }
    void include(const GroundBox& b);
  };
  std::vector<GroundBox> pathBox;
  std::vector<GroundBox> chunkBox;
  std::vector<GroundBox> groupBox;
  // The box around them all; pathBoxesBound while every segment's box bounds
  // its feet and the path lies flat on the ground, which the nearest-point
  // search needs to pass over segments by their boxes.
  GroundBox pathExtent{};
  bool pathBoxesBound = false;
  uint32_t fileCheck = 0;
  mutable GatePathPosition gatePathPosition[GateCount];

  // The nearest foot or segment start on the path by Distance's measure
  // (Track.cpp), with its segment.
  template <typename Distance>
  bool nearestOnPath(const Vector& pos, Vector& out, uint32_t& segment) const;
  unsigned char lookup(unsigned char x, unsigned char y) const;
  void initializeMap(int scale);
  bool readTrackFile(const char* path);
  void readTimes(const char* path);
  // The records of the loaded version, or once, for a shipped track with
  // none kept yet, those from the old place inside its folder.
  void readTimesOf(const char* name);
  void loadImages(const char* name);
  Game::Surface* loadImageWithFallback(const char* own, const char* shared);
};
