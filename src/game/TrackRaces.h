// TrackRaces: the races a track must pass before the computer drivers race it
// (the track tool's check, and the editor's before it offers Race It). A few
// short races, eight cars of the car menu, three laps, the plain driver and
// the Hard drivers on two seeds each, must end with every car home and
// nothing the race watch forbids. What fails is one sentence each, named by
// the race, the car, the cell and the source line nearest it.
//
// The races run a bounded number of steps at a time (advance), so that a
// caller with a frame to draw spreads them over its frames; each race has an
// environment and a clock of its own, its files looked up through the
// caller's framework (the track installed as "tracks/NAME"). The track
// tool runs them to the end at once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "TrackCompiler.h"
#include "TrackSource.h"
#include "engine/Engine.h"

class TrackRaces {
public:
  // Laps of each race, and the races.
  static constexpr int Laps = 3;
  static constexpr int RaceCount = 4;
  static constexpr int Cars = 8;

  // The races of the installed track `name`, compiled from `source` as
  // `track` (kept: the sentences name its lines), with the cars named in
  // `cars` (empty: the default car), files through `resources`.
  TrackRaces(Game::Framework* resources, const TrackSource& source, const TrackCompiler& track, std::string name,
             std::vector<std::string> cars);
  ~TrackRaces();
  TrackRaces(const TrackRaces&) = delete;
  TrackRaces& operator=(const TrackRaces&) = delete;

  // Runs up to `steps` race steps (a race set up counts as one); true once
  // every race is done.
  bool advance(int64_t steps);
  // advance until done.
  void runAll();
  bool done() const { return race >= RaceCount; }
  // The problems found so far, one sentence each with the file and line.
  const std::vector<std::string>& getErrors() const { return errors; }
  // The race now running, 0 to RaceCount.
  int getRace() const { return race; }

private:
  struct Running;
  Game::Framework* resources;
  TrackSource source;
  TrackCompiler track;
  std::string name;
  std::vector<std::string> cars;
  std::vector<std::string> errors;
  int race = 0;
  std::unique_ptr<Running> running;

  bool begin();
  void finish();
  int lineNear(int cx, int cy) const;
};
