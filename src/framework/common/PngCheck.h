// PngCheck: the structure of a PNG file, checked before any decoder sees it.
//
// The image decoders trust a file's chunk structure far enough to misbehave on
// a damaged one: a file cut inside an ancillary chunk before the image data
// made one decoder loop for ever on CRC warnings. Every image the game loads
// is therefore read whole and checked here first; a file that fails gives the
// loader null at once.
//
// A file passes when it has the eight-byte signature, then chunks each with a
// length that fits in what is left of the file, a type of four ASCII letters
// and a matching CRC; IHDR first (13 bytes, sides of 1 to MaxImageSide pixels,
// a bit depth and colour type PNG defines), at most one PLTE and it before the
// image data, one run of consecutive IDAT chunks, no critical chunk of a kind
// the decoders do not know, and IEND (empty) after the image data. Bytes after
// IEND are ignored, as decoders ignore them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class PngCheck {
public:
  // The largest side an image may have. The game's images are fonts, a logo,
  // textures and ground tiles of a few hundred pixels; 4096 x 4096 at the
  // decoders' four bytes a pixel is still only 64 MB.
  static constexpr uint32_t MaxImageSide = 4096;
  // The largest file read: far above a 4096 x 4096 image's compressed data.
  static constexpr size_t MaxFileBytes = 64u << 20;

  // Whether the bytes are a PNG file of sound structure.
  static bool isSound(const unsigned char* bytes, size_t size);

  // Reads the file at path into bytes and checks it; false (bytes emptied)
  // when it cannot be read, is not a regular file of at most MaxFileBytes
  // (see DataFile) or fails the check.
  static bool readFile(const char* path, std::vector<unsigned char>& bytes);
};
