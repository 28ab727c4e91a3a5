// Byte order of the data files: every multi-byte field the game reads or
// writes goes through these, whatever order the machine keeps in memory.
//
// The game's own files (tag files, meshes, packed music, tracks, records,
// settings) and WAV files are little-endian; classic module files are
// big-endian. Signed fields are read as unsigned and converted: the
// conversion to a narrower signed type is two's complement (C++20).
#pragma once

#include <cstdint>

namespace ByteOrder {

constexpr uint16_t readLE16(const unsigned char* p) { return uint16_t(p[0] | unsigned(p[1]) << 8); }

constexpr uint32_t readLE32(const unsigned char* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

constexpr uint16_t readBE16(const unsigned char* p) { return uint16_t(unsigned(p[0]) << 8 | p[1]); }

constexpr void writeLE16(unsigned char* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

constexpr void writeLE32(unsigned char* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

}  // namespace ByteOrder
