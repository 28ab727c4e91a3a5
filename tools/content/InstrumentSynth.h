// Instruments for the songs, synthesized as 8-bit waveforms at the module
// player's reference rate (a note C-2, period 428, plays 8363 samples a second).
//
//   instrument NAME tone [wave sine|triangle|saw|square] [cycle N] [harmonics N]
//                   [duty D] [pwm D0 D1] [cycles N] [loop N] [sustain S] [volume V]
//     One period is `cycle` samples (32: C-2 sounds middle C; 64 an octave
//     lower). Saw and square are built from `harmonics` partials, so they do
//     not alias. The sample holds `cycles` periods; its level falls from full
//     to `sustain` over all but the last `loop` periods, which repeat for as
//     long as the note is held (sustain 0: no loop, a pluck that dies away).
//     pwm sweeps a square's duty cycle across the periods for a moving tone.
//   instrument NAME brass [cycle N] [harmonics N] [cycles N] [loop N] [attack N] [volume V]
//     A horn: saw partials behind a low pass that blares open over `attack`
//     periods, then settles; the last `loop` periods repeat.
//   instrument NAME fm [cycle N] [ratio R] [index I] [cycles N] [loop N] [sustain S] [volume V]
//     A sine whose phase another sine at `ratio` times its pitch bends by up
//     to `index` radians, the bending fading with the level. Sustain 0 dies
//     away (bells, metal: any ratio); a loop needs a whole ratio.
//   instrument NAME pluck [cycle N] [cycles N] [bright B] [volume V]
//     A plucked string of `cycles` periods that dies away; `bright` (0.05-1)
//     is how much top end the pluck starts with.
//   instrument NAME sweep [length SECONDS] [from HZ] [to HZ] [attack A] [resonance Q] [volume V]
//     Noise through a resonant band pass gliding from one centre to the other
//     (at the C-2 rate), its level at the top at `attack` of the length: a
//     whoosh, a riser, a fall.
//   instrument NAME kick|snare|hat|crash [length SECONDS] [pitch HZ] [volume V]
//     Drum hits played at C-2: a falling sine thump, a noisy snap, a short
//     bright tick, a long wash.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "SourceText.h"

namespace InstrumentSynth {

struct Result {
  std::vector<int8_t> data;
  int volume = 64;
  int loopStart = 0;
  int loopLength = 0;
};

// Builds the instrument of a source line ("instrument NAME KIND ..."); false
// with the source's error set when the line is malformed.
bool make(SourceText& source, const SourceText::Line& line, Result& out);

}  // namespace InstrumentSynth
