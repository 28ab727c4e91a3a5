#include "SoundLayers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace SoundLayers {

namespace {

constexpr double Pi = 3.14159265358979323846;

double wave(const std::string& shape, double phase) {
  double p = phase - std::floor(phase);
  if (shape == "sine") return std::sin(2 * Pi * p);
  if (shape == "square") return p < 0.5 ? 1.0 : -1.0;
  if (shape == "saw") return 2 * p - 1;
  return p < 0.5 ? 4 * p - 1 : 3 - 4 * p;  // triangle
}

// The same white noise on every build: a 32-bit linear congruential sequence.
struct WhiteNoise {
  uint32_t state = 0x1234567u;
  double next() {
    state = state * 1664525u + 1013904223u;
    return double(int32_t(state)) / 2147483648.0;
  }
};

}  // namespace

void addTone(const Tone& tone, int rate, std::vector<double>& mix) {
  const int frames = int(mix.size());
  double phase = 0;
  for (int i = int(tone.delay * rate); i < frames; ++i) {
    const double t = double(i) / rate - tone.delay;
    const double f = (tone.f0 + (tone.f1 - tone.f0) * double(i) / frames) *
                     (1 + tone.vibratoDepth * std::sin(2 * Pi * tone.vibratoHz * t));
    double env = tone.decay > 0 ? std::exp(-t / tone.decay) : 1.0;
    mix[size_t(i)] += tone.amp * env * wave(tone.wave, phase);
    phase += f / rate;
  }
}

void addNoise(const Noise& noise, int rate, std::vector<double>& mix) {
  const int frames = int(mix.size());
  // One-pole filters: the low pass smooths the noise, the high pass keeps
  // what changes faster than its corner.
  const double lp = noise.lowpass ? std::min(1.0, 2 * Pi * noise.lowpassHz / rate) : 1.0;
  const double hp = noise.highpass ? std::exp(-2 * Pi * noise.highpassHz / rate) : 0.0;
  WhiteNoise white;
  double low = 0, prevIn = 0, high = 0;
  for (int i = int(noise.delay * rate); i < frames; ++i) {
    const double t = double(i) / rate - noise.delay;
    low += lp * (white.next() - low);
    high = hp * (high + low - prevIn);
    prevIn = low;
    const double s = noise.highpass ? high : low;
    mix[size_t(i)] += noise.amp * (noise.decay > 0 ? std::exp(-t / noise.decay) : 1.0) * s;
  }
}

void addEngine(const Engine& engine, std::vector<double>& mix) {
  const int frames = int(mix.size());
  const int cycle = engine.cycle;
  const int count = frames / cycle;
  WhiteNoise white;
  for (int c = 0; c < count; ++c) {
    // Uneven firings give the rumble below the firing rate; the pattern
    // repeats with the loop, so it never drifts.
    const double strength = 1.0 - engine.variation * (0.5 + 0.5 * std::cos(2 * Pi * (c * 3 % count) / count));
    for (int k = 0; k < cycle; ++k) {
      const double t = double(k) / cycle;
      double s = strength * std::exp(-engine.damping * t) * std::sin(2 * Pi * engine.resonance * t);
      s += engine.rasp * std::exp(-engine.damping * t) * white.next();
      mix[size_t(c * cycle + k)] += s;
    }
  }
  // The body is periodic over one firing, so it joins the loop seamlessly.
  for (int i = 0; i < frames; ++i) mix[size_t(i)] += engine.body * std::sin(2 * Pi * double(i % cycle) / cycle);
}

}  // namespace SoundLayers
