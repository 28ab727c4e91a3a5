// Challenge: one player's best lap sent to another as one file,
// "challenge-TRACK-CAR.tag": the ghost lap exactly as its ghost file holds
// it, the track it was driven on (its name and the check of its compiled
// file) and, for a track that is not shipped, the track's source, so that
// the friend needs nothing else. A tag file of its own:
//   tag 0 header, 6 little-endian 32-bit words: the format version, the lap
//         time (ms), the lap's steps, the track's check (trackCheck), the
//         bytes of the track's source (0: none) and a word kept 0
//   tag 1 the track's name, tag 2 the car's name (their bytes, no terminator)
//   tag 3 the ghost file's bytes (GhostLap), whose own check must hold and
//         whose names, time and steps must be the header's
//   tag 4 the track's source text (only when the header gives its size)
//   tag 5 the CRC-32 of every byte before it (the last tag)
// The file comes from someone else: its size is limited before it is read,
// every tag once, and a file damaged anywhere is refused whole.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "GhostLap.h"

class WriteTagFile;

class Challenge {
public:
  static constexpr uint32_t Version = 1;
  enum Tags { TagHeader = 0, TagTrack = 1, TagCar = 2, TagGhost = 3, TagSource = 4, TagCheck = 5 };
  static constexpr int HeaderWords = 6;
  // A track's source is under a kilobyte; this leaves room for a large one.
  static constexpr uint32_t MaxSourceBytes = 64u << 10;
  static constexpr uint64_t MaxFileBytes = GhostLap::MaxFileBytes + MaxSourceBytes + 1024;
  static constexpr const char* FilePrefix = "challenge-";
  static constexpr const char* FileSuffix = ".tag";

  std::string track, car;
  uint32_t trackCheck = 0;
  std::vector<unsigned char> ghostFile;  // the ghost file's bytes
  std::vector<unsigned char> source;     // the track's source; empty for a shipped track
  GhostLap lap;                          // the ghost, read from ghostFile
  uint32_t ghostCheck = 0;               // the check the ghost was made with (GhostLap::dataCheck)

  bool valid() const { return lap.valid(); }

  // "challenge-TRACK-CAR.tag".
  static std::string fileName(const std::string& track, const std::string& car);
  // The check of a track: the CRC-32 of its compiled file's bytes (0 when it
  // cannot be read).
  static uint32_t trackCheckOf(const char* trackFile);

  // Made from the bytes of a ghost file of `track` with `car`, made with
  // `check`; false with `why` when the ghost is not one.
  bool make(const std::vector<unsigned char>& ghostBytes, const std::string& track, const std::string& car,
            uint32_t check, uint32_t trackCheck, const std::vector<unsigned char>& source, const char*& why);

  // The file's tags; false when a tag could not be written.
  bool write(WriteTagFile& file) const;

  // Reads the file at `path`: false with `why` (a missing file, one too big,
  // one damaged or not a challenge). The challenge is left empty then.
  bool read(const char* path, std::string& why);
  bool readBytes(const std::vector<unsigned char>& bytes, const char*& why);

  // Whether the installed track and car are the ones the lap was driven
  // with: `trackCheck` of the installed track file and `ghostCheck` of the
  // installed car on it; false with `why` otherwise.
  bool matches(uint32_t installedTrackCheck, uint32_t installedGhostCheck, const char*& why) const;

private:
  void clear() { *this = Challenge(); }
};
