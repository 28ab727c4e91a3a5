// Sample buffers shared by the game and its host: signed 8- or 16-bit
// samples, interleaved by channel, in host byte order.
#pragma once

#include <cstdint>

namespace Game {

typedef int8_t Sample8;

struct SampleFormat {
  typedef int16_t Sample16;
  typedef Sample16 Sample;

  int bits;
  int bytesPerSample;
  int channels;

  SampleFormat(int bits, int channels);

  // Brings a full-scale 16-bit value to this format's width.
  Sample makeSample(Sample16 s) const { return Sample(s >> (16 - bits)); }
};

class SampleChunk {
public:
  typedef SampleFormat::Sample Sample;

  Sample8* data;
  int length;  // frames
  int rate;    // Hz
  int bytes;
  bool autoDelete;
  SampleFormat format;

  // Wraps samples someone else owns; data may be null.
  SampleChunk(SampleFormat* format, Sample8* data, int length, int rate);
  // Allocates an owned, uncleared buffer.
  SampleChunk(SampleFormat* format, int length, int rate);
  virtual ~SampleChunk();

  SampleChunk(const SampleChunk&) = delete;
  SampleChunk& operator=(const SampleChunk&) = delete;

  void setSample(int n, int channel, Sample sample);
};

}  // namespace Game
