/*
 * Turns a RIFF WAVE file into a newly allocated sample chunk. load reads the file and passes it to
 * decode, which first finds the format and data chunks, then checks the format, and only then
 * allocates and converts frame by frame. Each sample is widened to 16 bits and then brought to the
 * chunk's own width, so one loop serves every pairing of 8 and 16 bits.
 */
#include "framework/common/WaveReader.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "ByteOrder.h"
#include "DataFile.h"

using Game::SampleChunk;
using Game::SampleFormat;

namespace {

using ByteOrder::readLE16;
using ByteOrder::readLE32;

const uint16_t FormatPCM = 1;
const uint16_t FormatExtensible = 0xFFFE;

// Tail of the KSDATAFORMAT_SUBTYPE_PCM GUID that follows its 32-bit format
// code in an extensible format chunk.
const uint8_t PcmGuidTail[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// Needs at least 16 bytes at fmt, which decode checks first. The extensible form needs 40: the 16
// common ones, a two-byte extension size and the 22-byte extension.
bool isIntegerPCM(const uint8_t* fmt, size_t fmtSize) {
  uint16_t tag = readLE16(fmt);
  if (tag == FormatPCM) return true;
  if (tag != FormatExtensible || fmtSize < 40 || readLE16(fmt + 16) < 22) return false;
  return readLE32(fmt + 24) == FormatPCM && memcmp(fmt + 28, PcmGuidTail, sizeof PcmGuidTail) == 0;
}

}  // namespace

SampleChunk* WaveReader::decode(const uint8_t* bytes, size_t size, const SampleFormat* sf) {
  if (size < 12 || memcmp(bytes, "RIFF", 4) != 0 || memcmp(bytes + 8, "WAVE", 4) != 0) return nullptr;

  const uint8_t* fmt = nullptr;
  size_t fmtSize = 0;
  const uint8_t* data = nullptr;
  size_t dataSize = 0;
  // Chunk sizes are trusted only as far as the file reaches: a chunk that
  // claims more than is left ends the walk with what is there.
  size_t pos = 12;
  // The loop condition leaves room for the chunk header, so size - body below cannot go under
  // zero.
  while (pos + 8 <= size && !(fmt && data)) {
    const uint8_t* id = bytes + pos;
    size_t claimed = readLE32(id + 4);
    size_t body = pos + 8;
    size_t present = claimed < size - body ? claimed : size - body;
    if (!fmt && memcmp(id, "fmt ", 4) == 0) {
      fmt = bytes + body;
      fmtSize = present;
    } else if (!data && memcmp(id, "data", 4) == 0) {
      data = bytes + body;
      dataSize = present;
    }
    if (present < claimed) break;
    pos = body + claimed + (claimed & 1);  // chunks are padded to even sizes
  }
  if (!fmt || !data || fmtSize < 16 || !isIntegerPCM(fmt, fmtSize)) return nullptr;

  const int channels = readLE16(fmt + 2);
  const uint32_t rate = readLE32(fmt + 4);
  const int bits = readLE16(fmt + 14);
  if (channels == 0 || bits < 8 || rate > INT_MAX) return nullptr;
  // Rounds up to whole bytes: 12 bits gives (12 + 7) / 8 = 2.
  const int containerBytes = (bits + 7) / 8;
  const size_t frameBytes = size_t(channels) * size_t(containerBytes);
  const size_t frames = dataSize / frameBytes;

  const int chunkBits = sf ? sf->bits : containerBytes * 8;
  if (sf && chunkBits != 8 && chunkBits != 16) return nullptr;
  // Keeps the byte count within int for both the source and the new chunk. At least two bytes a
  // sample are reckoned, because an 8-bit file may be widened to 16.
  if (frames > size_t(INT_MAX) / size_t(channels) / size_t(containerBytes > 2 ? containerBytes : 2)) return nullptr;

  SampleFormat format(chunkBits, channels);
  SampleChunk* chunk = new SampleChunk(&format, int(frames), int(rate));
  if (chunk->bytes > 0) memset(chunk->data, 0, size_t(chunk->bytes));
  if (containerBytes > 2) return chunk;  // not decoded: silence

  const uint8_t* p = data;
  for (size_t n = 0; n < frames; n++) {
    for (int c = 0; c < channels; c++) {
      SampleFormat::Sample16 full;
      if (containerBytes == 1) {
        // Moves the unsigned middle to zero and fills the 16-bit range: 0 gives -32768, 128 gives
        // 0 and 255 gives 32512.
        full = SampleFormat::Sample16((*p - 128) * 256);
        p += 1;
      } else {
        full = SampleFormat::Sample16(readLE16(p));
        p += 2;
      }
      chunk->setSample(int(n), c, format.makeSample(full));
    }
  }
  return chunk;
}

SampleChunk* WaveReader::load(const char* path, const SampleFormat* sf) {
  std::vector<uint8_t> bytes;
  if (!DataFile::read(path, MaxFileBytes, bytes)) return nullptr;
  return decode(bytes.data(), bytes.size(), sf);
}
