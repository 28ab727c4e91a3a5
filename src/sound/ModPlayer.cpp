// Module playback: the ticker that walks the song and the effects of each cell.
#include "ModPlayer.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "ModFile.h"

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
// Parameters of effect F below this are ticks per row, from it on the tempo in
// beats per minute.
const int FirstTempo = 0x20;
// A tempo of t beats per minute ticks at t × 2 / 5 Hz: 125 gives 50 Hz.
const int TempoTicksPerBeat = 2;
const int TempoSecondsPerMinute = 5;
const int DefaultTickRate = 50;

bool isDelayedNote(const ModPlayer::ModNote* n) {
  return n->effectNumber == Extended && (n->effectParameter >> 4) == NoteDelay && (n->effectParameter & 15) != 0;
}

}  // namespace

ModPlayer::ModPlayer(Mixer* m)
    : mixer(m),
      songSpeed(7),
      currentOrder(0),
      currentTick(0),
      currentRow(0),
      patternDelay(0),
      playing(false),
      volume(ModSong::MaxVolume),
      heldPass(false),
      jumpOrder(-1),
      jumpRow(-1) {
  play();
}

ModPlayer::~ModPlayer() { unload(); }

void ModPlayer::unload() {
  stop();
  song = ModSong();
  channel.clear();
}

void ModPlayer::adopt(ModSong&& s) {
  unload();
  song = std::move(s);
  s = ModSong();
  channel.assign(size_t(song.channels), ModChannel());
  songSpeed = song.songSpeed;
}

bool ModPlayer::load(const char* file) {
  if (!file) return false;
  const size_t length = strlen(file);
  if (length >= 4 && !strcmp(file + length - 4, ".tag")) return loadTagFile(file);

  std::vector<unsigned char> data;
  if (!ModFile::readFile(file, data)) return false;
  unload();
  ModSong s;
  if (!ModFile::readModule(s, data.data(), data.size())) return false;
  adopt(std::move(s));
  return true;
}

bool ModPlayer::decode(const char* file, ModSong& song) {
  song = ModSong();
  if (!file || !file[0]) return false;
  const size_t length = strlen(file);
  bool ok;
  if (length >= 4 && !strcmp(file + length - 4, ".tag")) {
    ok = ModFile::readPacked(song, file);
  } else {
    std::vector<unsigned char> data;
    ok = ModFile::readFile(file, data) && ModFile::readModule(song, data.data(), data.size());
  }
  if (!ok) song = ModSong();
  return ok;
}

bool ModPlayer::loadTagFile(const char* fileName) {
  unload();
  ModSong s;
  if (!ModFile::readPacked(s, fileName)) return false;
  adopt(std::move(s));
  return true;
}

bool ModPlayer::save(const char* fileName) const { return ModFile::writePacked(song, fileName); }

void ModPlayer::play() {
  if (playing) return;
  currentOrder = 0;
  currentTick = 0;
  currentRow = 0;
  patternDelay = 0;
  heldPass = false;
  jumpOrder = jumpRow = -1;
  playing = true;
  if (!song.isEmpty() && mixer) mixer->installTicker(this, DefaultTickRate);
}

void ModPlayer::stop() {
  if (mixer) {
    mixer->installTicker(nullptr, 0);
    for (int c = 0; c < song.channels; c++)
      if (Channel* v = voice(c)) v->stop();
  }
  playing = false;
}

void ModPlayer::setVolume(int v) { volume.store(int8_t(ModSong::clampVolume(v)), std::memory_order_relaxed); }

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

void ModPlayer::tick() {
  if (!playing || song.isEmpty()) return;
  if (currentOrder < 0 || currentOrder >= song.songLength) currentOrder = 0;

  const int pattern = song.order[currentOrder];
  const int row = currentRow;
  const bool cells = row >= 0 && row < ModSong::Rows && pattern >= 0 && pattern < song.patternCount;

  if (cells) {
    for (int c = 0; c < song.channels; c++) {
      ModNote* n = cell(pattern, row, c);
      if (currentTick == 0) {
        // A delayed note is struck only on its own tick.
        if (!heldPass && !isDelayedNote(n)) playNote(c, n);
      } else {
        tickEffect(c, n);
      }
    }
  }

  currentTick = int8_t(currentTick + 1);
  if (currentTick < songSpeed) return;
  currentTick = 0;
  if (patternDelay > 0) {
    patternDelay--;
    heldPass = true;
    return;
  }
  heldPass = false;
  nextRow();
}

void ModPlayer::nextRow() {
  // Jumps, breaks and loops take effect when their row has played out, as in
  // every player of the format: the row's own ticks run to the end first.
  if (jumpRow >= 0) {
    currentOrder = jumpOrder;
    currentRow = jumpRow;
    jumpOrder = jumpRow = -1;
  } else {
    currentRow = int8_t(currentRow + 1);
    if (currentRow >= ModSong::Rows) {
      currentRow = 0;
      currentOrder = int8_t(currentOrder + 1);
    }
  }
  if (currentOrder < 0 || currentOrder >= song.songLength) currentOrder = 0;
}

void ModPlayer::playNote(int ch, ModNote* n) {
  if (ch < 0 || ch >= int(channel.size()) || !n) return;
  ModChannel& c = channel[ch];
  Channel* v = voice(ch);

  if (n->sampleNumber != 0 && n->sampleNumber <= ModSong::MaxSamples && song.sample[n->sampleNumber - 1]) {
    c.sample = song.sample[n->sampleNumber - 1].get();
    c.volume = c.sample->volume;
    if (v) {
      v->setSample(c.sample->sample);
      v->setVolume(calcVolume(c.volume));
    }
  }

  const int effect = n->effectNumber;
  const int xy = n->effectParameter;
  const int x = xy >> 4, y = xy & 15;

  bool struck = false;
  if (n->note >= 0 && n->note < ModSong::Notes && effect != TonePortamento && effect != PortamentoVolumeSlide &&
      c.sample) {
    const int period = ModSong::periodTable[(c.sample->fineTune & 15) * ModSong::Notes + n->note];
    c.amigaPeriod = n->amigaPeriod;
    c.note = n->note;
    if (v) v->start(c.sample->sample, amigaToHz(period), c.sample->loopStart, c.sample->loopLength);
    c.vibratoPos = c.vibratoNeg = 0;
    c.tremoloPos = c.tremoloNeg = 0;
    struck = true;
  }

  switch (effect) {
    case TonePortamento:
    case PortamentoVolumeSlide:
      // 3 with no parameter, and 5 always, go on at the last speed.
      if (effect == TonePortamento && xy) c.portaSpeed = uint8_t(xy);
      if (n->amigaPeriod) c.portaTarget = n->amigaPeriod;
      break;
    case Vibrato:
      // Each half of the parameter is remembered on its own: 4x0 changes
      // only the speed, 40y only the depth.
      if (x) c.vibratoSpeed = int8_t(x);
      if (y) c.vibratoDepth = int8_t(y);
      break;
    case Tremolo:
      if (x) c.tremoloSpeed = int8_t(x);
      if (y) c.tremoloDepth = int8_t(y);
      break;
    case SampleOffset:
      // 900 takes the last offset; the offset moves only a note struck here.
      if (xy) c.sampleOffset = uint8_t(xy);
      if (struck && v) v->setPosition(c.sampleOffset * 256);
      break;
    case PositionJump:
      // To row 0 of the entry, unless a break on this row names the row.
      jumpOrder = int8_t(xy < song.songLength ? xy : 0);
      if (jumpRow < 0) jumpRow = 0;
      break;
    case SetVolume:
      c.volume = int8_t(ModSong::clampVolume(xy));
      setVoiceVolume(ch, calcVolume(c.volume));
      break;
    case PatternBreak: {
      // The row is written as two decimal digits; past the last row, row 0.
      const int target = x * 10 + y;
      if (jumpOrder < 0) jumpOrder = int8_t(currentOrder + 1 >= song.songLength ? 0 : currentOrder + 1);
      jumpRow = int8_t(target < ModSong::Rows ? target : 0);
      break;
    }
    case Extended:
      playExtended(ch, x, y);
      break;
    case SpeedOrTempo:
      // Speed 0 would make a row last the whole range of the tick counter;
      // it is ignored instead.
      if (xy >= 1 && xy < FirstTempo)
        songSpeed = int8_t(xy);
      else if (xy >= FirstTempo && mixer)
        mixer->installTicker(this, xy * TempoTicksPerBeat, TempoSecondsPerMinute);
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
        if (c.loopCounter != 0) {
          jumpOrder = currentOrder;
          jumpRow = c.loopRow;
        }
      }
      break;
    case NoteCut:
      if (y == 0) cut(ch, c);
      break;
    case FineVolumeUp:
      c.volume = int8_t(ModSong::clampVolume(c.volume + y));
      setVoiceVolume(ch, calcVolume(c.volume));
      break;
    case FineVolumeDown:
      c.volume = int8_t(ModSong::clampVolume(c.volume - y));
      setVoiceVolume(ch, calcVolume(c.volume));
      break;
    case PatternDelay:
      // A delay given while a row is already held does not start again.
      if (!heldPass) patternDelay = int8_t(y);
      break;
    default:
      break;
  }
}

void ModPlayer::tickEffect(int ch, ModNote* n) {
  ModChannel& c = channel[ch];
  const int xy = n->effectParameter;
  switch (n->effectNumber) {
    case Arpeggio:
      arpeggioStep(ch, c, xy);
      break;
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
      if (y != 0 && currentTick % y == 0) retrigger(ch, channel[ch]);
      break;
    case NoteCut:
      if (currentTick == y) cut(ch, channel[ch]);
      break;
    case NoteDelay:
      if (currentTick == y) playNote(ch, n);
      break;
    default:
      break;
  }
}

void ModPlayer::arpeggioStep(int ch, ModChannel& c, int xy) {
  if (!c.amigaPeriod) return;
  const int step = currentTick % 3;
  if (xy == 0 || step == 0) {
    // A plain cell keeps the channel's own period: it ends a vibrato's swing
    // and never returns to the last struck note after a slide.
    setPitch(ch, amigaToHz(c.amigaPeriod));
    return;
  }
  // The steps count semitones from the note nearest the current period (the
  // first in the table at or above its pitch); past the top of the table
  // they hold the last period.
  const uint16_t* row = &ModSong::periodTable[(c.sample ? c.sample->fineTune & 15 : 0) * ModSong::Notes];
  int base = 0;
  while (base < ModSong::Notes - 1 && row[base] > c.amigaPeriod) base++;
  const int i = std::min(base + (step == 1 ? xy >> 4 : xy & 15), int(ModSong::Notes) - 1);
  setPitch(ch, amigaToHz(row[i]));
}

void ModPlayer::portamentoStep(int ch, ModChannel& c) {
  // The slide stops at its target rather than stepping past it; without a
  // target (no note given yet) it does nothing.
  if (!c.portaTarget) return;
  if (c.amigaPeriod < c.portaTarget)
    c.amigaPeriod = uint16_t(std::min(c.amigaPeriod + c.portaSpeed, int(c.portaTarget)));
  else if (c.amigaPeriod > c.portaTarget)
    c.amigaPeriod = uint16_t(std::max(c.amigaPeriod - c.portaSpeed, int(c.portaTarget)));
  setPitch(ch, amigaToHz(c.amigaPeriod));
}

void ModPlayer::vibratoStep(int ch, ModChannel& c) {
  // The swing is in period units: depth 15 reaches about a semitone either
  // way. The first half-wave lengthens the period (lowers the pitch).
  const int d = (c.vibratoDepth * sineTable[c.vibratoPos & 31]) >> 7;
  if (c.amigaPeriod) setPitch(ch, amigaToHz(c.vibratoNeg ? c.amigaPeriod - d : c.amigaPeriod + d));
  c.vibratoPos = int8_t(c.vibratoPos + c.vibratoSpeed);
  if (c.vibratoPos > 31) {
    c.vibratoPos = int8_t(c.vibratoPos - 32);
    c.vibratoNeg ^= 1;
  }
}

void ModPlayer::retrigger(int ch, ModChannel& c) {
  // The instrument starts again from its first byte at the channel's period;
  // its volume and the cell's other effects are not played again.
  Channel* v = voice(ch);
  if (v && c.sample && c.amigaPeriod)
    v->start(c.sample->sample, amigaToHz(c.amigaPeriod), c.sample->loopStart, c.sample->loopLength);
}

void ModPlayer::cut(int ch, ModChannel& c) {
  // The channel's volume goes to 0, so a later slide starts from silence.
  c.volume = 0;
  setVoiceVolume(ch, 0);
}

void ModPlayer::tremoloStep(int ch, ModChannel& c) {
  const int d = (c.tremoloDepth * sineTable[c.tremoloPos & 31]) >> 6;
  setVoiceVolume(ch, calcVolume(ModSong::clampVolume(c.tremoloNeg ? c.volume - d : c.volume + d)));
  c.tremoloPos = int8_t(c.tremoloPos + c.tremoloSpeed);
  if (c.tremoloPos > 31) {
    c.tremoloPos = int8_t(c.tremoloPos - 32);
    c.tremoloNeg ^= 1;
  }
}

void ModPlayer::volumeSlide(int ch, ModChannel& c, int xy) {
  const int x = xy >> 4, y = xy & 15;
  if (x)
    c.volume = int8_t(ModSong::clampVolume(c.volume + x));
  else if (y)
    c.volume = int8_t(ModSong::clampVolume(c.volume - y));
  setVoiceVolume(ch, calcVolume(c.volume));
}
