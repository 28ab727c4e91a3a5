// Writes mono 8- or 16-bit PCM WAV files. The RIFF sizes are filled in by
// close(), so the file can be written in pieces of any size.
#pragma once

#include <cstdint>
#include <cstdio>

class WavWriter {
public:
  WavWriter() = default;
  ~WavWriter();

  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  // bits is 8 or 16. False when the file cannot be created.
  bool open(const char* fileName, int rate, int bits);
  // Appends frames of signed samples in the machine's 8- or 16-bit format.
  bool write(const void* samples, int frames);
  // Writes the sizes and closes; false when anything failed on the way.
  bool close();

  int64_t getFrames() const { return frames; }

private:
  bool writeHeader();

  std::FILE* file = nullptr;
  int rate = 0;
  int bits = 16;
  int64_t frames = 0;
  bool failed = false;
};
