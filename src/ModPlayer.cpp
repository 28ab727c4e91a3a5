// Module playback: the ticker that walks the song and the effects of each cell.
#include "ModPlayer.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "ModFile.h"

// The ProTracker periods. Row 0 is the original Amiga table and row 8 the same
// one semitone lower; the others lie 1/8 semitone apart. The table is not
// quite a formula (its makers rounded by hand in places), so it is kept as
// data, and the tests recompute the equal-tempered curve 856 × 2^-(n + f/8)/12
// and hold every entry to it within the rounding.
const uint16_t ModPlayer::periodTable[FineTunes * Notes] = {
    // fine tune 0
    856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453, 428, 404, 381, 360, 339, 320,
    302, 285, 269, 254, 240, 226, 214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113,
    // 1
    850, 802, 757, 715, 674, 637, 601, 567, 535, 505, 477, 450, 425, 401, 379, 357, 337, 318,
    300, 284, 268, 253, 239, 225, 213, 201, 189, 179, 169, 159, 150, 142, 134, 126, 119, 113,
    // 2
    844, 796, 752, 709, 670, 632, 597, 563, 532, 502, 474, 447, 422, 398, 376, 355, 335, 316,
    298, 282, 266, 251, 237, 224, 211, 199, 188, 177, 167, 158, 149, 141, 133, 125, 118, 112,
    // 3
    838, 791, 746, 704, 665, 628, 592, 559, 528, 498, 470, 444, 419, 395, 373, 352, 332, 314,
    296, 280, 264, 249, 235, 222, 209, 198, 187, 176, 166, 157, 148, 140, 132, 125, 118, 111,
    // 4
    832, 785, 741, 699, 660, 623, 588, 555, 524, 495, 467, 441, 416, 392, 370, 350, 330, 312,
    294, 278, 262, 247, 233, 220, 208, 196, 185, 175, 165, 156, 147, 139, 131, 124, 117, 110,
    // 5
    826, 779, 736, 694, 655, 619, 584, 551, 520, 491, 463, 437, 413, 390, 368, 347, 328, 309,
    292, 276, 260, 245, 232, 219, 206, 195, 184, 174, 164, 155, 146, 138, 130, 123, 116, 109,
    // 6
    820, 774, 730, 689, 651, 614, 580, 547, 516, 487, 460, 434, 410, 387, 365, 345, 325, 307,
    290, 274, 258, 244, 230, 217, 205, 193, 183, 172, 163, 154, 145, 137, 129, 122, 115, 109,
    // 7
    814, 768, 725, 684, 646, 610, 575, 543, 513, 484, 457, 431, 407, 384, 363, 342, 323, 305,
    288, 272, 256, 242, 228, 216, 204, 192, 181, 171, 161, 152, 144, 136, 128, 121, 114, 108,
    // 8 (fine tune -8): fine tune 0 one semitone lower
    907, 856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453, 428, 404, 381, 360, 339,
    320, 302, 285, 269, 254, 240, 226, 214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120,
    // 9 (-7)
    900, 850, 802, 757, 715, 675, 636, 601, 567, 535, 505, 477, 450, 425, 401, 379, 357, 337,
    318, 300, 284, 268, 253, 238, 225, 212, 200, 189, 179, 169, 159, 150, 142, 134, 126, 119,
    // 10 (-6)
    894, 844, 796, 752, 709, 670, 632, 597, 563, 532, 502, 474, 447, 422, 398, 376, 355, 335,
    316, 298, 282, 266, 251, 237, 223, 211, 199, 188, 177, 167, 158, 149, 141, 133, 125, 118,
    // 11 (-5)
    887, 838, 791, 746, 704, 665, 628, 592, 559, 528, 498, 470, 444, 419, 395, 373, 352, 332,
    314, 296, 280, 264, 249, 235, 222, 209, 198, 187, 176, 166, 157, 148, 140, 132, 125, 118,
    // 12 (-4)
    881, 832, 785, 741, 699, 660, 623, 588, 555, 524, 494, 467, 441, 416, 392, 370, 350, 330,
    312, 294, 278, 262, 247, 233, 220, 208, 196, 185, 175, 165, 156, 147, 139, 131, 123, 117,
    // 13 (-3)
    875, 826, 779, 736, 694, 655, 619, 584, 551, 520, 491, 463, 437, 413, 390, 368, 347, 328,
    309, 292, 276, 260, 245, 232, 219, 206, 195, 184, 174, 164, 155, 146, 138, 130, 123, 116,
    // 14 (-2)
    868, 820, 774, 730, 689, 651, 614, 580, 547, 516, 487, 460, 434, 410, 387, 365, 345, 325,
    307, 290, 274, 258, 244, 230, 217, 205, 193, 183, 172, 163, 154, 145, 137, 129, 122, 115,
    // 15 (-1)
    862, 814, 768, 725, 684, 646, 610, 575, 543, 513, 484, 457, 431, 407, 384, 363, 342, 323,
    305, 288, 272, 256, 242, 228, 216, 203, 192, 181, 171, 161, 152, 144, 136, 128, 121, 114,
};

const uint8_t ModPlayer::sineTable[32] = {
    0,   24,  49,  74,  97,  120, 141, 161, 180, 197, 212, 224, 235, 244, 250, 253,
    255, 253, 250, 244, 235, 224, 212, 197, 180, 161, 141, 120, 97,  74,  49,  24,
};

namespace {

enum Effect {
  Arpeggio = 0,
  SlideUp = 1,
  SlideDown = 2,
  TonePortamento = 3,
  Vibrato = 4,
  PortamentoVolumeSlide = 5,
  VibratoVolumeSlide = 6,
  Tremolo = 7,
  SampleOffset = 9,
  VolumeSlide = 10,
  PositionJump = 11,
  SetVolume = 12,
  PatternBreak = 13,
  Extended = 14,
  SpeedOrTempo = 15,
};

enum ExtendedEffect {
  FineSlideUp = 1,
  FineSlideDown = 2,
  Glissando = 3,
  SetFineTune = 5,
  PatternLoop = 6,
  Retrigger = 9,
  FineVolumeUp = 10,
  FineVolumeDown = 11,
  NoteCut = 12,
  NoteDelay = 13,
  PatternDelay = 14,
};

// A slide up stops at the shortest period of the table, B-3; a slide down
// first brings a period longer than C-1 back to C-1.
const int SlideUpLimit = 113;
const int SlideDownLimit = 856;
// Parameters of effect F: up to this many are ticks per row, above it tempo.
const int LastSpeed = 30;
const int DefaultTickRate = 50;

int clampVolume(int v) { return v < 0 ? 0 : (v > 64 ? 64 : v); }

bool isDelayedNote(const ModPlayer::ModNote* n) {
  return n->effectNumber == Extended && (n->effectParameter >> 4) == NoteDelay && (n->effectParameter & 15) != 0;
}

}  // namespace

ModPlayer::ModSample::ModSample(int length, char ft, char vol, unsigned short ls, unsigned short ll)
    : sample(nullptr), fineTune(int8_t(ft)), volume(int8_t(vol)), loopStart(ls), loopLength(ll) {
  Game::SampleFormat format(8, 1);
  sample = new Game::SampleChunk(&format, length < 0 ? 0 : length, 8363);
  for (int i = 0; i < sample->bytes; i++) sample->data[i] = 0;
}

ModPlayer::ModSample::~ModSample() { delete sample; }

ModPlayer::ModPlayer(Mixer* m)
    : mixer(m),
      sample{},
      note(nullptr),
      channel(nullptr),
      channels(0),
      order(nullptr),
      songLength(0),
      songSpeed(7),
      patternCount(0),
      currentOrder(0),
      currentTick(0),
      currentRow(0),
      patternDelay(0),
      playing(false),
      volume(64),
      heldPass(false) {
  play();
}

ModPlayer::~ModPlayer() { unload(); }

void ModPlayer::unload() {
  stop();
  for (ModSample*& s : sample) {
    delete s;
    s = nullptr;
  }
  delete[] note;
  note = nullptr;
  delete[] channel;
  channel = nullptr;
  delete[] order;
  order = nullptr;
  channels = 0;
}

bool ModPlayer::load(const char* file) {
  if (!file) return false;
  const size_t length = strlen(file);
  if (length >= 4 && !strcmp(file + length - 4, ".tag")) return loadTagFile(file);

  FILE* f = fopen(file, "rb");
  if (!f) return false;
  unload();
  std::vector<unsigned char> data;
  unsigned char block[16384];
  size_t got;
  while (data.size() < ModFile::MaxModuleBytes && (got = fread(block, 1, sizeof block, f)) > 0)
    data.insert(data.end(), block, block + got);
  fclose(f);
  if (ModFile::readModule(this, data.data(), data.size())) return true;
  unload();
  return false;
}

bool ModPlayer::loadTagFile(const char* fileName) { return ModFile::readPacked(this, fileName); }

bool ModPlayer::save(const char* fileName) const { return ModFile::writePacked(this, fileName); }

void ModPlayer::play() {
  if (playing) return;
  currentOrder = 0;
  currentTick = 0;
  currentRow = 0;
  patternDelay = 0;
  heldPass = false;
  playing = true;
  if (note && channel && order && songLength > 0 && mixer) mixer->installTicker(this, DefaultTickRate);
}

void ModPlayer::stop() {
  if (mixer) {
    mixer->installTicker(nullptr, 0);
    for (int c = 0; c < channels; c++)
      if (Channel* v = voice(c)) v->stop();
  }
  playing = false;
}

void ModPlayer::setVolume(int v) { volume.store(int8_t(clampVolume(v)), std::memory_order_relaxed); }

Channel* ModPlayer::voice(int ch) const {
  if (!mixer || ch < 0 || ch >= MixerVoices) return nullptr;
  return mixer->getChannel(ch);
}

void ModPlayer::setPitch(int ch, int hz) {
  // A vibrato below a silent period would ask for a negative rate, which would
  // walk the mixer backwards out of its chunk.
  if (Channel* v = voice(ch)) v->setFrequency(hz < 0 ? 0 : hz);
}

void ModPlayer::setVoiceVolume(int ch, int v) {
  if (Channel* m = voice(ch)) m->setVolume(v);
}

int ModPlayer::noteIndex(int period) {
  int found = -1;
  if (period == 0) return found;
  for (int i = 0; i < Notes; i++)
    if (periodTable[i] - 2 < period && period < periodTable[i] + 2) found = i;
  return found;
}

void ModPlayer::tick() {
  if (!playing || !note || !channel || !order || songLength <= 0) return;
  if (currentOrder < 0 || currentOrder >= songLength) currentOrder = 0;

  // The position as this tick found it: a jump made by one channel moves the
  // song, but the channels after it still finish this tick on the old row.
  const int pattern = order[currentOrder];
  const int row = currentRow;
  const int t = currentTick;
  const bool cells = row >= 0 && row < Rows && pattern >= 0 && pattern < patternCount;

  if (cells) {
    for (int c = 0; c < channels; c++) {
      ModNote* n = cell(pattern, row, c);
      if (t == 0) {
        // A delayed note is struck only on its own tick.
        if (!heldPass && !isDelayedNote(n)) playNote(c, n);
      } else {
        tickEffect(c, n);
      }
    }
  }

  currentTick = int8_t(currentTick + 1);
  if (currentTick >= songSpeed) {
    currentTick = 0;
    if (patternDelay > 0) {
      patternDelay--;
      heldPass = true;
    } else {
      heldPass = false;
      currentRow = int8_t(currentRow + 1);
      if (currentRow >= Rows) {
        currentRow = 0;
        currentOrder = int8_t(currentOrder + 1);
      }
      if (currentOrder >= songLength) currentOrder = 0;
    }
  }
}

void ModPlayer::playNote(int ch, ModNote* n) {
  if (!channel || ch < 0 || ch >= channels || !n) return;
  ModChannel& c = channel[ch];
  Channel* v = voice(ch);

  if (n->sampleNumber != 0 && n->sampleNumber <= MaxSamples && sample[n->sampleNumber - 1]) {
    c.sample = sample[n->sampleNumber - 1];
    c.volume = c.sample->volume;
    if (v) {
      v->setSample(c.sample->sample);
      v->setVolume(calcVolume(c.volume));
    }
  }

  const int effect = n->effectNumber;
  const int xy = n->effectParameter;
  const int x = xy >> 4, y = xy & 15;

  if (n->note >= 0 && n->note < Notes && effect != TonePortamento && effect != PortamentoVolumeSlide && c.sample) {
    const int period = periodTable[(c.sample->fineTune & 15) * Notes + n->note];
    c.amigaPeriod = n->amigaPeriod;
    c.note = n->note;
    if (v) v->start(c.sample->sample, amigaToHz(period), c.sample->loopStart, c.sample->loopLength);
    c.vibratoPos = c.vibratoNeg = 0;
    c.tremoloPos = c.tremoloNeg = 0;
  }

  switch (effect) {
    case TonePortamento:
      c.portaSpeed = uint8_t(xy);
      if (n->amigaPeriod) c.portaTarget = n->amigaPeriod;
      break;
    case Vibrato:
      if (xy) {
        c.vibratoSpeed = int8_t(x);
        c.vibratoDepth = int8_t(y);
      }
      break;
    case Tremolo:
      if (xy) {
        c.tremoloSpeed = int8_t(x);
        c.tremoloDepth = int8_t(y);
      }
      break;
    case SampleOffset:
      if (v) v->setPosition(xy * 256);
      break;
    case PositionJump:
      currentOrder = int8_t(xy < songLength ? xy : songLength - 1);
      break;
    case SetVolume:
      setVoiceVolume(ch, calcVolume(xy));
      break;
    case PatternBreak:
      currentOrder = int8_t(currentOrder + 1 >= songLength ? 0 : currentOrder + 1);
      currentRow = int8_t((xy < Rows ? xy : 0) - 1);
      break;
    case Extended:
      playExtended(ch, x, y);
      break;
    case SpeedOrTempo:
      // Speed 0 would make a row last the whole range of the tick counter;
      // it is ignored instead.
      if (xy >= 1 && xy <= LastSpeed)
        songSpeed = int8_t(xy);
      else if (xy > LastSpeed && mixer)
        mixer->installTicker(this, (xy * 7) >> 4);
      break;
    default:
      break;
  }
}

void ModPlayer::playExtended(int ch, int x, int y) {
  ModChannel& c = channel[ch];
  switch (x) {
    case FineSlideUp:
      c.amigaPeriod = uint16_t(c.amigaPeriod - y);
      setPitch(ch, amigaToHz(c.amigaPeriod));
      break;
    case FineSlideDown:
      c.amigaPeriod = uint16_t(c.amigaPeriod + y);
      setPitch(ch, amigaToHz(c.amigaPeriod));
      break;
    case Glissando:
      c.glissando = y != 0;
      break;
    case SetFineTune:
      if (c.sample) c.sample->fineTune = int8_t(y);
      break;
    case PatternLoop:
      if (y == 0) {
        c.loopRow = currentRow;
      } else {
        if (c.loopCounter == 0)
          c.loopCounter = int8_t(y);
        else
          c.loopCounter--;
        if (c.loopCounter != 0) currentRow = int8_t(c.loopRow - 1);
      }
      break;
    case FineVolumeUp:
      c.volume = int8_t(clampVolume(c.volume + y));
      setVoiceVolume(ch, calcVolume(c.volume));
      break;
    case FineVolumeDown:
      c.volume = int8_t(clampVolume(c.volume - y));
      setVoiceVolume(ch, calcVolume(c.volume));
      break;
    case PatternDelay:
      patternDelay = int8_t(y);
      break;
    default:
      break;
  }
}

void ModPlayer::tickEffect(int ch, ModNote* n) {
  ModChannel& c = channel[ch];
  const int xy = n->effectParameter;
  switch (n->effectNumber) {
    case Arpeggio: {
      const int step = currentTick % 3;
      if (step == 0) {
        if (c.amigaPeriod) setPitch(ch, amigaToHz(c.amigaPeriod));
      } else {
        // An offset past the top of the table holds the last period.
        int i = c.note + (step == 1 ? xy >> 4 : xy & 15);
        if (i >= Notes) i = Notes - 1;
        if (i < 0) i = 0;
        const int row = c.sample ? (c.sample->fineTune & 15) : 0;
        setPitch(ch, amigaToHz(periodTable[row * Notes + i]));
      }
      break;
    }
    case SlideUp:
      c.amigaPeriod = uint16_t(c.amigaPeriod - xy < SlideUpLimit ? SlideUpLimit : c.amigaPeriod - xy);
      setPitch(ch, amigaToHz(c.amigaPeriod));
      break;
    case SlideDown:
      if (c.amigaPeriod > SlideDownLimit) c.amigaPeriod = SlideDownLimit;
      c.amigaPeriod = uint16_t(c.amigaPeriod + xy);
      setPitch(ch, amigaToHz(c.amigaPeriod));
      break;
    case TonePortamento:
      portamentoStep(ch, c);
      break;
    case Vibrato:
      vibratoStep(ch, c);
      break;
    case PortamentoVolumeSlide:
      portamentoStep(ch, c);
      volumeSlide(ch, c, xy);
      break;
    case VibratoVolumeSlide:
      vibratoStep(ch, c);
      volumeSlide(ch, c, xy);
      break;
    case Tremolo:
      tremoloStep(ch, c);
      break;
    case VolumeSlide:
      volumeSlide(ch, c, xy);
      break;
    case Extended:
      tickExtended(ch, n);
      break;
    default:
      break;
  }
}

void ModPlayer::tickExtended(int ch, ModNote* n) {
  const int x = n->effectParameter >> 4, y = n->effectParameter & 15;
  switch (x) {
    case Retrigger:
      if (y != 0 && currentTick % y == 0) playNote(ch, n);
      break;
    case NoteCut:
      if (currentTick == y) setVoiceVolume(ch, 0);
      break;
    case NoteDelay:
      if (currentTick == y) playNote(ch, n);
      break;
    default:
      break;
  }
}

void ModPlayer::portamentoStep(int ch, ModChannel& c) {
  // Not stopped at the target: a step that overshoots alternates around it.
  if (c.amigaPeriod < c.portaTarget)
    c.amigaPeriod = uint16_t(c.amigaPeriod + c.portaSpeed);
  else if (c.amigaPeriod > c.portaTarget)
    c.amigaPeriod = uint16_t(c.amigaPeriod - c.portaSpeed);
  setPitch(ch, amigaToHz(c.amigaPeriod));
}

void ModPlayer::vibratoStep(int ch, ModChannel& c) {
  // The swing is in Hz, not in period units.
  const int d = (c.vibratoDepth * sineTable[c.vibratoPos & 31]) >> 7;
  const int hz = amigaToHz(c.amigaPeriod);
  setPitch(ch, c.vibratoNeg ? hz - d : hz + d);
  c.vibratoPos = int8_t(c.vibratoPos + c.vibratoSpeed);
  if (c.vibratoPos > 31) {
    c.vibratoPos = int8_t(c.vibratoPos - 32);
    c.vibratoNeg ^= 1;
  }
}

void ModPlayer::tremoloStep(int ch, ModChannel& c) {
  const int d = (c.tremoloDepth * sineTable[c.tremoloPos & 31]) >> 6;
  if (c.tremoloNeg)
    setVoiceVolume(ch, calcVolume(c.volume - d < 0 ? 0 : c.volume - d));
  else
    setVoiceVolume(ch, calcVolume(c.volume + d > 64 ? 64 : c.volume + d));
  c.tremoloPos = int8_t(c.tremoloPos + c.tremoloSpeed);
  if (c.tremoloPos > 31) {
    c.tremoloPos = int8_t(c.tremoloPos - 32);
    c.tremoloNeg ^= 1;
  }
}

void ModPlayer::volumeSlide(int ch, ModChannel& c, int xy) {
  const int x = xy >> 4, y = xy & 15;
  if (x)
    c.volume = int8_t(c.volume + x > 64 ? 64 : c.volume + x);
  else if (y)
    c.volume = int8_t(c.volume - y < 0 ? 0 : c.volume - y);
  setVoiceVolume(ch, calcVolume(c.volume));
}
