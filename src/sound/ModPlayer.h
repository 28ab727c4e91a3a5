// The game's music: a tracker-module player driven by the mixer's ticker.
//
// Songs come from classic 31-instrument module files ("M.K.", "6CHN", "8CHN";
// read only) or from the packed form kept in a tag file (read and written).
// Module channel c plays on mixer channel c; only the first MixerVoices module
// channels get a voice, because the mixer's channels 4 and 5 belong to the
// engine sound and the effects. Further channels of 6- and 8-channel songs are
// still stepped (their position and speed effects act) but are never heard.
//
// Effects that remember their parameter, so that 0 continues with the last
// one: 3 (the speed; its target comes from each note), 4 and 7 (speed and
// depth each on its own: 4x0 sets only the speed), 9 (the offset); 5 and 6
// continue 3 and 4 with their memories. Slides 1, 2, A, E1, E2, EA and EB have
// none: with 0 they do nothing, as every player of the classic format has it.
// Jumps, breaks and pattern loops take effect when their row has played out.
//
// Pitches are Amiga periods; amigaToHz turns them into playback rates with the
// NTSC clock. All arithmetic is integer. Everything but setVolume runs on the
// audio thread: the mixer calls tick() from inside its mixing loop, and the
// environment loads and stops songs between two mixed buffers.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "Mixer.h"
#include "ModSong.h"

class ModPlayer : public Ticker {
public:
  typedef ModSong::ModSample ModSample;
  typedef ModSong::ModNote ModNote;

  // Playback state of one module channel.
  struct ModChannel {
    ModSample* sample = nullptr;
    int8_t volume = ModSong::MaxVolume;
    uint16_t amigaPeriod = 0;
    int16_t note = 0;
    uint8_t portaSpeed = 0;
    uint16_t portaTarget = 0;
    bool glissando = false;
    int8_t vibratoDepth = 0;
    int8_t vibratoSpeed = 0;
    int8_t vibratoPos = 0;
    int8_t vibratoNeg = 0;
    int8_t tremoloDepth = 0;
    int8_t tremoloSpeed = 0;
    int8_t tremoloPos = 0;
    int8_t tremoloNeg = 0;
    int8_t arpeggioCounter = 0;
    int8_t loopRow = 0;
    int8_t loopCounter = 0;
    uint8_t sampleOffset = 0;  // the last parameter of effect 9
  };

  enum Limits {
    MixerVoices = 4,  // mixer channels the music may use: 0 … 3
  };

  // Twice the NTSC Amiga clock (3579545 Hz): a period p plays at
  // PeriodClock / (2 × p) Hz, so period 428 gives ModSong::ReferenceRate.
  static constexpr int PeriodClock = 7159090;

  // Half a sine wave for vibrato and tremolo: floor(255 × sin(π × i / 32)).
  static const uint8_t sineTable[32];

  Mixer* mixer;
  ModSong song;
  std::vector<ModChannel> channel;  // one per song channel
  int8_t songSpeed;  // ticks per row now: the song's own, until an effect changes it
  int8_t currentOrder;
  int8_t currentTick;
  int8_t currentRow;
  int8_t patternDelay;
  bool playing;
  std::atomic<int8_t> volume;  // written by the main thread
  bool heldPass;  // the row is being replayed by a pattern delay
  // Where the song goes when the current row has played out, set by position
  // jumps, pattern breaks and pattern loops; -1: on to the next row.
  int8_t jumpOrder;
  int8_t jumpRow;

  explicit ModPlayer(Mixer* mixer);
  virtual ~ModPlayer();

  ModPlayer(const ModPlayer&) = delete;
  ModPlayer& operator=(const ModPlayer&) = delete;

  // Loading and saving; the file forms themselves are ModFile's. A name
  // ending in ".tag" is a packed module. A classic module that cannot be
  // opened leaves the song loaded; every other failure leaves none.
  bool load(const char* file);
  bool loadTagFile(const char* fileName);
  // False when there is no song or the file could not be written whole.
  bool save(const char* fileName) const;
  // Reads and decodes a song file (packed when the name ends in ".tag")
  // without touching any player: the game decodes on the main thread and
  // hands the song whole to the audio thread. False, song empty, on failure.
  static bool decode(const char* file, ModSong& song);
  // Stops, takes the song (which is left empty) and sets up a fresh channel
  // state for each of its channels, starting at the song's own speed.
  void adopt(ModSong&& song);
  void unload();
  static unsigned short bigEndian16(unsigned short x) { return (unsigned short)((x >> 8) | (x << 8)); }

  // Playback.
  void play();
  void stop();
  void tick() override;
  void setVolume(int volume);
  int calcVolume(int v) const { return (v * volume.load(std::memory_order_relaxed)) >> 6; }
  static int amigaToHz(int period) { return period ? PeriodClock / (2 * period) : 0; }
  void playNote(int ch, ModNote* n);

  // The note of pattern p, row r, module channel c.
  ModNote* cell(int p, int r, int c) { return song.cell(p, r, c); }

private:
  // The mixer channel that voices module channel ch, or null when it has none.
  Channel* voice(int ch) const;
  void setPitch(int ch, int hz);
  void setVoiceVolume(int ch, int v);
  void tickEffect(int ch, ModNote* n);
  void tickExtended(int ch, ModNote* n);
  void playExtended(int ch, int x, int y);
  void nextRow();
  void arpeggioStep(int ch, ModChannel& c, int xy);
  void retrigger(int ch, ModChannel& c);
  void cut(int ch, ModChannel& c);
  void portamentoStep(int ch, ModChannel& c);
  void vibratoStep(int ch, ModChannel& c);
  void tremoloStep(int ch, ModChannel& c);
  void volumeSlide(int ch, ModChannel& c, int xy);
};
