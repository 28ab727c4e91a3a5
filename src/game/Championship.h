// Championship: the tracks raced one after another with one car and one field
// of computer drivers, the points each driver has, and the files that keep
// them between sessions. Plain data and its files; the engine's side (the
// screens, the races) is in ChampionshipPlay.cpp.
//
// Drivers are the race's car slots: slot 0 is the player, slot i the i-th
// computer car. Every race of a championship spawns its field from the same
// seed, difficulty and number of computer cars, so slot i is the same car with
// the same driver in every race.
//
// "championship.tag" (the progress, rewritten after every race): one tag,
// id 0, of little-endian 32-bit words and length-prefixed names:
//   version (1), seed, difficulty, computer cars, races run, track count
//   the player's car: one length byte, then its name
//   each track: one length byte, then its name
//   each driver (computer cars + 1): points, place in the last race (0: none)
//   (version 2 on) self-driven: 1 when the computer drove the player's car in
//   some race so far, else 0; a version 1 file reads as 0
// Anything out of range, cut short or left over refuses the whole file.
//
// "championship-best.tag": one tag, id 0, per difficulty the best final place
// (0: none yet) and the points it came with.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ContentName.h"

class Championship {
public:
  static constexpr int Version = 2;
  static constexpr int MaxTracks = 64;
  static constexpr int MaxDrivers = 16;
  static constexpr int DifficultyCount = 3;  // Car::DifficultyCount, checked where both are seen
  // The list of tracks beside their directories; without it every track is
  // raced, in name order.
  static constexpr const char* TrackListName = "championship.txt";
  static constexpr const char* ProgressFile = "championship.tag";
  static constexpr const char* BestFile = "championship-best.tag";

  struct Driver {
    int points = 0;
    int lastPlace = 0;  // 0: has not raced yet
  };

  uint32_t seed = 0;
  int difficulty = 0;
  int aiCount = 0;
  int racesRun = 0;
  std::string car;
  std::vector<std::string> tracks;
  std::vector<Driver> drivers;
  // The computer drove the player's car (R) in some race of it: the
  // championship counts on, but its result is no best result.
  bool selfDriven = false;

  // Points for a finishing place (1 is first): 10 8 6 5 4 3 2 1, then none.
  static int pointsForPlace(int place);

  // A fresh championship: every driver on no points.
  void begin(uint32_t newSeed, int newDifficulty, int newAiCount, const std::string& newCar,
             const std::vector<std::string>& newTracks);
  bool finished() const { return !tracks.empty() && racesRun >= int(tracks.size()); }
  // The track of the next race; empty once finished.
  std::string nextTrack() const;
  // Adds a race's finishing places (places[i] for driver i, 1 is first) and
  // counts the race as run. False, changing nothing, when the places do not
  // fit the field or the championship is over.
  bool addRace(const std::vector<int>& places);

  // The drivers from first to last: more points first; on equal points the
  // better place in the last race; then the lower slot (the player first).
  std::vector<int> standings() const;
  // Where driver sits in the standings, 1 for first.
  int standingOf(int driver) const;

  // The progress file's one tag, and back. decode refuses anything it would
  // not itself have written (and says why in `why`).
  std::vector<unsigned char> encode() const;
  bool decode(const std::vector<unsigned char>& bytes, std::string* why);
  // Reads a progress file; false (with one line on standard error unless the
  // file is missing) for anything but a whole, sound one.
  bool load(const char* path);

  // The tracks of a championship over the data directory's tracks folder:
  // the names in its list file, one a line (blank lines and lines starting
  // with '#' skipped; a name with no track directory is skipped with a line
  // on standard error), or without a list file every track directory in
  // name order. A list file naming no track falls back to every track too.
  static std::vector<std::string> trackList(const char* tracksPath);
  // The same from the list file's text and the track directories there are.
  static std::vector<std::string> parseTrackList(const std::string& text, const std::vector<std::string>& available);

  // The best final result for each difficulty.
  struct Best {
    int place = 0;  // 0: none yet
    int points = 0;
  };
  struct BestResults {
    Best byDifficulty[DifficultyCount];
    // Whether (place, points) beats the kept result for difficulty; if so it
    // is kept.
    bool offer(int difficulty, int place, int points);
    std::vector<unsigned char> encode() const;
    bool decode(const std::vector<unsigned char>& bytes);
    bool load(const char* path);
  };
};
