// Where a track's (and a car's) files are, as the data-relative names the game opens them
// by. A shipped track is a folder of the data directory's "tracks"; an add-on
// is a NAME.track source in the player's own "tracks" folder, which the game
// builds into "cache/tracks/NAME" in the player's directory. Neither folder
// holds anything the player made: the records and ghosts of a track are kept
// in "records", named by the track and the check of its compiled track file,
// so a track that changes starts with no records while the old ones stay on
// disk, and a track folder shared with a friend carries none of them.
#pragma once

#include <cstdint>
#include <string>

#include "engine/Engine.h"

namespace TrackPlace {

// The folder an add-on track is built into, beside the player's other files.
constexpr const char* CacheFolder = "cache/tracks";
constexpr const char* RecordsFolder = "records";

// The folder an add-on car is built into.
constexpr const char* CarCacheFolder = "cache/cars";

// Whether `name` is a folder of the data directory's "tracks".
bool isShipped(Game::Framework* framework, const std::string& name);
// "tracks/NAME" for a shipped track (and without a framework), else the
// add-on's folder in the cache.
std::string folder(Game::Framework* framework, const std::string& name);
// A file of the track's folder.
std::string file(Game::Framework* framework, const std::string& name, const char* leaf);

// The same for cars: a shipped car's file is "cars/NAME/LEAF", an add-on's
// is in its cache folder.
bool isShippedCar(Game::Framework* framework, const std::string& name);
std::string carFile(Game::Framework* framework, const std::string& name, const char* leaf);

// The CRC-32 of the track's compiled file; 0 when it cannot be read.
uint32_t check(Game::Framework* framework, const std::string& name);

// The records of the track's version `check`: "records/NAME-CHECK.tag".
std::string recordsFile(const std::string& name, uint32_t check);
// The best lap of a car on that version: "records/NAME-CHECK-ghost-CAR.tag".
std::string ghostFile(const std::string& name, uint32_t check, const std::string& car);
// Where they were kept before, inside the track's folder; read once for a
// shipped track that has none in the records folder yet.
std::string oldRecordsFile(const std::string& name);
std::string oldGhostFile(const std::string& name, const std::string& car);
// Whether the records folder holds records of any version of the track.
bool hasRecordsOfAnyVersion(Game::Framework* framework, const std::string& name);

// The path of a folder of the player's ("tracks", "records"), beside the
// settings file; empty without a framework.
std::string playerFolder(Game::Framework* framework, const char* folder);
// Makes it (and the folders on the way) if missing; false when it is not
// there after.
bool makePlayerFolder(Game::Framework* framework, const char* folder);

}  // namespace TrackPlace
