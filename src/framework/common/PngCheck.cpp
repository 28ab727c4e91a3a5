/*
 * Walks a PNG's chunks once from front to back without decompressing a pixel. The walk carries one
 * offset and four flags for what has gone by, and ends at the first broken rule or at IEND.
 * readFile loads the whole file before checking it, so a caller can decode the very bytes that
 * passed.
 */
#include "framework/common/PngCheck.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>

#include "DataFile.h"

namespace {

const unsigned char Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
const uint32_t MaxChunkLength = 0x7fffffffu;  // PNG's own limit on one chunk
const size_t IhdrLength = 13;

uint32_t readBE32(const unsigned char* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

bool isLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool sameType(const unsigned char* type, const char* name) { return memcmp(type, name, 4) == 0; }

// The bit depths PNG allows for each colour type.
bool validDepth(unsigned colourType, unsigned depth) {
  switch (colourType) {
    case 0: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2:
    case 4:
    case 6: return depth == 8 || depth == 16;
    default: return false;
  }
}

bool validHeader(const unsigned char* d) {
  const uint32_t width = readBE32(d), height = readBE32(d + 4);
  if (width < 1 || width > PngCheck::MaxImageSide || height < 1 || height > PngCheck::MaxImageSide) return false;
  // Compression and filter method 0 are the only ones defined; interlace 0 or 1.
  return validDepth(d[9], d[8]) && d[10] == 0 && d[11] == 0 && d[12] <= 1;
}

}  // namespace

bool PngCheck::isSound(const unsigned char* bytes, size_t size) {
  if (!bytes || size < sizeof Signature || memcmp(bytes, Signature, sizeof Signature) != 0) return false;
  size_t at = sizeof Signature;
  bool seenHeader = false, seenPalette = false, seenData = false, dataEnded = false;
  for (;;) {
    // Length, type and CRC take twelve bytes around the data.
    if (size - at < 12) return false;
    const uint32_t length = readBE32(bytes + at);
    const unsigned char* type = bytes + at + 4;
    // Subtracting on the right keeps a huge length from wrapping a sum. It also keeps at from ever
    // passing size, which the unsigned size - at above relies on.
    if (length > MaxChunkLength || length > size - at - 12) return false;
    for (int i = 0; i < 4; i++)
      if (!isLetter(type[i])) return false;
    const unsigned char* data = type + 4;
    // The CRC covers the type and the data but not the length field, hence 4 + length, which the
    // limit above keeps within uInt.
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), type, uInt(4 + length));
    if (crc != readBE32(data + length)) return false;
    // Moves on before the type is looked at, so each continue below already stands at the next
    // chunk.
    at += 12 + size_t(length);

    const bool header = sameType(type, "IHDR");
    if (!seenHeader) {
      if (!header || length != IhdrLength || !validHeader(data)) return false;
      seenHeader = true;
      continue;
    }
    if (header) return false;
    if (sameType(type, "IEND")) return length == 0 && seenData;
    if (sameType(type, "IDAT")) {
      if (dataEnded) return false;
      seenData = true;
      continue;
    }
    // Any other chunk closes the run of image data: IDAT, tEXt, IDAT fails at the second IDAT.
    if (seenData) dataEnded = true;
    if (sameType(type, "PLTE")) {
      // A palette entry is three bytes, so 768 bytes is the full 256 colours.
      if (seenPalette || seenData || length == 0 || length % 3 != 0 || length > 256 * 3) return false;
      seenPalette = true;
      continue;
    }
    // An upper-case first letter marks a chunk a decoder must understand.
    if (type[0] >= 'A' && type[0] <= 'Z') return false;
  }
}

bool PngCheck::readFile(const char* path, std::vector<unsigned char>& bytes) {
  if (DataFile::read(path, MaxFileBytes, bytes) && isSound(bytes.data(), bytes.size())) return true;
  bytes.clear();
  return false;
}
