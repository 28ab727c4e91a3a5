// The two file forms of a song.
//
// Classic module (read only; multi-byte fields big-endian):
//   0     20 bytes  title, not read
//   20    31 × 30   instrument headers: 22 name, 2 length in words, 1 fine
//                   tune (not used), 1 volume, 2 loop start and 2 loop length
//                   in words
//   950   1         song length; 951 not read
//   952   128       order table
//   1080  4         "M.K." (4 channels), "6CHN" (6) or "8CHN" (8)
//   1084            patterns: 64 rows of one 4-byte cell per channel each,
//                   then the waveforms of the present instruments in slot order
//
// Packed module: a tag file (little-endian fields, no padding) with, in order,
//   tag 0  header: songLength, songSpeed, channelCount, sampleCount
//          (instruments present from slot 0 up to the first empty one),
//          patternCount; signed bytes
//   tag 1  the order table, songLength bytes
//   tag 2  every cell in storage order, 7 bytes each: sampleNumber (u8),
//          amigaPeriod (u16), note (s16), effectNumber (u8), effectParameter (u8)
//   tag 3  one instrument: fineTune (s8), volume (s8), length, loopStart and
//          loopLength (u16 each, in bytes), followed directly by
//   tag 4  its waveform, length bytes
// Tags 3 and 4 repeat for slots 0, 1, 2 … up to the last present instrument.
// An empty slot below it is written as an instrument of length 0, so that a
// song with gaps comes back with the numbers its notes use.
#pragma once

#include <cstddef>
#include <vector>

#include "ModSong.h"

class ModFile {
public:
  // Every count, size, order entry and note index is checked before it is
  // used, so a damaged or hostile file is refused rather than played from
  // memory it did not fill. A refused file leaves the song empty.
  static bool readModule(ModSong& song, const unsigned char* data, size_t size);
  static bool readPacked(ModSong& song, const char* fileName);
  // False when the song is empty or the file was not written whole.
  static bool writePacked(const ModSong& song, const char* fileName);

  // The bytes of a file; false when it cannot be opened or read, or is not a
  // regular file of at most MaxModuleBytes (see DataFile).
  static bool readFile(const char* fileName, std::vector<unsigned char>& bytes);

  // The largest module read, classic or packed: far above what 127
  // patterns of 8 channels and 31 full instruments take.
  static const size_t MaxModuleBytes = 8u << 20;
};
