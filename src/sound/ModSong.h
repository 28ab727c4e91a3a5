// A song as the module files hold it: instruments, patterns and the order in
// which the patterns play. ModFile reads and writes it; ModPlayer adopts one
// and plays it. A song is plain data: it plays nothing and knows no mixer.
//
// The cell of pattern p, row r and channel c is note[(p × Rows + r) ×
// channels + c]. Counts are signed bytes, as the packed form stores them, so a
// song has at most 127 order entries and 127 patterns; a song with no channels
// is empty.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/Audio.h"

class ModSong {
public:
  // One instrument: 8-bit signed mono waveform, owned.
  struct ModSample {
    Game::SampleChunk* sample;
    int8_t fineTune;  // 0 … 15, a row of periodTable
    int8_t volume;    // default volume 0 … MaxVolume
    uint16_t loopStart;
    uint16_t loopLength;  // 0: plays once

    // The waveform is cleared, so that data a file could not deliver is silence.
    ModSample(int length, char fineTune, char volume, unsigned short loopStart, unsigned short loopLength);
    ~ModSample();

    ModSample(const ModSample&) = delete;
    ModSample& operator=(const ModSample&) = delete;
  };

  // One cell of a pattern.
  struct ModNote {
    uint8_t sampleNumber;  // 1 … 31; 0: no instrument change
    uint16_t amigaPeriod;  // 0: no note
    int16_t note;          // index 0 … 35 into a row of periodTable; -1: none
    uint8_t effectNumber;
    uint8_t effectParameter;
  };

  enum Limits {
    MaxSamples = 31,
    Rows = 64,
    Notes = 36,      // periods per fine-tune row
    FineTunes = 16,  // rows of periodTable, by the stored nibble 0 … 15
    MaxChannels = 8,
    MaxOrders = 127,
    MaxPatterns = 127,
    MaxVolume = 64,
    MaxSampleBytes = 65535,  // what the packed form's 16-bit fields can hold
    DefaultSpeed = 6,        // ticks per row of a song that sets none
  };

  // The rate an instrument plays at its reference note, C-2 (period 428):
  // what the waveform's chunk states as its rate.
  static constexpr int ReferenceRate = 8363;

  // The standard periods, FineTunes rows of Notes (C-1 … B-3): row f is fine
  // tune f of the stored nibble, so rows 8 … 15 are fine tunes -8 … -1.
  static const uint16_t periodTable[FineTunes * Notes];

  // Index of period in fine tune 0 (one off either way still matches), or -1.
  static int noteIndex(int period);
  // A volume held to 0 … MaxVolume.
  static int clampVolume(int v) { return v < 0 ? 0 : (v > MaxVolume ? MaxVolume : v); }

  std::unique_ptr<ModSample> sample[MaxSamples];  // slot i is instrument i + 1
  std::vector<ModNote> note;
  std::vector<int8_t> order;
  int channels = 0;
  int8_t songLength = 0;
  int8_t songSpeed = DefaultSpeed;  // ticks per row the song starts at
  int8_t patternCount = 0;

  ModSong() = default;
  ModSong(ModSong&&) = default;
  ModSong& operator=(ModSong&&) = default;

  bool isEmpty() const { return channels == 0; }

  // Sizes the order table and the cells (all cleared) for these counts, or
  // false when the counts are out of range (the song is then left as it was).
  bool allocate(int channels, int songLength, int patternCount);

  ModNote* cell(int p, int r, int c) { return &note[(size_t(p) * Rows + r) * channels + c]; }
  const ModNote* cell(int p, int r, int c) const { return &note[(size_t(p) * Rows + r) * channels + c]; }
};
