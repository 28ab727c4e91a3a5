/*
 * Fills a ModPlayer from a classic module held in memory or from a packed tag file, and writes a
 * player's song out in the packed form. Both readers check the sizes they find, let allocateSong
 * create the arrays and then fill in order, notes and instruments. The packed form is a fixed
 * sequence of header, order and notes, followed by a pair of tags for each instrument slot. Writer
 * and reader share the same byte layouts, so a change to one needs the same change in the other.
 */
#include "ModFile.h"

#include <cstring>
#include <vector>

#include "ModPlayer.h"
#include "TagFile.h"

namespace {

typedef ModPlayer::ModNote ModNote;
typedef ModPlayer::ModSample ModSample;

const size_t TitleBytes = 20;
const size_t SampleHeaderBytes = 30;
// The offsets follow from one another: 20 title bytes and 31 headers of 30 bytes end at 950, the
// order table takes the 128 bytes from 952 to 1079, and the 4 signature bytes lead up to the
// patterns at 1084.
const size_t SongLengthOffset = 950;
const size_t OrderOffset = 952;
const size_t SignatureOffset = 1080;
const size_t PatternOffset = 1084;
const size_t ClassicNoteBytes = 4;

// These values are stored in the files and also give the range test in readPacked, so renumbering
// them would make existing files unreadable.
enum PackedTag { HeaderTag = 0, OrderTag = 1, NotesTag = 2, SampleTag = 3, SampleDataTag = 4 };
const unsigned HeaderBytes = 5;
// Fine tune and volume take one byte each, then length, loop start and loop length take two each:
// 2 + 3 * 2 = 8.
const unsigned PackedSampleBytes = 8;

// The bytes 01 AC give 428 here; le16 gets the same value from AC 01.
unsigned be16(const unsigned char* p) { return unsigned(p[0]) << 8 | p[1]; }
unsigned le16(const unsigned char* p) { return unsigned(p[1]) << 8 | p[0]; }
void putLe16(unsigned char* p, unsigned v) {
  p[0] = (unsigned char)(v & 0xFF);
  p[1] = (unsigned char)(v >> 8);
}

// Classic lengths are 16-bit counts of words, so doubling can pass 16 bits: 40000 words are 80000
// bytes and become 65535.
unsigned clamp16(unsigned v) { return v > 0xFFFF ? 0xFFFF : v; }
int clampVolume(int v) { return v < 0 ? 0 : (v > 64 ? 64 : v); }

// Returns 0 for a signature it does not know, which readModule takes as a refusal. The four bytes
// have no terminator, hence memcmp.
int channelsOf(const unsigned char* signature) {
  if (!memcmp(signature, "M.K.", 4)) return 4;
  if (!memcmp(signature, "6CHN", 4)) return 6;
  if (!memcmp(signature, "8CHN", 4)) return 8;
  return 0;
}

// Delivers exactly size bytes of the current tag, or false when the tag holds
// another amount or its data could not be read or unpacked whole.
bool readExact(TagFile& file, unsigned char* data, unsigned size) {
  if (file.getDataSize() != size) return false;
  // Gives readData a valid address when the tag is empty, since data may then be null.
  unsigned char none = 0;
  const unsigned got = file.readData(size ? data : &none, size);
  if (size == 0) return true;
  // The two kinds of tag report success differently: a compressed one by the number of bytes, a
  // plain one by a count of 1.
  return (file.tag.flags & TagFile::FlagCompressed) ? got == size : got == 1;
}

// Checks everything before it touches p. Song length and pattern count are kept in signed 8-bit
// fields, hence the limit of 127. The pointers are overwritten without being freed, so p must not
// hold a song yet. Order and notes start zeroed.
bool allocateSong(ModPlayer* p, int channels, int songLength, int patternCount) {
  if (channels < 1 || channels > ModPlayer::MaxChannels || songLength < 1 || songLength > 127 || patternCount < 1 ||
      patternCount > 127)
    return false;
  p->channels = channels;
  p->songLength = int8_t(songLength);
  p->patternCount = int8_t(patternCount);
  p->channel = new ModPlayer::ModChannel[channels];
  p->order = new int8_t[songLength]();
  p->note = new ModNote[size_t(patternCount) * ModPlayer::Rows * channels]();
  return true;
}

}  // namespace

bool ModFile::readModule(ModPlayer* p, const unsigned char* d, size_t size) {
  // This one size check covers each fixed offset read below, up to the signature, so only patterns
  // and waveforms need checks of their own.
  if (!p || !d || size < PatternOffset) return false;
  const int channels = channelsOf(d + SignatureOffset);
  if (!channels) return false;

  // The file's own byte counts, to find each waveform even where an
  // instrument keeps less than the file holds.
  size_t fileBytes[ModPlayer::MaxSamples] = {};
  for (int i = 0; i < ModPlayer::MaxSamples; i++) {
    const unsigned char* h = d + TitleBytes + SampleHeaderBytes * i;
    // The file counts in 16-bit words: a stored 1000 means 2000 bytes.
    const unsigned bytes = be16(h + 22) * 2;
    unsigned loopLength = be16(h + 28) * 2;
    // A loop of a single word is how module files say that the instrument does not loop.
    if (loopLength <= 2) loopLength = 0;
    if (bytes <= 1) continue;
    fileBytes[i] = bytes;
    // Instruments from module files always get fine tune 0.
    p->sample[i] = new ModSample(int(clamp16(bytes)), 0, char(clampVolume(h[25])), (unsigned short)clamp16(be16(h + 26) * 2),
                                 (unsigned short)clamp16(loopLength));
  }

  // Order entries of 127 or more would name patterns the signed 8-bit count
  // cannot hold, or that the file never stores.
  const int songLength = d[SongLengthOffset];
  // The file has no pattern count, so it is taken from the order: entries 0, 2, 1 give a highest
  // of 2 and thus 3 patterns. A song length of 0 leaves -1, hence 0 patterns, which allocateSong
  // refuses.
  int highest = -1;
  for (int i = 0; i < songLength && i < 128; i++) {
    const int entry = d[OrderOffset + i];
    if (entry >= 127) return false;
    if (entry > highest) highest = entry;
  }
  if (!allocateSong(p, channels, songLength, highest + 1)) return false;
  for (int i = 0; i < songLength; i++) p->order[i] = int8_t(d[OrderOffset + i]);

  const size_t cells = size_t(p->patternCount) * ModPlayer::Rows * channels;
  // The subtraction cannot wrap, as size was checked against PatternOffset. Unlike a short
  // waveform, a short pattern block refuses the whole module.
  if (size - PatternOffset < cells * ClassicNoteBytes) return false;
  const unsigned char* c = d + PatternOffset;
  for (size_t i = 0; i < cells; i++, c += ClassicNoteBytes) {
    ModNote& n = p->note[i];
    // The instrument number is split over two bytes. The cell 10 D6 2C 20 gives instrument 0x12 =
    // 18, period 0x0D6 = 214, effect 12 and parameter 32.
    n.sampleNumber = uint8_t((c[0] & 0xF0) | (c[2] >> 4));
    n.amigaPeriod = uint16_t((c[0] & 0x0F) << 8 | c[1]);
    n.note = int16_t(ModPlayer::noteIndex(n.amigaPeriod));
    n.effectNumber = uint8_t(c[2] & 0x0F);
    n.effectParameter = c[3];
  }

  // Waveforms a file cuts short keep the silence they were cleared to: many
  // modules in circulation lose a few bytes of their last instrument.
  size_t at = PatternOffset + cells * ClassicNoteBytes;
  for (int i = 0; i < ModPlayer::MaxSamples; i++) {
    if (!p->sample[i]) continue;
    Game::SampleChunk* chunk = p->sample[i]->sample;
    // Does not wrap, because at advances by no more than what is available.
    const size_t available = size - at;
    size_t n = fileBytes[i] < available ? fileBytes[i] : available;
    if (n > size_t(chunk->bytes)) n = size_t(chunk->bytes);
    memcpy(chunk->data, d + at, n);
    // Moves on by the length in the file, not by the bytes copied: after a waveform of 80000 bytes
    // cut to 65535, the next one still starts 80000 bytes further on.
    at += fileBytes[i] < available ? fileBytes[i] : available;
  }
  return true;
}

bool ModFile::readPacked(ModPlayer* p, const char* fileName) {
  if (!p || !fileName) return false;
  TagFile file(fileName);
  // The song held so far is dropped before the file has proved readable, so a failed load leaves
  // the player empty.
  p->unload();

  // The tags must come exactly in the order they are written: each one is
  // sized and checked by what the tags before it said.
  int expected = HeaderTag;
  int slot = 0;
  bool pendingSample = false;
  ModSample* pending = nullptr;
  bool ok = true;
  for (;;) {
    const int id = file.readTag();
    // An id outside the known range ends the reading without being an error in itself; the test
    // after the loop decides whether enough has arrived.
    if (id < HeaderTag || id > SampleDataTag) break;
    if (id != expected) {
      ok = false;
      break;
    }
    if (id == HeaderTag) {
      unsigned char h[HeaderBytes];
      // The short circuit keeps allocateSong from seeing bytes that were not read. Bytes of 128 or
      // more turn negative and are refused. The instrument count in h[3] is not used, as the slots
      // are counted by their tags.
      ok = readExact(file, h, HeaderBytes) && int8_t(h[1]) >= 1 &&
           allocateSong(p, int8_t(h[2]), int8_t(h[0]), int8_t(h[4]));
      if (ok) p->songSpeed = int8_t(h[1]);
      expected = OrderTag;
    } else if (id == OrderTag) {
      std::vector<unsigned char> o(size_t(p->songLength));
      ok = readExact(file, o.data(), unsigned(o.size()));
      for (size_t i = 0; ok && i < o.size(); i++) {
        // Each entry is later used as a pattern index, so it must name a pattern that exists.
        ok = int8_t(o[i]) >= 0 && int8_t(o[i]) < p->patternCount;
        p->order[i] = int8_t(o[i]);
      }
      expected = NotesTag;
    } else if (id == NotesTag) {
      const size_t cells = size_t(p->patternCount) * ModPlayer::Rows * p->channels;
      std::vector<unsigned char> b(cells * ModPlayer::PackedNoteBytes);
      ok = readExact(file, b.data(), unsigned(b.size()));
      for (size_t i = 0; ok && i < cells; i++) {
        const unsigned char* r = &b[i * ModPlayer::PackedNoteBytes];
        ModNote& n = p->note[i];
        n.sampleNumber = r[0];
        n.amigaPeriod = uint16_t(le16(r + 1));
        n.note = int16_t(le16(r + 3));
        n.effectNumber = r[5];
        n.effectParameter = r[6];
        // A stored FFFF comes back as -1, meaning no note; other values must lie within the note
        // table.
        ok = n.note >= -1 && n.note < ModPlayer::Notes;
      }
      expected = SampleTag;
    } else if (id == SampleTag) {
      unsigned char s[PackedSampleBytes];
      ok = slot < ModPlayer::MaxSamples && readExact(file, s, PackedSampleBytes) && int8_t(s[0]) >= 0 &&
           int8_t(s[0]) < ModPlayer::FineTunes;
      // Length 0 marks an empty slot kept to hold the numbering.
      if (ok && le16(s + 2) > 0)
        pending = new ModSample(int(le16(s + 2)), char(s[0]), char(clampVolume(int8_t(s[1]))),
                                (unsigned short)le16(s + 4), (unsigned short)le16(s + 6));
      // Kept apart from pending because an empty slot has no instrument, yet its data tag must
      // still follow.
      pendingSample = true;
      expected = SampleDataTag;
    } else {
      const unsigned bytes = pending ? unsigned(pending->sample->bytes) : 0;
      ok = readExact(file, pending ? reinterpret_cast<unsigned char*>(pending->sample->data) : nullptr, bytes);
      if (ok) {
        // Ownership passes to p here, and the null keeps the delete after the loop from freeing
        // the instrument. The slot advances for empty slots too, so the numbering holds.
        p->sample[slot++] = pending;
        pending = nullptr;
      }
      pendingSample = false;
      expected = SampleTag;
    }
    if (!ok) break;
  }
  // Frees an instrument whose waveform was missing or did not fit.
  delete pending;
  // A file that stops before its notes, or between an instrument and its
  // waveform, is as damaged as one with tags out of order.
  if (!ok || expected < SampleTag || pendingSample) {
    p->unload();
    return false;
  }
  return p->channels > 0;
}

bool ModFile::writePacked(const ModPlayer* p, const char* fileName) {
  if (!p || !fileName || p->channels < 1 || p->channels > 127 || !p->note || !p->order || !p->channel ||
      p->songLength < 1 || p->patternCount < 1)
    return false;

  // Counts only up to the first gap, while last finds the final used slot. With slots 0, 1 and 3
  // filled, present is 2 and last is 3, so four pairs are written and slot 2 goes out as an empty
  // one.
  int present = 0;
  while (present < ModPlayer::MaxSamples && p->sample[present]) present++;
  int last = ModPlayer::MaxSamples - 1;
  while (last >= 0 && !p->sample[last]) last--;

  WriteTagFile file(fileName);
  bool ok = true;
  const unsigned char header[HeaderBytes] = {(unsigned char)p->songLength, (unsigned char)p->songSpeed,
                                             (unsigned char)p->channels, (unsigned char)present,
                                             (unsigned char)p->patternCount};
  ok &= file.writeTag(HeaderTag, header, HeaderBytes, 0);
  ok &= file.writeTag(OrderTag, reinterpret_cast<const unsigned char*>(p->order), unsigned(p->songLength), 0);

  const size_t cells = size_t(p->patternCount) * ModPlayer::Rows * p->channels;
  std::vector<unsigned char> b(cells * ModPlayer::PackedNoteBytes);
  for (size_t i = 0; i < cells; i++) {
    const ModNote& n = p->note[i];
    unsigned char* r = &b[i * ModPlayer::PackedNoteBytes];
    r[0] = n.sampleNumber;
    putLe16(r + 1, n.amigaPeriod);
    putLe16(r + 3, uint16_t(n.note));
    r[5] = n.effectNumber;
    r[6] = n.effectParameter;
  }
  ok &= file.writeTag(NotesTag, b.data(), unsigned(b.size()), 0);

  for (int i = 0; i <= last; i++) {
    const ModSample* s = p->sample[i];
    unsigned char r[PackedSampleBytes] = {};
    // The length field has 16 bits. The same clamped count is used for the data tag, because
    // readPacked demands that the two agree.
    const unsigned bytes = s ? clamp16(unsigned(s->sample->bytes > 0 ? s->sample->bytes : 0)) : 0;
    if (s) {
      r[0] = (unsigned char)s->fineTune;
      r[1] = (unsigned char)s->volume;
      putLe16(r + 2, bytes);
      putLe16(r + 4, s->loopStart);
      putLe16(r + 6, s->loopLength);
    }
    const unsigned char none = 0;
    ok &= file.writeTag(SampleTag, r, PackedSampleBytes, 0);
    ok &= file.writeTag(SampleDataTag, bytes ? reinterpret_cast<const unsigned char*>(s->sample->data) : &none, bytes, 0);
  }
  return file.commit() && ok;
}
