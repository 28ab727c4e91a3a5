// DrawList: a frame's drawing, recorded on the main thread and drawn by each
// band's rasterizer (GroundBands), so that the cars are drawn in the bands
// with the ground instead of after it on the main thread alone.
//
// It holds, in the order they were drawn, the ground (drawn by a function of
// the ground's own, from what it prepared for the frame) and the polygons a
// rasterizer was handed while it recorded (Rasterizer::recorder): each with
// its vertices as projected, and the flags, texture and colour it was to be
// filled with. Drawing the list into a band gives every row of the band the
// values drawing the frame directly gives it: the same polygons in the same
// order, each row filled the same way whatever the band. Nothing in it
// changes while the bands draw.
#pragma once

#include <vector>

#include "Rasterizer.h"

class Land;

class DrawList : public PolygonRecorder {
public:
  // Draws ground layers into a band: the far layer and the tile layer (either
  // may be null) with the tile list.
  typedef void (*GroundDraw)(Rasterizer* band, const Land* far, const Land* tiles, Game::Surface** tileList);

  void clear();
  bool empty() const { return items.empty(); }

  // The ground, prepared for this frame, whose sky ends at horizonRow.
  void addGround(GroundDraw draw, const Land* far, const Land* tiles, Game::Surface** tileList, int horizonRow);

  void recordPolygon(const Rasterizer& r, const ScreenVertex* const* v, int n) override;
  void beginRecordedPolygon() override { pending.clear(); }
  void addRecordedVertex(const ScreenVertex& v) override { pending.push_back(v); }
  void endRecordedPolygon(const Rasterizer& r) override;

  // Every item, in order, through the band's rasterizer.
  void draw(Rasterizer* band) const;

  // Bands of rows for `count` rasterizers over `height` rows, by the first
  // ground's horizon (evenly without one): band k covers rows[k] ..
  // rows[k + 1] - 1.
  void bandRows(int height, int count, int* rows) const;
  // The same for a sky that ends at horizonRow: a sky row repeats the row
  // above more often than not and is copied, at about an eighth of the cost
  // of a ground row, and the bands share the work so.
  static void bandRows(int horizonRow, int height, int count, int* rows);

private:
  struct Item {
    GroundDraw ground;  // null for a polygon
    const Land* far;
    const Land* tiles;
    Game::Surface** tileList;
    int flags;
    Game::Surface* texture;
    unsigned short color;
    int first, count;  // the polygon's vertices in vertices
    // The rows the polygon can touch, rowFirst .. rowEnd - 1: a band of
    // other rows draws nothing of it and skips it.
    int rowFirst, rowEnd;
  };
  void addPolygonItem(const Rasterizer& r, int first);
  std::vector<Item> items;
  std::vector<ScreenVertex> vertices;
  std::vector<ScreenVertex> pending;
  int horizonRow = -1;  // the first ground's, -1 without one
};
