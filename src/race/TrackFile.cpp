// Track loading and writing: the track file, the tile images, the overview
// map and the record file.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ByteOrder.h"
#include "ContentName.h"
#include "DamagedFile.h"
#include "DataFile.h"
#include "Land.h"
#include "RaceEnvironment.h"
#include "TagFile.h"
#include "Track.h"
#include "TrackPlace.h"

namespace {

using ByteOrder::readLE16;
using ByteOrder::writeLE16;

// The record times a race can produce: a lap or a race takes some time, and
// less than the display's two-digit minutes.
bool plausibleRecordTime(int32_t time) {
  return time > 0 && time < Track::MaxRecordTime;
}

}  // namespace

void Track::MapHeader::decode(const unsigned char* bytes) {
  w = readLE16(bytes);
  h = readLE16(bytes + 2);
  for (int n = 0; n < GateCount; n++) {
    const unsigned char* g = bytes + 4 + n * 8;
    gate[n].leftX = static_cast<int16_t>(readLE16(g));
    gate[n].leftY = static_cast<int16_t>(readLE16(g + 2));
    gate[n].rightX = static_cast<int16_t>(readLE16(g + 4));
    gate[n].rightY = static_cast<int16_t>(readLE16(g + 6));
  }
}

void Track::MapHeader::encode(unsigned char* bytes) const {
  writeLE16(bytes, w);
  writeLE16(bytes + 2, h);
  for (int n = 0; n < GateCount; n++) {
    unsigned char* g = bytes + 4 + n * 8;
    writeLE16(g, static_cast<uint16_t>(gate[n].leftX));
    writeLE16(g + 2, static_cast<uint16_t>(gate[n].leftY));
    writeLE16(g + 4, static_cast<uint16_t>(gate[n].rightX));
    writeLE16(g + 6, static_cast<uint16_t>(gate[n].rightY));
  }
}

bool Track::load(const char* name, int mapScale, bool loadOnlyMetadata) {
  unload();
  if (!name) return false;
  Game::Framework* framework = env ? env->getFramework() : nullptr;
  const std::string trackFile = TrackPlace::file(framework, name, "track.trk");
  if (!readTrackFile(trackFile.c_str())) {
    unload();
    return false;
  }
  // A file without a tile map has no version worth keeping records under
  // (and was refused already, in one line).
  fileCheck = texture ? TrackPlace::check(framework, name) : 0;
  if (!loadOnlyMetadata) {
    if (!texture) return false;
    loadImages(name);
  }
  initializeMap(mapScale);
  if (loadOnlyMetadata) {
    delete land;
    land = nullptr;
    delete texture;
    texture = nullptr;
  }
  readTimesOf(name);
  return true;
}

void Track::readTimesOf(const char* name) {
  Game::Framework* framework = env ? env->getFramework() : nullptr;
  const std::string kept = TrackPlace::recordsFile(name, fileCheck);
  const char* resolved = framework ? framework->findResource(kept.c_str(), true) : kept.c_str();
  // A save cut short by a killed game left its temporary beside the file,
  // whether or not the file itself is there.
  if (resolved && resolved[0]) WriteTagFile::removeStaleTemporaries(resolved);
  if (!DataFile::exists(resolved) && TrackPlace::isShipped(framework, name) && !TrackPlace::hasRecordsOfAnyVersion(framework, name)) {
    // The records a player set before they were kept by version: read from
    // where they were, and kept under this version with the next record.
    readTimes(TrackPlace::oldRecordsFile(name).c_str());
    if (bestLapTime != -1 || bestTotalTime != -1) saveTimes(name);
    return;
  }
  readTimes(kept.c_str());
}

// Reads the tags of the track file; false when the file is damaged in a way
// that makes the track unusable (the caller then unloads).
bool Track::readTrackFile(const char* path) {
  Game::Framework* framework = env ? env->getFramework() : nullptr;
  const char* resolved = framework ? framework->findResource(path, true) : path;
  if (!resolved) return true;
  TagFile file(resolved, MaxFileBytes);
  unsigned int w = 0, h = 0;
  for (;;) {
    const int id = file.readTag();
    if (id == TagMapHeader) {
      // A header of any other length cannot be read field by field.
      unsigned char bytes[MapHeaderSize];
      if (!file.readWhole(bytes, sizeof bytes)) return false;
      MapHeader header;
      header.decode(bytes);
      w = header.w;
      h = header.h;
      for (int n = 0; n < GateCount; n++) {
        const GateEnds& g = header.gate[n];
        gate[n].set(unproject(static_cast<unsigned char>(g.leftX), static_cast<unsigned char>(g.leftY)),
                    unproject(static_cast<unsigned char>(g.rightX), static_cast<unsigned char>(g.rightY)));
      }
    } else if (id == TagTileMap) {
      // Every cell accessor addresses 256 x 256 bytes.
      if (w != MapSize || h != MapSize) return false;
      delete land;
      delete texture;
      Game::PixelFormat format(8);
      texture = new Game::Surface(&format, w, h);
      land = new Land(texture, nullptr, 3, 4, 0x10000);
      file.readData(reinterpret_cast<unsigned char*>(texture->pixels), static_cast<unsigned int>(texture->bytes));
    } else if (id == TagAiPath) {
      const unsigned int size = file.getDataSize();
      if (size % AiPathNodeSize != 0 || size / AiPathNodeSize > static_cast<unsigned int>(MaxAiPathNodes)) {
        return false;
      }
      const uint32_t n = size / AiPathNodeSize;
      std::vector<unsigned char> nodes;
      if (n > 0 && !file.readWhole(nodes, size)) return false;
      // Nodes stand for the centres of their cells.
      const Vector halfTile(4096, 0, 4096);
      auto point = [&](uint32_t k) {
        const unsigned char* p = nodes.data() + k * AiPathNodeSize;
        return unproject(static_cast<unsigned char>(readLE16(p)), static_cast<unsigned char>(readLE16(p + 2))) +
               halfTile;
      };
      std::vector<Vector> points(n);
      for (uint32_t k = 0; k < n; k++) points[k] = point(k);
      setAiPath(points);
    } else {
      return true;
    }
  }
}

void Track::readTimes(const char* path) {
  // The track object is reused from race to race: a track without a record
  // file, or with a damaged one, must not keep the last track's records.
  bestLapTime = bestTotalTime = -1;
  std::memset(bestLapName, 0, sizeof bestLapName);
  std::memset(bestTotalName, 0, sizeof bestTotalName);
  Game::Framework* framework = env ? env->getFramework() : nullptr;
  const char* resolved = framework ? framework->findResource(path, true) : path;
  if (!resolved) return;
  // A save cut short by a killed game left its temporary beside the file.
  WriteTagFile::removeStaleTemporaries(resolved);
  TagFile file(resolved, TagFile::MaxRecordFileBytes);
  // A file there but not whole is kept aside, its records dropped: the next
  // record set would otherwise overwrite it.
  const std::string kept = resolved;
  auto damaged = [this, &kept] {
    bestLapTime = bestTotalTime = -1;
    std::memset(bestLapName, 0, sizeof bestLapName);
    std::memset(bestTotalName, 0, sizeof bestTotalName);
    DamagedFile::setAside(kept.c_str(), "Records");
  };
  if (!file.file) {
    damaged();
    return;
  }
  for (;;) {
    const int id = file.readTag();
    if (id < 0 && !file.endedInsideATag()) return;
    unsigned char entry[TimeEntrySize];
    if ((id != TagBestLap && id != TagBestTotal) || !file.readWhole(entry, sizeof entry)) {
      damaged();
      return;
    }
    const int32_t time = static_cast<int32_t>(ByteOrder::readLE32(entry + NameSize));
    if (!plausibleRecordTime(time)) continue;
    // The name field may use all 16 bytes: copy it out bounded.
    char name[NameSize + 1];
    std::memcpy(name, entry, NameSize);
    name[NameSize] = 0;
    if (id == TagBestLap) {
      setBestLapTime(time, name);
    } else {
      setBestTotalTime(time, name);
    }
  }
}

bool Track::saveTimes(const char* name) {
  if (!name) return false;
  const std::string kept = TrackPlace::recordsFile(name, fileCheck);
  const char* path = kept.c_str();
  auto write = [this](WriteTagFile& file) {
    unsigned char entry[TimeEntrySize];
    std::memcpy(entry, bestLapName, NameSize);
    ByteOrder::writeLE32(entry + NameSize, static_cast<uint32_t>(bestLapTime));
    bool ok = file.writeTag(TagBestLap, entry, sizeof entry, 0);
    std::memcpy(entry, bestTotalName, NameSize);
    ByteOrder::writeLE32(entry + NameSize, static_cast<uint32_t>(bestTotalTime));
    return file.writeTag(TagBestTotal, entry, sizeof entry, 0) && ok;
  };
  // In the game the environment saves it, and says so when that fails.
  if (env) {
    TrackPlace::makePlayerFolder(env->getFramework(), TrackPlace::RecordsFolder);
    return env->saveFile(path, "Records", write);
  }
  WriteTagFile file(path);
  return write(file) && file.commit();
}

bool Track::writeTrackFile(const char* path, const MapHeader& header, const unsigned char* tiles,
                           const AiPathNode* nodes, int nodeCount) {
  if (!path || !tiles || nodeCount < 0 || (nodeCount > 0 && !nodes)) return false;
  WriteTagFile file(path);
  unsigned char bytes[MapHeaderSize];
  header.encode(bytes);
  file.writeTag(TagMapHeader, bytes, sizeof bytes, 0);
  file.writeTag(TagTileMap, tiles, MapSize * MapSize, 0);
  std::vector<unsigned char> path_bytes(static_cast<size_t>(nodeCount) * AiPathNodeSize);
  for (int k = 0; k < nodeCount; k++) {
    writeLE16(&path_bytes[k * AiPathNodeSize], nodes[k].x);
    writeLE16(&path_bytes[k * AiPathNodeSize + 2], nodes[k].y);
  }
  file.writeTag(TagAiPath, path_bytes.data(), static_cast<unsigned int>(path_bytes.size()), 0);
  return file.commit();
}

Game::Surface* Track::loadImageWithFallback(const char* own, const char* shared) {
  if (!env) return nullptr;
  Game::Surface* image = env->loadImage(own);
  return image ? image : env->loadImage(shared);
}

void Track::loadImages(const char* name) {
  const std::string folder = TrackPlace::folder(env ? env->getFramework() : nullptr, name);
  char own[ContentName::BufferSize + 64], shared[64];
  unsigned char* tiles = reinterpret_cast<unsigned char*>(texture->pixels);
  for (int cell = 0; cell < MapSize * MapSize; cell++) {
    const unsigned char tile = tiles[cell];
    if (tile == 0 || textureTileList[tile]) continue;
    std::snprintf(own, sizeof own, "%s/tile%d.png", folder.c_str(), tile);
    std::snprintf(shared, sizeof shared, "tracks/tile%d.png", tile);
    textureTileList[tile] = loadImageWithFallback(own, shared);
    // Without an image the cell cannot be drawn: it becomes off-track.
    if (!textureTileList[tile]) tiles[cell] = 0;
  }
  std::snprintf(own, sizeof own, "%s/ground.png", folder.c_str());
  groundTexture = loadImageWithFallback(own, "tracks/ground.png");
  std::snprintf(own, sizeof own, "%s/sky.png", folder.c_str());
  skyTexture = loadImageWithFallback(own, "tracks/sky.png");
  ground = new Land(groundTexture, skyTexture, 1, 2, 0x60000);
}

void Track::initializeMap(int scale) {
  if (!texture || !env || !env->getScreen()) return;
  if (scale < 1) scale = 1;
  Game::PixelFormat* format = &env->getScreen()->format;
  const unsigned int width = static_cast<unsigned int>(texture->width);
  const unsigned int height = static_cast<unsigned int>(texture->height);
  const unsigned int step = static_cast<unsigned int>(scale);
  map = new Game::Surface(format, static_cast<int>(width / step), static_cast<int>(height / step));
  const Game::Surface::Pixel road = format->makePixel(255, 255, 255);
  const Game::Surface::Pixel edge = format->makePixel(16, 16, 16);
  // The map shows cell coordinates, so each read undoes the half-map shift.
  auto t = [&](unsigned int a, unsigned int b) {
    return lookup(static_cast<unsigned char>(a + 128), static_cast<unsigned char>(b + 128));
  };
  // A reduction as large as the map leaves nothing to draw.
  if (step >= width || step >= height) return;
  for (unsigned int y = 0; y < height - step; y += step) {
    for (unsigned int x = 0; x < width - step; x += step) {
      Game::Surface::Pixel pixel;
      if (t(x, y)) {
        pixel = road;
      } else if (t(x, y + step) || t(x, y - step) || t(x + step, y) || t(x - step, y)) {
        pixel = edge;
      } else {
        continue;
      }
      map->setPixel(static_cast<int>(x / step), static_cast<int>(y / step), pixel);
    }
  }
}
