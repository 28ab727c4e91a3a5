/*
 * Provides sample buffers that either wrap memory owned elsewhere or own an allocation, with
 * autoDelete recording which, and that store one sample at a time.
 */
#include "engine/Audio.h"

#include <cstddef>

namespace Game {

SampleFormat::SampleFormat(int b, int c) : bits(b), bytesPerSample(b >> 3), channels(c) {}

SampleChunk::SampleChunk(SampleFormat* f, Sample8* d, int len, int r)
    : data(d), length(len), rate(r), bytes(len * (f->bits >> 3) * f->channels), autoDelete(false), format(*f) {}

SampleChunk::SampleChunk(SampleFormat* f, int len, int r)
    : data(nullptr), length(len), rate(r), bytes(len * (f->bits >> 3) * f->channels), autoDelete(true), format(*f) {
  // Allocated in whole 16-bit words so that a 16-bit chunk's data is aligned
  // for the sample type.
  data = reinterpret_cast<Sample8*>(new Sample[(size_t(bytes > 0 ? bytes : 0) + 1) / 2]);
}

SampleChunk::~SampleChunk() {
  // The cast restores the type the allocating constructor used with new[]; delete[] through a
  // Sample8 pointer would be undefined.
  if (autoDelete && data) delete[] reinterpret_cast<Sample*>(data);
  data = nullptr;
}

void SampleChunk::setSample(int n, int channel, Sample sample) {
  // Frame 3, channel 1 of a stereo chunk is index 3 * 2 + 1 = 7; nothing checks the range.
  size_t i = size_t(n) * size_t(format.channels) + size_t(channel);
  if (format.bits == 8)
    data[i] = Sample8(sample);
  else if (format.bits == 16)
    reinterpret_cast<Sample*>(data)[i] = sample;
}

}  // namespace Game
