// AddOns: the tracks and cars the menus offer, the installed ones and the
// player's own. An add-on is one source file in the player's directory (the
// directory the settings and records are kept in): "tracks/NAME.track", a
// track the game builds itself, and "cars/NAME.car", likewise. Each is built
// when it is listed, into "cache/tracks/NAME" or "cache/cars/NAME" beside
// it, and built again only when the source's bytes (or the game that builds
// them) change; a build that fails leaves nothing behind to race. Computer
// drivers drive the shipped cars only, so that a race's field stays the
// same whatever the player has added.
//
// An add-on is refused, with one line saying why, when it would take a
// shipped name, when its name is not 1 to ContentName::MaxLength printable
// ASCII characters (a name is shown in the menus and built into paths), when
// the file is larger than a source can be (the size is looked at before a
// byte is read), or when its build fails. A folder in the player's "tracks"
// is no add-on: today's add-on is its source.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "TrackOrder.h"
#include "engine/Engine.h"

class AddOns {
public:
  enum Kind { Shipped, AddOn, Refused };
  struct Entry {
    std::string name;
    Kind kind;
    std::string reason;  // why it was refused; empty otherwise
  };

  // A track source is a few hundred bytes; a car's about as much.
  static constexpr uint64_t MaxSourceBytes = 64u << 10;
  // The engine sound an add-on car borrows; a shipped one is a few hundred
  // kilobytes.
  static constexpr uint64_t MaxEngineBytes = 16u << 20;
  static constexpr const char* TrackSuffix = ".track";
  static constexpr const char* CarSuffix = ".car";
  // The word the track menu shows for an add-on, where a shipped track shows
  // its difficulty.
  static constexpr const char* AddOnWord = "add-on";

  // The installed tracks in the menu's order, then the player's in name
  // order, each add-on built (or its build found in the cache) on the way.
  static std::vector<Entry> tracks(Game::Framework* framework);
  static std::vector<Entry> cars(Game::Framework* framework);
  // The track menu: the installed tracks with their difficulties, then every
  // add-on that is not refused. With `report`, each refusal is a line on
  // standard error.
  static std::vector<TrackOrder::Entry> trackMenu(Game::Framework* framework, bool report);

  // "NAME  shipped", "NAME  add-on", "NAME  refused: why", a line each.
  static void print(FILE* out, const std::vector<Entry>& entries);
  // What is wrong with a name, or null when it can be one.
  static const char* nameProblem(const std::string& name);

  // The same for a car: its mesh, texture, profile and line about it from
  // the source, the engine's sound the first shipped car's.
  static bool buildCar(Game::Framework* framework, const std::string& name, const std::string& sourcePath,
                       std::string& error);
  // The car menu: the installed cars, then every add-on that is not
  // refused, each refusal a line on standard error with `report`.
  static std::vector<std::string> carMenu(Game::Framework* framework, bool report);

  // Before a race on track `name`: true for a shipped track, and for an
  // add-on that builds (from its source as it is now); else false with the
  // reason it is refused.
  static bool prepareTrack(Game::Framework* framework, const std::string& name, std::string& error);

  // Builds the add-on track `name` from the source at `sourcePath` unless its
  // cache holds the build of these very bytes. False with `error` set (one
  // line) when the source cannot be read or does not build.
  static bool buildTrack(Game::Framework* framework, const std::string& name, const std::string& sourcePath,
                         std::string& error);

  // A challenge's track carried as its source: kept as
  // "cache/challenges/NAME.track" among the player's files (never in the
  // player's own "tracks", which stay the player's) and built as an add-on
  // is, into the same cache. False with `error` (one line) when it cannot be
  // kept or does not build.
  static constexpr const char* CarriedFolder = "cache/challenges";
  static bool buildCarried(Game::Framework* framework, const std::string& name,
                           const std::vector<unsigned char>& source, std::string& error);
  // The source the track `name` is built from: the player's add-on, else a
  // carried one; false when it is neither (a shipped track, or none).
  static bool sourceOf(Game::Framework* framework, const std::string& name, std::vector<unsigned char>& source);
  // The path of the player's own add-on source of `name` ("" without one).
  static std::string ownSource(Game::Framework* framework, const std::string& name);
};
