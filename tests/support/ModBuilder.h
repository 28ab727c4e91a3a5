// Builds classic module files byte by byte for the module tests and the
// fuzzing seeds; no test framework in it, so that the seed tool needs none.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ModFile.h"
#include "ModSong.h"

struct ModBuilder {
  typedef std::vector<unsigned char> Bytes;

  struct Instrument {
    int words = 0;  // length in 16-bit words; 0 leaves the slot empty
    int fineTune = 0;
    int volume = 64;
    int loopStart = 0;   // words
    int loopLength = 0;  // words
  };

  std::string signature = "M.K.";
  int channels = 4;
  int songLength = 1;
  uint8_t orders[128] = {};
  Instrument instrument[31];
  int patternCount = 1;
  std::vector<uint32_t> cells;  // patternCount × 64 × channels packed notes

  ModBuilder() { setPatterns(1); }

  void setPatterns(int n) {
    patternCount = n;
    cells.assign(size_t(n) * 64 * channels, 0);
  }

  // A looping instrument of `words` words whose waveform is a rising ramp, so
  // that a position can be read back from the value it plays.
  ModBuilder& addInstrument(int slot, int words, int volume = 64, int loopStart = 0, int loopLength = 0) {
    instrument[slot - 1].words = words;
    instrument[slot - 1].volume = volume;
    instrument[slot - 1].loopStart = loopStart;
    instrument[slot - 1].loopLength = loopLength;
    return *this;
  }

  ModBuilder& set(int pattern, int row, int ch, int sampleNumber, int period, int effect, int parameter) {
    const uint32_t b0 = (sampleNumber & 0xF0) | ((period >> 8) & 0x0F);
    const uint32_t b1 = period & 0xFF;
    const uint32_t b2 = ((sampleNumber & 0x0F) << 4) | (effect & 0x0F);
    const uint32_t b3 = parameter & 0xFF;
    cells[(size_t(pattern) * 64 + row) * channels + ch] = b0 << 24 | b1 << 16 | b2 << 8 | b3;
    return *this;
  }

  // The sample data of slot i, byte k.
  static unsigned char waveByte(int slot, size_t k) { return (unsigned char)(k * 3 + slot * 17); }

  Bytes bytes() const {
    Bytes b(1084, 0);
    memcpy(&b[0], "skimmer test song", 17);
    for (int i = 0; i < 31; i++) {
      unsigned char* h = &b[20 + 30 * i];
      const Instrument& s = instrument[i];
      h[22] = uint8_t(s.words >> 8), h[23] = uint8_t(s.words);
      h[24] = uint8_t(s.fineTune);
      h[25] = uint8_t(s.volume);
      h[26] = uint8_t(s.loopStart >> 8), h[27] = uint8_t(s.loopStart);
      h[28] = uint8_t(s.loopLength >> 8), h[29] = uint8_t(s.loopLength);
    }
    b[950] = uint8_t(songLength);
    b[951] = 127;
    memcpy(&b[952], orders, 128);
    memcpy(&b[1080], signature.data(), 4);
    for (uint32_t c : cells) {
      b.push_back(uint8_t(c >> 24));
      b.push_back(uint8_t(c >> 16));
      b.push_back(uint8_t(c >> 8));
      b.push_back(uint8_t(c));
    }
    for (int i = 0; i < 31; i++)
      for (size_t k = 0; k < size_t(instrument[i].words) * 2; k++) b.push_back(waveByte(i, k));
    return b;
  }

  // A small playable song of `channelCount` channels (4, 6 or 8: the
  // signatures the reader knows) written as a packed module file, the form the
  // game's music takes; a test tells songs apart by their channel count.
  static bool writePackedSong(const std::string& file, int channelCount) {
    ModBuilder b;
    b.signature = channelCount == 6 ? "6CHN" : channelCount == 8 ? "8CHN" : "M.K.";
    b.channels = channelCount == 6 || channelCount == 8 ? channelCount : 4;
    b.setPatterns(1);
    b.addInstrument(1, 64, 64, 0, 64);
    b.set(0, 0, 0, 1, 428, 0, 0);
    const Bytes data = b.bytes();
    ModSong song;
    return ModFile::readModule(song, data.data(), data.size()) && ModFile::writePacked(song, file.c_str());
  }
};
