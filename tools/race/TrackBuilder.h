// TrackBuilder: a stadium-shaped test track made in code, for the race
// runner's own checks, the tests and the benchmark: two straights joined by
// two half circles, a road 15 cells wide between borders, four gates, an AI
// path of about a hundred nodes along the centre line, and a few special
// tiles (a turbo strip, a recharge lane, dirt inside one curve, a bounce row).
//
// Cars drive anticlockwise seen from above with +x right and +z down: along
// the straight at z = -radius towards +x first, where gate 0 (the start line)
// stands at x = 0.
//
// All lengths are in map cells (1/8 unit); cell coordinates are those of the
// track file, (128, 128) being the world origin.
#pragma once

#include <string>
#include <vector>

#include "Track.h"

class TrackBuilder {
public:
  struct Options {
    int straight = 32;   // half length of each straight
    int radius = 40;     // of the centre line's half circles
    int halfWidth = 7;   // road cells on each side of the centre line
    int border = 2;      // border cells beyond the road
    int nodes = 100;     // AI path nodes
    bool specials = true;
  };

  Options options;
  Track::MapHeader header;
  std::vector<unsigned char> tiles;  // 256 x 256, in the file's storage order
  std::vector<Track::AiPathNode> path;

  explicit TrackBuilder(const Options& options);
  TrackBuilder();

  // The tile under file cell (cx, cy) (wrapped into the map).
  unsigned char& at(int cx, int cy);

  // Writes dataDirectory/tracks/name/track.trk and an 8 x 8 image
  // dataDirectory/tracks/tile%d.png for every tile id the map uses. True
  // when every file was written.
  bool write(const std::string& dataDirectory, const std::string& name) const;

  // Creates a directory and its parents; true when it exists afterwards.
  static bool makeDirectories(const std::string& path);
  static bool writeImage(const std::string& path, int r, int g, int b);

private:
  void build();
  void buildTiles();
  void buildGates();
  void buildPath();
};
