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
// PNG, 8-bit RGB, through the same temporary name.
bool writePng(const std::string& fileName, const RgbImage& image, std::string& error);
// Mono PCM WAV with the plain 44-byte header the game's reader expects.
// bits is 8 or 16; samples are signed full-scale 16-bit values.
std::vector<uint8_t> makeWav(const std::vector<int16_t>& samples, int rate, int bits);

}  // namespace ContentFiles
