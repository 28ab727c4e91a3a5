#include "DrawList.h"

#include <cstddef>

#include "Land.h"
#include "View.h"

void DrawList::clear() {
  items.clear();
  vertices.clear();
  pending.clear();
}

void DrawList::addGround(const Land* far, const Land* tiles, Game::Surface** tileList, bool alone) {
  items.push_back(Item{alone ? GroundAlone : Ground, far, tiles, tileList, 0, nullptr, 0, 0, 0});
}

void DrawList::addPolygon(const Rasterizer& r, const ScreenVertex* const* v, int n) {
  const int first = int(vertices.size());
  for (int k = 0; k < n; k++) vertices.push_back(*v[k]);
  items.push_back(Item{Polygon, nullptr, nullptr, nullptr, r.flags, r.texture, r.color, first, n});
}

void DrawList::endPolygon(const Rasterizer& r) {
  const int first = int(vertices.size());
  vertices.insert(vertices.end(), pending.begin(), pending.end());
  items.push_back(Item{Polygon, nullptr, nullptr, nullptr, r.flags, r.texture, r.color, first, int(pending.size())});
  pending.clear();
}

void DrawList::draw(Rasterizer* band) const {
  const ScreenVertex* corners[Camera::MaxPolygonVertices];
  for (const Item& item : items) {
    switch (item.kind) {
      case Ground:
        band->setTextureTileList(item.tileList);
        Land::drawLayers(band, item.far, item.tiles);
        break;
      case GroundAlone:
        item.tiles->draw(band);
        break;
      case Polygon: {
        band->flags = item.flags;
        band->setTexture(item.texture);
        band->setColor(item.color);
        // A polygon of more vertices than a view polygon holds came from the
        // vertex by vertex calls; they are drawn as those calls draw it.
        if (item.count > Camera::MaxPolygonVertices) {
          band->beginPolygon();
          for (int k = 0; k < item.count; k++) band->addVertex(&vertices[std::size_t(item.first + k)]);
          band->endPolygon();
          break;
        }
        for (int k = 0; k < item.count; k++) corners[k] = &vertices[std::size_t(item.first + k)];
        band->drawPolygon(corners, item.count);
        break;
      }
    }
  }
}

void DrawList::bandRows(int height, int count, int* rows) const {
  for (const Item& item : items) {
    if (item.kind == Polygon) continue;
    Land::bandRows(item.far ? item.far : item.tiles, height, count, rows);
    return;
  }
  for (int k = 0; k <= count; k++) rows[k] = int(static_cast<long long>(height) * k / count);
}
