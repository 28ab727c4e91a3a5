// The WAV reader: the file in its own format (as the game asks) and in both
// sample widths, every sample of the result read back.
#include <cstdint>

#include "framework/common/WaveReader.h"

namespace {

int64_t touch(Game::SampleChunk* chunk) {
  if (!chunk) return 0;
  int64_t sum = 0;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(chunk->data);
  for (int64_t i = 0; i < int64_t(chunk->bytes); i++) sum += p[i];
  delete chunk;
  return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Game::SampleFormat eight(8, 1), sixteen(16, 1);
  volatile int64_t sum = touch(WaveReader::decode(data, size, nullptr));
  sum = sum + touch(WaveReader::decode(data, size, &eight));
  sum = sum + touch(WaveReader::decode(data, size, &sixteen));
  return 0;
}
