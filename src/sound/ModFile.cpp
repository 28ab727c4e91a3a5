#include "ModFile.h"

#include <cstdio>
#include <cstring>

#include "ByteOrder.h"
#include "DataFile.h"
#include "TagFile.h"

namespace {

typedef ModSong::ModNote ModNote;
typedef ModSong::ModSample ModSample;

using ByteOrder::readBE16;
using ByteOrder::readLE16;
using ByteOrder::writeLE16;

// Classic module layout.
const size_t TitleBytes = 20;
const size_t SampleHeaderBytes = 30;
const size_t SongLengthOffset = 950;
const size_t OrderOffset = 952;
const size_t OrderTableBytes = 128;
const size_t SignatureOffset = 1080;
const size_t PatternOffset = 1084;
const size_t ClassicNoteBytes = 4;
// Fields of a classic instrument header, after its 22-byte name.
const size_t SampleLengthField = 22;  // words, big-endian
const size_t SampleVolumeField = 25;
const size_t SampleLoopStartField = 26;   // words
const size_t SampleLoopLengthField = 28;  // words
// A loop of one word or less is how the trackers write "no loop".
const unsigned ShortestLoopBytes = 3;

// Packed layout.
enum PackedTag { HeaderTag = 0, OrderTag = 1, NotesTag = 2, SampleTag = 3, SampleDataTag = 4 };
enum PackedHeaderField { HeaderSongLength, HeaderSongSpeed, HeaderChannels, HeaderSampleCount, HeaderPatternCount,
                         HeaderBytes };
enum PackedSampleField { PackedFineTune = 0, PackedVolume = 1, PackedLength = 2, PackedLoopStart = 4,
                         PackedLoopLength = 6, PackedSampleBytes = 8 };
enum PackedNoteField { PackedSampleNumber = 0, PackedPeriod = 1, PackedNoteIndex = 3, PackedEffect = 5,
                       PackedParameter = 6, PackedNoteBytes = 7 };

unsigned clamp16(unsigned v) { return v > 0xFFFF ? 0xFFFF : v; }

int channelsOf(const unsigned char* signature) {
  if (!memcmp(signature, "M.K.", 4)) return 4;
  if (!memcmp(signature, "6CHN", 4)) return 6;
  if (!memcmp(signature, "8CHN", 4)) return 8;
  return 0;
}

// Reads a packed module one tag at a time. The tags must come exactly in the
// order they are written: each one is sized and checked by what the tags
// before it said.
class PackedReader {
public:
  PackedReader(TagFile& file, ModSong& song) : file(file), song(song) {}

  // False as soon as a tag is out of order, damaged or does not fit the song.
  bool read() {
    typedef bool (PackedReader::*TagReader)();
    static constexpr TagReader readers[] = {&PackedReader::readHeader, &PackedReader::readOrder,
                                            &PackedReader::readNotes, &PackedReader::readInstrument,
                                            &PackedReader::readWaveform};
    int expected = HeaderTag;
    for (;;) {
      const int id = file.readTag();
      if (id < HeaderTag || id > SampleDataTag) break;
      if (id != expected || !(this->*readers[id])()) return false;
      // Each instrument's waveform is followed by the next instrument.
      expected = id == SampleDataTag ? SampleTag : id + 1;
    }
    // A file that stops before its notes, between an instrument and its
    // waveform or inside a tag is as damaged as one with tags out of order.
    return expected == SampleTag && !file.endedInsideATag();
  }

private:
  TagFile& file;
  ModSong& song;
  int slot = 0;
  std::unique_ptr<ModSample> pending;

  bool readHeader() {
    unsigned char h[HeaderBytes];
    if (!file.readWhole(h, HeaderBytes) || int8_t(h[HeaderSongSpeed]) < 1) return false;
    if (!song.allocate(int8_t(h[HeaderChannels]), int8_t(h[HeaderSongLength]), int8_t(h[HeaderPatternCount])))
      return false;
    song.songSpeed = int8_t(h[HeaderSongSpeed]);
    return true;
  }

  bool readOrder() {
    std::vector<unsigned char> o(song.order.size());
    if (!file.readWhole(o.data(), unsigned(o.size()))) return false;
    for (size_t i = 0; i < o.size(); i++) {
      if (int8_t(o[i]) < 0 || int8_t(o[i]) >= song.patternCount) return false;
      song.order[i] = int8_t(o[i]);
    }
    return true;
  }

  bool readNotes() {
    std::vector<unsigned char> b(song.note.size() * PackedNoteBytes);
    if (!file.readWhole(b.data(), unsigned(b.size()))) return false;
    for (size_t i = 0; i < song.note.size(); i++) {
      const unsigned char* r = &b[i * PackedNoteBytes];
      ModNote& n = song.note[i];
      n.sampleNumber = r[PackedSampleNumber];
      n.amigaPeriod = readLE16(r + PackedPeriod);
      n.note = int16_t(readLE16(r + PackedNoteIndex));
      n.effectNumber = r[PackedEffect];
      n.effectParameter = r[PackedParameter];
      if (n.note < -1 || n.note >= ModSong::Notes) return false;
    }
    return true;
  }

  bool readInstrument() {
    unsigned char s[PackedSampleBytes];
    if (slot >= ModSong::MaxSamples || !file.readWhole(s, PackedSampleBytes)) return false;
    const int fineTune = int8_t(s[PackedFineTune]);
    if (fineTune < 0 || fineTune >= ModSong::FineTunes) return false;
    // Length 0 marks an empty slot kept to hold the numbering.
    const unsigned length = readLE16(s + PackedLength);
    if (length > 0)
      pending = std::make_unique<ModSample>(int(length), char(fineTune),
                                            char(ModSong::clampVolume(int8_t(s[PackedVolume]))),
                                            readLE16(s + PackedLoopStart), readLE16(s + PackedLoopLength));
    return true;
  }

  bool readWaveform() {
    const unsigned bytes = pending ? unsigned(pending->sample->bytes) : 0;
    unsigned char* data = pending ? reinterpret_cast<unsigned char*>(pending->sample->data) : nullptr;
    if (!file.readWhole(data, bytes)) return false;
    song.sample[slot++] = std::move(pending);
    return true;
  }
};

void decodeClassicNote(const unsigned char* c, ModNote& n) {
  n.sampleNumber = uint8_t((c[0] & 0xF0) | (c[2] >> 4));
  n.amigaPeriod = uint16_t((c[0] & 0x0F) << 8 | c[1]);
  n.note = int16_t(ModSong::noteIndex(n.amigaPeriod));
  n.effectNumber = uint8_t(c[2] & 0x0F);
  n.effectParameter = c[3];
}

bool readClassic(ModSong& song, const unsigned char* d, size_t size) {
  if (!d || size < PatternOffset) return false;
  const int channels = channelsOf(d + SignatureOffset);
  if (!channels) return false;

  // The file's own byte counts, to find each waveform even where an
  // instrument keeps less than the file holds.
  size_t fileBytes[ModSong::MaxSamples] = {};
  for (int i = 0; i < ModSong::MaxSamples; i++) {
    const unsigned char* h = d + TitleBytes + SampleHeaderBytes * i;
    const unsigned bytes = readBE16(h + SampleLengthField) * 2u;
    unsigned loopLength = readBE16(h + SampleLoopLengthField) * 2u;
    if (loopLength < ShortestLoopBytes) loopLength = 0;
    if (bytes <= 1) continue;
    fileBytes[i] = bytes;
    // Instruments from module files always get fine tune 0.
    song.sample[i] = std::make_unique<ModSample>(int(clamp16(bytes)), 0,
                                                 char(ModSong::clampVolume(h[SampleVolumeField])),
                                                 (unsigned short)clamp16(readBE16(h + SampleLoopStartField) * 2u),
                                                 (unsigned short)clamp16(loopLength));
  }

  // Order entries of 127 or more would name patterns the signed 8-bit count
  // cannot hold, or that the file never stores.
  const int songLength = d[SongLengthOffset];
  int highest = -1;
  for (int i = 0; i < songLength && size_t(i) < OrderTableBytes; i++) {
    const int entry = d[OrderOffset + i];
    if (entry >= ModSong::MaxPatterns) return false;
    if (entry > highest) highest = entry;
  }
  if (!song.allocate(channels, songLength, highest + 1)) return false;
  // The format starts every song at its default speed; the song sets
  // another with effect F.
  song.songSpeed = ModSong::DefaultSpeed;
  for (int i = 0; i < songLength; i++) song.order[i] = int8_t(d[OrderOffset + i]);

  const size_t cells = song.note.size();
  if (size - PatternOffset < cells * ClassicNoteBytes) return false;
  for (size_t i = 0; i < cells; i++) decodeClassicNote(d + PatternOffset + i * ClassicNoteBytes, song.note[i]);

  // Waveforms a file cuts short keep the silence they were cleared to: many
  // modules in circulation lose a few bytes of their last instrument.
  size_t at = PatternOffset + cells * ClassicNoteBytes;
  for (int i = 0; i < ModSong::MaxSamples; i++) {
    if (!song.sample[i]) continue;
    Game::SampleChunk* chunk = song.sample[i]->sample;
    const size_t available = size - at;
    const size_t inFile = fileBytes[i] < available ? fileBytes[i] : available;
    const size_t n = inFile < size_t(chunk->bytes) ? inFile : size_t(chunk->bytes);
    memcpy(chunk->data, d + at, n);
    at += inFile;
  }
  return true;
}

}  // namespace

bool ModFile::readModule(ModSong& song, const unsigned char* data, size_t size) {
  song = ModSong();
  if (readClassic(song, data, size)) return true;
  song = ModSong();
  return false;
}

bool ModFile::readPacked(ModSong& song, const char* fileName) {
  song = ModSong();
  if (!fileName) return false;
  TagFile file(fileName, MaxModuleBytes);
  if (PackedReader(file, song).read() && !song.isEmpty()) return true;
  song = ModSong();
  return false;
}

bool ModFile::readFile(const char* fileName, std::vector<unsigned char>& bytes) {
  return DataFile::read(fileName, MaxModuleBytes, bytes);
}

bool ModFile::writePacked(const ModSong& song, const char* fileName) {
  if (!fileName || song.channels < 1 || song.channels > ModSong::MaxChannels || song.songLength < 1 ||
      song.patternCount < 1 || song.order.size() != size_t(song.songLength) ||
      song.note.size() != size_t(song.patternCount) * ModSong::Rows * song.channels)
    return false;

  int present = 0;
  while (present < ModSong::MaxSamples && song.sample[present]) present++;
  int last = ModSong::MaxSamples - 1;
  while (last >= 0 && !song.sample[last]) last--;

  WriteTagFile file(fileName);
  bool ok = true;
  unsigned char header[HeaderBytes];
  header[HeaderSongLength] = (unsigned char)song.songLength;
  header[HeaderSongSpeed] = (unsigned char)song.songSpeed;
  header[HeaderChannels] = (unsigned char)song.channels;
  header[HeaderSampleCount] = (unsigned char)present;
  header[HeaderPatternCount] = (unsigned char)song.patternCount;
  ok &= file.writeTag(HeaderTag, header, HeaderBytes, 0);
  ok &= file.writeTag(OrderTag, reinterpret_cast<const unsigned char*>(song.order.data()), unsigned(song.songLength), 0);

  std::vector<unsigned char> b(song.note.size() * PackedNoteBytes);
  for (size_t i = 0; i < song.note.size(); i++) {
    const ModNote& n = song.note[i];
    unsigned char* r = &b[i * PackedNoteBytes];
    r[PackedSampleNumber] = n.sampleNumber;
    writeLE16(r + PackedPeriod, n.amigaPeriod);
    writeLE16(r + PackedNoteIndex, uint16_t(n.note));
    r[PackedEffect] = n.effectNumber;
    r[PackedParameter] = n.effectParameter;
  }
  ok &= file.writeTag(NotesTag, b.data(), unsigned(b.size()), 0);

  for (int i = 0; i <= last; i++) {
    const ModSample* s = song.sample[i].get();
    unsigned char r[PackedSampleBytes] = {};
    const unsigned bytes = s ? clamp16(unsigned(s->sample->bytes > 0 ? s->sample->bytes : 0)) : 0;
    if (s) {
      r[PackedFineTune] = (unsigned char)s->fineTune;
      r[PackedVolume] = (unsigned char)s->volume;
      writeLE16(r + PackedLength, uint16_t(bytes));
      writeLE16(r + PackedLoopStart, s->loopStart);
      writeLE16(r + PackedLoopLength, s->loopLength);
    }
    const unsigned char none = 0;
    ok &= file.writeTag(SampleTag, r, PackedSampleBytes, 0);
    ok &= file.writeTag(SampleDataTag, bytes ? reinterpret_cast<const unsigned char*>(s->sample->data) : &none, bytes, 0);
  }
  if (!ok) {
    file.discard();
    return false;
  }
  return file.commit();
}
