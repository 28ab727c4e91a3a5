// The layers a sound recipe adds up (see SoundSource.h for the recipe lines):
// each layer's settings as parsed, and its synthesiser, which adds the layer
// into a mix of floating-point samples at the recipe's rate.
#pragma once

#include <string>
#include <vector>

namespace SoundLayers {

struct Tone {
  std::string wave;  // sine, square, saw or triangle
  double f0 = 0, f1 = 0;
  double amp = 1, decay = 0, delay = 0;
  double vibratoHz = 0, vibratoDepth = 0;
};

struct Noise {
  double amp = 1, decay = 0, delay = 0;
  bool lowpass = false, highpass = false;
  double lowpassHz = 0, highpassHz = 0;
};

struct Engine {
  int cycle = 24;  // samples a firing; the mix holds the loop's whole firings
  double resonance = 3.0, damping = 4.0, body = 0.4, variation = 0.15, rasp = 0.1;
};

// Each adds its layer to mix, whose size is the sound's length in frames.
void addTone(const Tone& tone, int rate, std::vector<double>& mix);
void addNoise(const Noise& noise, int rate, std::vector<double>& mix);
void addEngine(const Engine& engine, std::vector<double>& mix);

}  // namespace SoundLayers
