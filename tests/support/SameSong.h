// Compares two songs field by field inside a test.
#pragma once

#include <cstring>

#include <gtest/gtest.h>

#include "ModSong.h"

// Two songs are the same: order table, cells with their note indexes,
// instrument settings and waveforms.
inline void expectSameSong(const ModSong& a, const ModSong& b) {
  // These counts must match before going on, because a's counts bound the loops that index both
  // songs. A failed ASSERT returns from this function only; the caller carries on.
  ASSERT_EQ(a.channels, b.channels);
  ASSERT_EQ(a.songLength, b.songLength);
  ASSERT_EQ(a.patternCount, b.patternCount);
  EXPECT_EQ(a.songSpeed, b.songSpeed);
  for (int i = 0; i < a.songLength; i++) EXPECT_EQ(a.order[i], b.order[i]) << i;
  // A pattern has 64 rows, so 2 patterns of 4 channels make 512 cells.
  const size_t cells = size_t(a.patternCount) * 64 * a.channels;
  for (size_t i = 0; i < cells; i++) {
    const ModSong::ModNote &x = a.note[i], &y = b.note[i];
    // Stops at the first differing cell instead of reporting thousands.
    ASSERT_TRUE(x.sampleNumber == y.sampleNumber && x.amigaPeriod == y.amigaPeriod && x.note == y.note &&
                x.effectNumber == y.effectNumber && x.effectParameter == y.effectParameter)
        << "cell " << i;
  }
  for (int i = 0; i < 31; i++) {
    SCOPED_TRACE(i);
    // After this, a slot is empty in both songs or in neither, so checking a alone is enough.
    ASSERT_EQ(a.sample[i] == nullptr, b.sample[i] == nullptr);
    if (!a.sample[i]) continue;
    const ModSong::ModSample &x = *a.sample[i], &y = *b.sample[i];
    EXPECT_EQ(x.fineTune, y.fineTune);
    EXPECT_EQ(x.volume, y.volume);
    EXPECT_EQ(x.loopStart, y.loopStart);
    EXPECT_EQ(x.loopLength, y.loopLength);
    // memcmp reads this length from both buffers.
    ASSERT_EQ(x.sample->length, y.sample->length);
    EXPECT_EQ(memcmp(x.sample->data, y.sample->data, size_t(x.sample->length)), 0);
  }
}
