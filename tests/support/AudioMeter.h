// A small level meter for the tests: RMS and peak of 16-bit mono frames in dB
// of full scale (32767), and the largest jump between neighbouring frames, by
// which a sum that wrapped around shows itself. Loudness as a listener weighs
// it is measured with a real R128 meter (scripts/measure-loudness.sh).
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

struct AudioLevel {
  double rmsDb = -INFINITY;   // dBFS; -inf for silence or no frames
  double peakDb = -INFINITY;  // dBFS
  int peak = 0;               // largest magnitude
  int largestStep = 0;        // largest |x[i] - x[i - 1]|
  size_t silentFrames = 0;    // frames that are exactly 0

  static double db(double v) { return v > 0 ? 20 * std::log10(v / 32767.0) : -INFINITY; }

  static AudioLevel of(const int16_t* frames, size_t count) {
    AudioLevel l;
    double sum = 0;
    for (size_t i = 0; i < count; i++) {
      const int v = frames[i];
      sum += double(v) * v;
      if (std::abs(v) > l.peak) l.peak = std::abs(v);
      if (i > 0 && std::abs(v - frames[i - 1]) > l.largestStep) l.largestStep = std::abs(v - frames[i - 1]);
      if (v == 0) l.silentFrames++;
    }
    if (count > 0) l.rmsDb = db(std::sqrt(sum / double(count)));
    l.peakDb = db(l.peak);
    return l;
  }
  static AudioLevel of(const std::vector<int16_t>& frames, size_t from = 0, size_t to = SIZE_MAX) {
    if (to > frames.size()) to = frames.size();
    if (from > to) from = to;
    return of(frames.data() + from, to - from);
  }
};
