// Module playback: the ticker that walks the song and the effects of each cell.
#include "ModPlayer.h"

#include <cstring>
#include <vector>

#include "ModFile.h"

// Half a wave only, rising to 255 at index 16 and falling again. The vibrato and tremolo steps
// supply the other half by switching between adding and subtracting.
const uint8_t ModPlayer::sineTable[32] = {
    0,   24,  49,  74,  97,  120, 141, 161, 180, 197, 212, 224, 235, 244, 250, 253,
    255, 253, 250, 244, 235, 224, 212, 197, 180, 161, 141, 120, 97,  74,  49,  24,
};

namespace {

// The values are the effect numbers as they stand in the cells. A number without an entry, such as
// 8, falls through to the default cases and does nothing.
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

// For effect 14 the high four bits of the parameter choose the command and the low four are its
// argument: 0xA3 is FineVolumeUp by 3.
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

// A delay of 0 does not count as delayed: 0xD3 waits for tick 3, while 0xD0 is struck on tick 0
// like a plain note.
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
      heldPass(false) {
  // The song is still empty here, so playing becomes true but no ticker is installed.
  play();
}

ModPlayer::~ModPlayer() { unload(); }

void ModPlayer::unload() {
  // Must come first: stop takes the ticker away and needs the channel count of the song to silence
  // its voices before the instruments are released.
  stop();
  song = ModSong();
  channel.clear();
}

// Takes the song over and leaves s empty. The unload inside also stops playback, so play has to be
// called afterwards for the new song to sound.
void ModPlayer::adopt(ModSong&& s) {
  unload();
  song = std::move(s);
  s = ModSong();
  channel.assign(size_t(song.channels), ModChannel());
  // The player works on its own copy of the speed, since effect F changes it during playback.
  songSpeed = song.songSpeed;
}

// The suffix .tag, in lower case, selects the packed reader; anything else is read as a classic
// module. A classic file that cannot be read leaves the current song alone, while one that is read
// but refused leaves the player empty.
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

bool ModPlayer::loadTagFile(const char* fileName) {
  unload();
  ModSong s;
  if (!ModFile::readPacked(s, fileName)) return false;
  adopt(std::move(s));
  return true;
}

bool ModPlayer::save(const char* fileName) const { return ModFile::writePacked(song, fileName); }

// Starts from the top of the song, but does nothing while already playing; starting over needs a
// stop first.
void ModPlayer::play() {
  if (playing) return;
  currentOrder = 0;
  currentTick = 0;
  currentRow = 0;
  patternDelay = 0;
  heldPass = false;
  playing = true;
  if (!song.isEmpty() && mixer) mixer->installTicker(this, DefaultTickRate);
}

void ModPlayer::stop() {
  if (mixer) {
    // The ticker goes before the voices are stopped, so that no later tick starts them again.
    mixer->installTicker(nullptr, 0);
    for (int c = 0; c < song.channels; c++)
      if (Channel* v = voice(c)) v->stop();
  }
  playing = false;
}

void ModPlayer::setVolume(int v) { volume.store(int8_t(ModSong::clampVolume(v)), std::memory_order_relaxed); }

// Returns null without a mixer or for a channel beyond the mixer's voices. Callers test for that,
// so such a channel stays silent while its cells still steer the song.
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

// Plays one tick. Tick 0 of a row strikes the notes through playNote, later ticks run the
// continuing effects through tickEffect, and after songSpeed ticks the position moves to the next
// row. At speed 6 a row has ticks 0 to 5.
void ModPlayer::tick() {
  if (!playing || song.isEmpty()) return;
  if (currentOrder < 0 || currentOrder >= song.songLength) currentOrder = 0;

  // The position as this tick found it: a jump made by one channel moves the
  // song, but the channels after it still finish this tick on the old row.
  const int pattern = song.order[currentOrder];
  const int row = currentRow;
  const int t = currentTick;
  // A break to row 0 leaves currentRow at -1 until the row ends, so the row has to be checked
  // before it is used as an index.
  const bool cells = row >= 0 && row < ModSong::Rows && pattern >= 0 && pattern < song.patternCount;

  if (cells) {
    for (int c = 0; c < song.channels; c++) {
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
    // A delay of 2 makes the row last three passes. heldPass keeps tick 0 of the repeats from
    // calling playNote, which would strike the notes again and set the same delay anew without
    // end.
    if (patternDelay > 0) {
      patternDelay--;
      heldPass = true;
    } else {
      heldPass = false;
      currentRow = int8_t(currentRow + 1);
      if (currentRow >= ModSong::Rows) {
        currentRow = 0;
        currentOrder = int8_t(currentOrder + 1);
      }
      // The song repeats from its first order once the last one is done.
      if (currentOrder >= song.songLength) currentOrder = 0;
    }
  }
}

// Works in three stages: choose the instrument, strike the note, start the effect. tickExtended
// also calls it for retriggers and delayed notes; playExtended ignores both commands, so the
// repeated call only strikes the note.
void ModPlayer::playNote(int ch, ModNote* n) {
  if (ch < 0 || ch >= int(channel.size()) || !n) return;
  ModChannel& c = channel[ch];
  Channel* v = voice(ch);

  if (n->sampleNumber != 0 && n->sampleNumber <= ModSong::MaxSamples && song.sample[n->sampleNumber - 1]) {
    // The instrument stays with the channel, so a later cell with number 0 plays on with it.
    // Naming an instrument resets the volume even when the cell has no note.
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

  // With either portamento effect the note does not restart the waveform, as the sounding one is
  // to glide on.
  if (n->note >= 0 && n->note < ModSong::Notes && effect != TonePortamento && effect != PortamentoVolumeSlide &&
      c.sample) {
    // The table holds one row of periods per fine tune. Masking with 15 maps a negative fine tune
    // to the upper rows: -1 becomes row 15.
    const int period = ModSong::periodTable[(c.sample->fineTune & 15) * ModSong::Notes + n->note];
    c.amigaPeriod = n->amigaPeriod;
    c.note = n->note;
    if (v) v->start(c.sample->sample, amigaToHz(period), c.sample->loopStart, c.sample->loopLength);
    c.vibratoPos = c.vibratoNeg = 0;
    c.tremoloPos = c.tremoloNeg = 0;
  }

  switch (effect) {
    case TonePortamento:
      c.portaSpeed = uint8_t(xy);
      // A cell without a period keeps the earlier target, so a slide can run on over several rows.
      if (n->amigaPeriod) c.portaTarget = n->amigaPeriod;
      break;
    case Vibrato:
      // A parameter of 0 continues with the speed and depth set before.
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
      // The parameter counts blocks of 256, so 3 starts at 768. This has to follow the start
      // above, which begins the waveform.
      if (v) v->setPosition(xy * 256);
      break;
    case PositionJump:
      // A target past the end is held at the last order: in a song of 10 orders, 20 becomes 9.
      currentOrder = int8_t(xy < song.songLength ? xy : song.songLength - 1);
      break;
    case SetVolume:
      setVoiceVolume(ch, calcVolume(xy));
      break;
    case PatternBreak:
      currentOrder = int8_t(currentOrder + 1 >= song.songLength ? 0 : currentOrder + 1);
      // One less than the wanted row, because tick adds one when the row ends: parameter 5 stores
      // 4. A row beyond the pattern counts as row 0.
      currentRow = int8_t((xy < ModSong::Rows ? xy : 0) - 1);
      break;
    case Extended:
      playExtended(ch, x, y);
      break;
    // Tempo changes how often tick is called, not the ticks per row: 125 gives 125 * 7 = 875,
    // shifted right by 4 = 54. Without a mixer it has no effect.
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

// Runs the commands that act once, when the row is struck. The index is not checked here, as
// playNote has already done so.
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
      // Written to the shared instrument, so it reaches later notes of any channel that uses it.
      if (c.sample) c.sample->fineTune = int8_t(y);
      break;
    case PatternLoop:
      if (y == 0) {
        c.loopRow = currentRow;
      } else {
        // With y = 2 the counter goes to 2, then 1, then 0 on successive arrivals, jumping back on
        // the first two, so the section plays three times. The target is one row early because
        // tick adds one.
        if (c.loopCounter == 0)
          c.loopCounter = int8_t(y);
        else
          c.loopCounter--;
        if (c.loopCounter != 0) currentRow = int8_t(c.loopRow - 1);
      }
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
      // Ticks 1, 2, 3 play the first offset, the second offset and the plain note. Parameter 0x47
      // thus adds 4 and then 7 steps of the note table.
      const int step = currentTick % 3;
      if (step == 0) {
        if (c.amigaPeriod) setPitch(ch, amigaToHz(c.amigaPeriod));
      } else {
        // An offset past the top of the table holds the last period.
        int i = c.note + (step == 1 ? xy >> 4 : xy & 15);
        if (i >= ModSong::Notes) i = ModSong::Notes - 1;
        if (i < 0) i = 0;
        const int row = c.sample ? (c.sample->fineTune & 15) : 0;
        setPitch(ch, amigaToHz(ModSong::periodTable[row * ModSong::Notes + i]));
      }
      break;
    }
    case SlideUp:
      // The difference is taken as int, so it cannot wrap before the test: 120 less 10 gives 110
      // and is held at 113.
      c.amigaPeriod = uint16_t(c.amigaPeriod - xy < SlideUpLimit ? SlideUpLimit : c.amigaPeriod - xy);
      setPitch(ch, amigaToHz(c.amigaPeriod));
      break;
    case SlideDown:
      if (c.amigaPeriod > SlideDownLimit) c.amigaPeriod = SlideDownLimit;
      // The parameter is added after the limit, so the result may lie beyond it: 900 becomes 856,
      // and with 16 added 872.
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
      // With y = 3 the note is struck again on ticks 3, 6 and so on. Testing y first avoids a
      // division by zero.
      if (y != 0 && currentTick % y == 0) playNote(ch, n);
      break;
    case NoteCut:
      // Only the voice is silenced; c.volume is kept for later effects.
      if (currentTick == y) setVoiceVolume(ch, 0);
      break;
    case NoteDelay:
      // The tick must lie within the row: at speed 6 a delay of 6 or more is not reached and the
      // note stays unplayed.
      if (currentTick == y) playNote(ch, n);
      break;
    default:
      break;
  }
}

// Moves the period one step toward the target. From 428 toward 400 at speed 20 it goes to 408, 388
// and 408 again.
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
  // Only the voice is detuned; c.amigaPeriod stays, so the swing does not add up. Depth 8 at the
  // peak gives 8 * 255 >> 7 = 15 Hz.
  setPitch(ch, c.vibratoNeg ? hz - d : hz + d);
  c.vibratoPos = int8_t(c.vibratoPos + c.vibratoSpeed);
  // Speed is at most 15, so the position reaches at most 46 and one subtraction brings it back
  // into the table. Each wrap flips the sign, which makes a full wave 64 positions long.
  if (c.vibratoPos > 31) {
    c.vibratoPos = int8_t(c.vibratoPos - 32);
    c.vibratoNeg ^= 1;
  }
}

void ModPlayer::tremoloStep(int ch, ModChannel& c) {
  // The smaller shift suits volume units: depth 4 at the peak gives 4 * 255 >> 6 = 15. As with
  // vibrato, the base value c.volume is left unchanged.
  const int d = (c.tremoloDepth * sineTable[c.tremoloPos & 31]) >> 6;
  setVoiceVolume(ch, calcVolume(ModSong::clampVolume(c.tremoloNeg ? c.volume - d : c.volume + d)));
  c.tremoloPos = int8_t(c.tremoloPos + c.tremoloSpeed);
  if (c.tremoloPos > 31) {
    c.tremoloPos = int8_t(c.tremoloPos - 32);
    c.tremoloNeg ^= 1;
  }
}

// The upward nibble wins when both are set: 0x52 raises by 5 and ignores the 2. Unlike tremolo
// this changes c.volume itself, held within range, so 62 + 5 ends at 64.
void ModPlayer::volumeSlide(int ch, ModChannel& c, int xy) {
  const int x = xy >> 4, y = xy & 15;
  if (x)
    c.volume = int8_t(ModSong::clampVolume(c.volume + x));
  else if (y)
    c.volume = int8_t(ModSong::clampVolume(c.volume - y));
  setVoiceVolume(ch, calcVolume(c.volume));
}
