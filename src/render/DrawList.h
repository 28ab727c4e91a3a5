// DrawList: a frame's drawing, recorded on the main thread and drawn by each
// band's rasterizer (GroundBands), so that the cars are drawn in the bands
// with the ground instead of after it on the main thread alone.
//
// It holds, in the order they were drawn, the ground's layers (prepared for
// the frame) and the polygons a rasterizer was handed while it recorded
// (Rasterizer::recorder): each with its vertices as projected, and the
// flags, texture and colour it was to be filled with. Drawing the list into
// a band gives every row of the band the values drawing the frame directly
// gives it: the same polygons in the same order, each row filled the same
// way whatever the band. Nothing in it is changed while the bands draw.
#pragma once

#include <vector>

#include "Rasterizer.h"

class Land;

class DrawList {
public:
  void clear();
  bool empty() const { return items.empty(); }

  // The ground's layers, prepared for this frame (Land::renderLayers), or
  // one layer alone (far null, tiles the layer: Land::render).
  void addGround(const Land* far, const Land* tiles, Game::Surface** tileList, bool alone);
  // A polygon as the rasterizer's current flags, texture and colour would
  // fill it.
  void addPolygon(const Rasterizer& r, const ScreenVertex* const* v, int n);
  // The vertex by vertex calls, recorded as one polygon.
  void beginPolygon() { pending.clear(); }
  void addVertex(const ScreenVertex& v) { pending.push_back(v); }
  void endPolygon(const Rasterizer& r);

  // Every item, in order, through the band's rasterizer.
  void draw(Rasterizer* band) const;

  // Bands of rows for `count` rasterizers over `height` rows: band k covers
  // rows[k] .. rows[k + 1] - 1, the work shared by the ground's horizon.
  void bandRows(int height, int count, int* rows) const;

private:
  enum Kind { Ground, GroundAlone, Polygon };
  struct Item {
    Kind kind;
    const Land* far;
    const Land* tiles;
    Game::Surface** tileList;
    int flags;
    Game::Surface* texture;
    unsigned short color;
    int first, count;  // the polygon's vertices in vertices
  };
  std::vector<Item> items;
  std::vector<ScreenVertex> vertices;
  std::vector<ScreenVertex> pending;
};
