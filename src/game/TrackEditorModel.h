// TrackEditorModel: the track the editor works on, as the player shapes it.
//
// A track here is what its source says, in the terms the player edits: the
// centre line's points (map cells, 0 to 255, y down the map) each with its
// road width, the zones, the three gates (percent of the lap), the theme,
// the song, the seed, the light and the border. A zone is anchored to a
// point: it starts `offset` cells along the lap after that point and runs
// `length` cells (or to a point of its own), so that moving, inserting or
// deleting points carries it with the road instead of leaving it where a
// percentage of a new lap falls. An end that lies at a point is written as
// that point ("turbo point 3 12.5"), so the file keeps the anchor too.
// Lanes are not edited; a track read with lanes keeps their lines as they
// were.
//
// Every edit goes through one of the calls below, each of which first keeps
// the track as it was for undo (up to UndoDepth edits back). The lap
// positions of the points come from the compiled centre line (setLap, after
// each check), so that a zone's percentages are those the compiler will
// place it at.
#pragma once

#include <string>
#include <vector>

class TrackCompiler;
class TrackSource;

class TrackEditorModel {
public:
  enum ZoneKind { Turbo, Recharge, Dirt, Bounce, Wall };
  static constexpr int ZoneKindCount = 5;
  static const char* zoneKindName(ZoneKind kind);

  struct Point {
    int x, y, width;
    bool operator==(const Point&) const = default;
  };
  struct Zone {
    ZoneKind kind;
    int anchor;     // the point it is measured from
    double offset;  // cells along the lap after the anchor
    double length;  // cells, unless it ends at a point
    bool across;    // false: the whole width
    int acrossFrom, acrossTo;
    int endAnchor = -1;  // the point it ends at; -1: `length` cells on
    bool operator==(const Zone&) const = default;
  };
  struct Layout {
    std::string theme = "meadow";
    std::string music = "meadow";
    int seed = 0;
    bool dusk = false;
    int border = 4;
    int gates[3] = {25, 50, 75};
    std::vector<Point> points;
    std::vector<Zone> zones;
    std::vector<std::string> lanes;  // "lane ..." (and "medals ...") lines, kept as read
    bool operator==(const Layout&) const = default;
  };

  static constexpr int MapCells = 256;
  static constexpr int MinWidth = 4, MaxWidth = 60, DefaultWidth = 16;
  static constexpr int MinPoints = 3;
  static constexpr int UndoDepth = 256;

  TrackEditorModel();

  // A small loop in the middle of the map, in the given theme.
  void newTrack();
  const Layout& layout() const { return current; }

  // Points. Edits out of range are refused (false) and leave no undo step.
  int pointCount() const { return static_cast<int>(current.points.size()); }
  const Point& point(int i) const { return current.points[i]; }
  bool movePoint(int i, int dx, int dy);
  bool setPoint(int i, int x, int y);
  // Between these every edit is one undo step: a drag, a held key.
  void beginDrag();
  void endDrag() { dragging = false; }
  // A new point halfway to the next one, which becomes point i + 1.
  bool insertAfter(int i);
  bool deletePoint(int i);
  bool changeWidth(int i, int delta);

  // Zones.
  int zoneCount() const { return static_cast<int>(current.zones.size()); }
  const Zone& zone(int z) const { return current.zones[z]; }
  // A zone of `kind` starting at point `anchor`, 8 cells long, over the
  // middle of the road; returns its index.
  int addZone(ZoneKind kind, int anchor);
  bool deleteZone(int z);
  bool moveZone(int z, int cells);
  bool resizeZone(int z, int cells);
  bool setZoneKind(int z, ZoneKind kind);

  // The rest of the track.
  bool setTheme(const std::string& theme);
  bool setMusic(const std::string& music);
  bool moveGate(int g, int delta);

  bool canUndo() const { return !undoStack.empty(); }
  bool canRedo() const { return !redoStack.empty(); }
  bool undo();
  bool redo();

  // The lap: each point's position along it and its length, in cells, from
  // the compiled centre line.
  void setLap(const std::vector<double>& pointS, double length);
  double lapLength() const { return lapCells; }
  double pointLap(int i) const;
  // A zone's start and end in percent of the lap (end may pass 100).
  void zonePercent(const Zone& z, double& from, double& to) const;

  // The source text, as an author would write it; `name` heads its comment.
  std::string source(const std::string& name) const;
  // Reads a source the track tool accepts (TrackSource's checks); each zone
  // is anchored to the point before it along the compiled lap. False with
  // `error` set otherwise; the track is then as it was.
  bool read(const std::string& fileName, const std::string& text, std::string& error);

private:
  Layout current;
  std::vector<Layout> undoStack, redoStack;
  bool dragging = false;
  std::vector<double> lapS;
  double lapCells = 0;

  void keep();
  // Undo and redo: the track back from one stack, the present onto the other.
  bool travel(std::vector<Layout>& from, std::vector<Layout>& to);
  bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < MapCells && y < MapCells; }
  // After points are inserted or deleted, the zones keep their anchors.
  void reanchor(int fromPoint, int shift);
  // The anchor moved to the point before the zone's start.
  void settleZone(Zone& z) const;
  // A zone that ends at a point made one of a length, for moving it.
  void measureZone(Zone& z) const;
  double segment(int i) const;
};
