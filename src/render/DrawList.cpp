/*
 * Records a frame's ground layers and polygons as items in one ordered list, then replays that
 * list into a rasterizer. Polygons arrive whole or vertex by vertex; both ways end as a range of
 * one shared vertex array. Replaying only reads the list, so several bands can replay it at once,
 * provided recording has ended.
 */
#include "DrawList.h"

#include <cstddef>

#include "View.h"

void DrawList::clear() {
  items.clear();
  vertices.clear();
  pending.clear();
  horizonRow = -1;
}

void DrawList::addGround(GroundDraw draw, const Land* far, const Land* tiles, Game::Surface** tileList, int horizon) {
  items.push_back(Item{draw, far, tiles, tileList, 0, nullptr, 0, 0, 0, 0, 0});
  // Only the first ground sets the row by which the bands are later balanced.
  if (horizonRow < 0) horizonRow = horizon;
}

void DrawList::recordPolygon(const Rasterizer& r, const ScreenVertex* const* v, int n) {
  const int first = int(vertices.size());
  for (int k = 0; k < n; k++) vertices.push_back(*v[k]);
  addPolygonItem(r, first);
}

// The vertices wait in pending until here, so a polygon's range in the shared array stays
// contiguous.
void DrawList::endRecordedPolygon(const Rasterizer& r) {
  const int first = int(vertices.size());
  vertices.insert(vertices.end(), pending.begin(), pending.end());
  addPolygonItem(r, first);
  pending.clear();
}

void DrawList::addPolygonItem(const Rasterizer& r, int first) {
  const int count = int(vertices.size()) - first;
  // An edge touches row y when it crosses the line y + 1 (see the
  // rasterizer): only rows from the top vertex's row to below the bottom
  // vertex's.
  int rowFirst = 0, rowEnd = 0;
  // With vertices from y 10.5 to 20.0 this gives rowFirst 10 and rowEnd 20, so rows 10 to 19.
  for (int k = 0; k < count; k++) {
    const int row = vertices[std::size_t(first + k)].sy >> 16;
    if (k == 0 || row < rowFirst) rowFirst = row;
    if (k == 0 || row > rowEnd) rowEnd = row;
  }
  items.push_back(
      Item{nullptr, nullptr, nullptr, nullptr, r.flags, r.texture, r.color, first, count, rowFirst, rowEnd});
}

void DrawList::draw(Rasterizer* band) const {
  const ScreenVertex* corners[Camera::MaxPolygonVertices];
  for (const Item& item : items) {
    if (item.ground) {
      item.ground(band, item.far, item.tiles, item.tileList);
      continue;
    }
    if (item.rowEnd <= band->getTop() || item.rowFirst >= band->getBottom()) continue;
    // State is set again for each polygon, because the ground or polygon before it leaves its own
    // behind.
    band->flags = item.flags;
    band->setTexture(item.texture);
    band->setColor(item.color);
    // A polygon of more vertices than a view polygon holds came from the
    // vertex by vertex calls; it is drawn as those calls draw it.
    if (item.count > Camera::MaxPolygonVertices) {
      band->beginPolygon();
      for (int k = 0; k < item.count; k++) band->addVertex(&vertices[std::size_t(item.first + k)]);
      band->endPolygon();
      continue;
    }
    for (int k = 0; k < item.count; k++) corners[k] = &vertices[std::size_t(item.first + k)];
    band->drawPolygon(corners, item.count);
  }
}

void DrawList::bandRows(int height, int count, int* rows) const {
  if (horizonRow >= 0) {
    bandRows(horizonRow, height, count, rows);
    return;
  }
  for (int k = 0; k <= count; k++) rows[k] = int(static_cast<long long>(height) * k / count);
}

// Walks down the rows, closing a band once the weight reaches its share. For horizon 40, height
// 200 and 4 bands the total is 1320; the first goal, 330, takes 40 sky rows and 37 ground rows,
// giving edges 0, 77, 118, 159, 200.
void DrawList::bandRows(int horizon, int height, int count, int* rows) {
  constexpr long long SkyRow = 1, GroundRow = 8;
  const long long total = SkyRow * horizon + GroundRow * (height - static_cast<long long>(horizon));
  int row = 0;
  long long weight = 0;
  rows[0] = 0;
  for (int k = 1; k < count; k++) {
    const long long goal = total * k / count;
    while (row < height && weight < goal) weight += row++ < horizon ? SkyRow : GroundRow;
    rows[k] = row;
  }
  rows[count] = height;
}
