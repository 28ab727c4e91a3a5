// TrackCompiler: turns a track source into what "track.trk" holds. The centre
// line is a closed Catmull-Rom curve through the control points, sampled
// finely; every map cell takes its place from the nearest point of that curve
// (how far along the lap, how far across the road), and from that its tile:
// road, a zone's special tile, border, or nothing. Side lanes are laid over
// the result. Gates stand across the road at the start and at the source's
// three lap positions; the AI path follows the centre line in driving order.
//
// Cell coordinates are those of the track file: cell (cx, cy) covers the
// square from (cx, cy) to (cx + 1, cy + 1), its centre at (cx + 0.5, cy + 0.5);
// the game reads gate ends at cell corners and path nodes at cell centres.
// The tile map is kept in the order the game addresses it, shifted by half
// its size (at()).
#pragma once

#include <string>
#include <vector>

#include "Track.h"
#include "TrackSource.h"
#include "TrackTiles.h"

class TrackCompiler : public TrackTiles {
public:
  struct Sample {
    double x, y;   // cells
    double width;  // road width here
    double s;      // cells along the lap from the start line
    int line;      // source line of the control point this sample follows
  };

  // Where a cell lies against the centre line.
  struct Place {
    double distance2 = 1e30;  // squared distance to the centre line
    double s = 0;             // along the lap
    double across = 0;        // signed, negative left
    double width = 0;
    int line = 0;
  };

  std::vector<Sample> centre;
  double length = 0;
  std::vector<double> pointS;                // lap position of each control point
  std::vector<TrackSource::Zone> zones;      // the source's, both ends in percent
  double gateS[Track::GateCount] = {};
  Track::MapHeader header{};
  std::vector<unsigned char> tiles;  // MapSize x MapSize, the game's storage order
  std::vector<int> tileLine;         // the source line that decided each cell
  std::vector<Track::AiPathNode> path;
  std::vector<double> pathS;         // lap position of each node

  // Distance between AI path nodes, in cells along the lap.
  static constexpr double PathStep = 6;
  // The longest lap, in cells: three times the longest shipped one.
  static constexpr double MaxLength = 3000;

  // False with `error` set ("FILE:LINE: message") when a zone anchored to
  // points has no length or spans the lap.
  bool compile(const TrackSource& source, std::string& error);

  unsigned char tileAt(int cx, int cy) const { return tiles[index(cx, cy)]; }
  const Place& placeAt(int cx, int cy) const { return places[index(cx, cy)]; }
  int lineAt(int cx, int cy) const { return tileLine[index(cx, cy)]; }
  static int index(int cx, int cy) { return ((cy + 128) & 255) * Track::MapSize + ((cx + 128) & 255); }

  // The centre line at lap position s: point, direction of travel (unit) and
  // road width.
  void centreAt(double s, double& x, double& y, double& dx, double& dy, double& width) const;
  // Lap position in percent.
  double percent(double s) const { return length > 0 ? s * 100 / length : 0; }

  static bool isDrivable(unsigned char tile) { return tile != 0 && !Track::tileIsDamaging(tile); }

private:
  std::vector<Place> places;

  void sampleCentre(const TrackSource& source);
  bool placeZones(const TrackSource& source, std::string& error);
  void placeCells(const TrackSource& source);
  void layTiles(const TrackSource& source);
  void layLanes(const TrackSource& source);
  void placeGates(const TrackSource& source);
  void placePath();
  void set(int cx, int cy, unsigned char tile, int line);
};
