// A track as its author writes it (".track", plain text, one statement a
// line, ';' starting a comment to the end of the line). Distances are map cells; positions along the
// lap are percent of its length, measured from the start line in driving
// order; positions across the road are cells from the centre line, negative
// to the driver's left.
//
//   theme NAME                  meadow, desert, night, snow or industrial: tile,
//                               ground and sky images
//   seed N                      0 to 9999: moves the theme's hills, clouds and
//                               ground pattern, so tracks of one theme differ
//   light day|dusk              dusk: a low sun, warm haze and shadowed land
//   music SONG                  the song content/music/SONG.song plays in the race
//   width W                     road width for the points that follow (default 14)
//   border B                    border cells beyond each road edge (default 2)
//   point X Y [width W]         a control point of the centre line, a closed curve
//                               through every point in driving order; the start
//                               line crosses the road at the first point
//   gates A B C                 where gates 1 to 3 stand, in percent (default 25 50 75)
//   turbo|recharge|dirt|bounce|wall FROM TO [across A B]
//                               a zone of the road from FROM to TO percent of
//                               the lap (it may wrap past 100), over the whole
//                               width or from A to B cells across; wall is border.
//                               FROM and TO may each be "point N" instead: where
//                               the centre line passes the Nth point (from 1),
//                               so that the zone moves with its points (a zone
//                               from a later point to an earlier one wraps)
//   lane road|dirt|recharge W X1 Y1 X2 Y2 ...
//                               a side road W cells wide along a curve through
//                               the points: shortcuts, detours, pit lanes
//   medals BRONZE SILVER GOLD MAKER
//                               the track's medal lap times, M:SS.hh (or
//                               M:SS.t) as the race tool prints a lap, each
//                               faster than the one before; they are no part
//                               of the built track (its check stays the same)
#pragma once

#include <string>
#include <vector>

#include "SourceText.h"

class TrackSource {
public:
  enum ZoneKind { Turbo, Recharge, Dirt, Bounce, Wall };
  enum LaneKind { LaneRoad, LaneDirt, LaneRecharge };

  struct Point {
    double x, y, width;
    int line;
  };
  struct Zone {
    ZoneKind kind;
    double from, to;                  // percent of the lap
    int fromPoint, toPoint;           // 1-based point anchoring that end, 0: percent
    double acrossFrom, acrossTo;      // cells, negative left
    bool across;                      // false: the whole width
    int line;
  };
  struct Lane {
    LaneKind kind;
    double width;
    std::vector<double> xs, ys;
    int line;
  };

  std::string theme = "meadow";
  std::string music;
  int seed = 0;
  bool dusk = false;
  double border = 2;
  double gateAt[3] = {25, 50, 75};
  std::vector<Point> points;
  std::vector<Zone> zones;
  std::vector<Lane> lanes;
  int medals[4] = {};  // ms, bronze first; all 0 without a medals line
  int themeLine = 0, musicLine = 0, gatesLine = 0, borderLine = 0;

  // The most of each a track may have: far more than a track needs, few
  // enough that every check on them ends at once.
  static constexpr size_t MaxPoints = 100, MaxZones = 64, MaxLanes = 8, MaxLanePoints = 32;

  bool load(const std::string& fileName);
  bool parse(SourceText& source);
  const std::string& getError() const { return error; }
  const std::string& getFileName() const { return fileName; }

  // "FILE:LINE: message" as the parser words its errors, for the checks
  // that run on the compiled track.
  std::string where(int line, const std::string& message) const;

private:
  bool parseLines(SourceText& source);

  std::string fileName;
  std::string error;
};
