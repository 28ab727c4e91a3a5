// Sound recipes (".sound"): a mono sound made by adding layers, then scaled to
// a set peak and written as a PCM WAV file in the plain layout the game reads.
// The layers' synthesisers are in SoundLayers.
//
//   rate HZ            sample rate written into the file (the game plays the
//                      effects at a fixed rate: damage 8192 Hz, recharge 11025 Hz)
//   bits 8|16
//   length SECONDS     one-shot sounds; an engine loop takes its own length
//   peak LEVEL         the loudest sample, as a fraction of full scale
//   fade SECONDS       fade-in at the start (starts from silence) and the same
//                      fade-out at the end, so a restart never clicks
//   tone WAVE F0 F1 [amp A] [decay T] [delay T] [vibrato HZ DEPTH]
//                      WAVE sine|square|saw|triangle; pitch glides from F0 to
//                      F1 Hz over the sound; decay is an exponential time
//                      constant in seconds; delay starts the layer later
//   noise [amp A] [lowpass HZ] [highpass HZ] [decay T] [delay T]
//   engine CYCLE COUNT [resonance R] [damping D] [body B] [variation V] [noise N]
//                      a seamless loop of COUNT firings of CYCLE samples each:
//                      every firing is a damped ring at R times the firing
//                      rate (decaying by e^-D over a firing) over a sine body of
//                      level B; V varies the firings' strength, N adds a
//                      looped rasp. The loop's fundamental is the playback
//                      rate / CYCLE, so at the game's 1000-4000 Hz a 24-sample
//                      firing idles at 42 Hz and screams at 167 Hz.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "SourceParser.h"

class SoundSource : public SourceParser {
public:
  bool parse(SourceText& source) override;

  int rate = 11025;
  int bits = 8;
  bool loop = false;              // an engine loop: the whole sound repeats
  std::vector<int16_t> samples;   // full-scale signed 16-bit values

private:
  // Fades a one-shot's ends, centres a loop, scales the mix to the peak and
  // quantizes it into samples.
  bool finish(std::vector<double>& mix, double peak, double fade, SourceText& source);
};
