// A small data directory for whole-game tests, made in code: the test fonts,
// the map dots, a logo, a few cars (hull meshes, textures and acceleration
// profiles) and stadium tracks from the race tools' builder. Removed with
// everything in it when the object goes.
#pragma once

#include <string>
#include <vector>

class TrackBuilder;

class GameTestData {
public:
  struct Options {
    std::vector<std::string> cars{"arrow", "blade"};
    std::vector<std::string> tracks{"oval"};
    bool fonts = true;
    bool dots = true;
    bool logo = true;
    bool music = true;   // placeholder module files, so music requests can be seen
    // Where to write; empty: a fresh temporary directory, removed at the end.
    // A named directory is kept.
    std::string directory;
  };

  std::string path;
  bool keep = false;

  GameTestData();
  explicit GameTestData(const Options& options);
  ~GameTestData();
  GameTestData(const GameTestData&) = delete;
  GameTestData& operator=(const GameTestData&) = delete;

  std::string file(const std::string& name) const { return path + "/" + name; }
  bool exists(const std::string& name) const;
  std::vector<unsigned char> read(const std::string& name) const;
  void write(const std::string& name, const std::vector<unsigned char>& bytes) const;

  // One entry of a track's record file: tag id (0 best lap, 1 best race),
  // the time in ms and the holder's name.
  struct Record {
    int id;
    int time;
    std::string name;
  };
  // The entries of the track's record file in file order; none when missing.
  std::vector<Record> records(const std::string& track) const;
  // The data-relative names of the track's record file and of a car's ghost
  // on it, kept under the version of tracks/TRACK/track.trk as it is now.
  std::string recordsName(const std::string& track) const;
  std::string ghostName(const std::string& track, const std::string& car) const;
  // The same for the default track and car, for tables of files (a test of
  // the records checks that they are what the two above give).
  static constexpr const char* OvalRecords = "records/oval-0daadce8.tag";
  static constexpr const char* OvalArrowGhost = "records/oval-0daadce8-ghost-arrow.tag";

  // RGBA rows as a PNG file.
  static bool writePng(const std::string& file, int width, int height, const std::vector<unsigned char>& rgba);
  void addCar(const std::string& name) const;
  void addTrack(const std::string& name) const;
  // A track of the builder's making (its tiles edited, say), in place of one
  // of the same name.
  void addTrack(const std::string& name, const TrackBuilder& builder) const;
};
