/*
 * Converts blocks of signed samples to WAV bytes behind a header that is written twice. open()
 * writes it with a zero size to hold the place, write() counts the frames, and close() writes it
 * again from that count. One failure flag runs through these calls until the next open().
 */
#include "WavWriter.h"

#include <cstring>
#include <vector>

#include "ContentFiles.h"

namespace {

// Low byte first on any machine, as WAV wants: 0x1234 becomes 34 12.
void put16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

}  // namespace

WavWriter::~WavWriter() { close(); }

bool WavWriter::open(const char* fileName, int r, int b) {
  close();
  if (b != 8 && b != 16) return false;
  rate = r;
  bits = b;
  frames = 0;
  failed = false;
  file = std::fopen(fileName, "wb");
  if (!file) return false;
  return writeHeader();
}

bool WavWriter::writeHeader() {
  // Sizes past 4 GB cannot be stored; they are capped and the file is still
  // playable up to there.
  const uint64_t dataBytes = uint64_t(frames) * uint64_t(bits / 8);
  const uint32_t data32 = dataBytes > 0xFFFFFFF0u - 36 ? 0xFFFFFFF0u - 36 : uint32_t(dataBytes);
  const std::vector<uint8_t> h = ContentFiles::wavHeader(rate, bits, data32);
  // The seek leaves the position just behind the header, so once samples are written only close()
  // may call this.
  if (std::fseek(file, 0, SEEK_SET) != 0 || std::fwrite(h.data(), 1, h.size(), file) != h.size()) failed = true;
  return !failed;
}

bool WavWriter::write(const void* samples, int n) {
  if (!file || n <= 0) return file != nullptr;
  std::vector<uint8_t> bytes(size_t(n) * size_t(bits / 8));
  if (bits == 8) {
    // WAV stores 8-bit samples unsigned, centred on 128.
    const int8_t* s = static_cast<const int8_t*>(samples);
    for (int i = 0; i < n; ++i) bytes[size_t(i)] = uint8_t(s[i] + 128);
  } else {
    const int16_t* s = static_cast<const int16_t*>(samples);
    for (int i = 0; i < n; ++i) put16(&bytes[size_t(i) * 2], uint16_t(s[i]));
  }
  if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) failed = true;
  frames += n;
  return !failed;
}

bool WavWriter::close() {
  // With no file open the earlier outcome is returned, so the destructor can follow an explicit
  // close().
  if (!file) return !failed;
  writeHeader();
  if (std::fclose(file) != 0) failed = true;
  file = nullptr;
  return !failed;
}
