// Output of the generators: every file is written under a temporary name next
// to its destination and renamed into place only when complete, so the data
// directory never holds a half-made file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "RgbImage.h"

namespace ContentFiles {

// Writes bytes to fileName through "fileName.part" and a rename.
bool writeAtomically(const std::string& fileName, const std::vector<uint8_t>& bytes, std::string& error);
// PNG, 8-bit RGB (or a palette when it has 256 colours or fewer), through the
// same temporary name, on zlib alone. The one PNG writer of the game, the
// tools and the tests: pictures of the screen go through SurfaceImage.
bool writePng(const std::string& fileName, const RgbImage& image, std::string& error);
// PNG from packed 8-bit rows, channels 3 (RGB) or 4 (RGBA, for pictures that
// need an alpha channel), through the same temporary name.
bool writePngBytes(const std::string& fileName, int width, int height, int channels, const std::vector<uint8_t>& bytes,
                   std::string& error);
// The plain 44-byte header of a mono PCM WAV file the game's reader expects,
// for dataBytes of samples after it; bits is 8 or 16. Every WAV the tools and
// the tests write starts with it.
std::vector<uint8_t> wavHeader(int rate, int bits, uint32_t dataBytes);
// Mono PCM WAV with that header.
// bits is 8 or 16; samples are signed full-scale 16-bit values.
std::vector<uint8_t> makeWav(const std::vector<int16_t>& samples, int rate, int bits);

}  // namespace ContentFiles
