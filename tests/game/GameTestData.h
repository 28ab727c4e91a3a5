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
  // The entries of tracks/TRACK/times.tag in file order; none when missing.
  std::vector<Record> records(const std::string& track) const;

  // RGBA rows as a PNG file.
  static bool writePng(const std::string& file, int width, int height, const std::vector<unsigned char>& rgba);
  void addCar(const std::string& name) const;
  void addTrack(const std::string& name) const;
  // A track of the builder's making (its tiles edited, say), in place of one
  // of the same name.
  void addTrack(const std::string& name, const TrackBuilder& builder) const;
};
