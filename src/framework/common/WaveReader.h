// Reads RIFF WAVE files of integer PCM into sample chunks.
//
// The reader walks the file's chunks to find "fmt " and "data", so files as
// real tools write them (longer format chunks, LIST or fact chunks before the
// data) load right. 8-bit samples are unsigned around 128, wider ones signed
// little-endian; a sample of 9 to 16 bits is stored in two bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/Audio.h"

class WaveReader {
public:
  // The largest sound file read: the game's sounds are short effects and
  // engine loops; a minute of 16-bit mono at 44100 Hz is about 5 MB.
  static constexpr uint64_t MaxFileBytes = 8u << 20;

  // The sound in the file at path, in the sample width of sf (the file's
  // channel count is kept), or in the file's own width when sf is null.
  // Null when the file cannot be read, is not a regular file of at most
  // MaxFileBytes (see DataFile), is not a WAVE file of integer PCM, has
  // no channels or fewer than 8 bits per sample, or sf asks for a width other
  // than 8 or 16 bits. A data chunk that runs past the end of the file is cut
  // to the whole frames present; samples of a width other than 8 or 16 bits
  // are not decoded and stay silent.
  static Game::SampleChunk* load(const char* path, const Game::SampleFormat* sf);

  // The same for a file already in memory.
  static Game::SampleChunk* decode(const uint8_t* bytes, size_t size, const Game::SampleFormat* sf);
};
