// The two file forms of a song: classic modules built byte by byte, the packed
// tag form written and read back, and damaged or hostile files of both kinds.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <zlib.h>

#include "Mixer.h"
#include "ModBuilder.h"
#include "ModFile.h"
#include "ModPlayer.h"
#include "ModSong.h"
#include "SameSong.h"
#include "TagFile.h"
#include "TempFile.h"

namespace {

typedef std::vector<unsigned char> Bytes;

// Reads a file of these bytes as ModPlayer::load would: a name ending in
// ".tag" is a packed module.
bool loadBytes(ModSong& song, const Bytes& b, const char* name = "song.mod") {
  TempFile f(name);
  if (!f.write(b)) return false;
  const std::string n = name;
  // The size test comes first because n.size() - 4 would wrap round to a huge value for a name
  // under four characters. Only the very end counts: "a.mod.tag" goes to the packed reader and
  // "a.tag.mod" to the classic one.
  if (n.size() >= 4 && n.compare(n.size() - 4, 4, ".tag") == 0) return ModFile::readPacked(song, f.c_str());
  std::vector<unsigned char> data;
  // The classic path has two stages, file to memory and memory to song. If the first fails, the &&
  // leaves the song as the caller passed it.
  return ModFile::readFile(f.c_str(), data) && ModFile::readModule(song, data.data(), data.size());
}

// What a refused load has to leave behind: no instruments, channels, notes or order. patternCount,
// songLength and songSpeed are not looked at, so a test that relies on this says nothing about
// them.
bool isEmpty(const ModSong& song) {
  for (const auto& s : song.sample)
    if (s) return false;
  return song.channels == 0 && song.note.empty() && song.order.empty();
}

// A player must also have dropped its channel states, which would otherwise describe a song that
// is gone.
bool isEmpty(const ModPlayer& p) { return isEmpty(p.song) && p.channel.empty(); }

// Plays a song for `seconds` through a mixer: whatever the file held, this
// must stay inside the song's memory.
void playFor(ModSong&& song, int seconds) {
  // Declared before the player so that it is destroyed after it: the player holds a pointer to
  // this mixer.
  Mixer m(22050, 6);
  ModPlayer p(&m);
  // The song is moved into the player, so the caller must finish its own checks on it before
  // calling playFor.
  p.adopt(std::move(song));
  p.play();
  // 2205 mono frames at 22050 Hz are a tenth of a second, hence the ten renders for each second
  // below.
  std::vector<int16_t> out(2205);
  Game::SampleFormat format(16, 1);
  Game::SampleChunk chunk(&format, reinterpret_cast<Game::Sample8*>(out.data()), 2205, 22050);
  for (int i = 0; i < seconds * 10; i++) m.render(&chunk);
}

bool save(const ModSong& song, const TempFile& f) { return ModFile::writePacked(song, f.c_str()); }

// Instrument lengths and loops are given in words of two bytes: instrument 1 has 200 bytes, volume
// 50 and a loop of 80 bytes from byte 20. The arguments of set are pattern, row, channel,
// instrument, period, effect and parameter. PackedFormKeepsTheSong compares stored bytes with
// these very numbers, so a change here has to be made there too.
ModBuilder simpleSong() {
  ModBuilder m;
  m.addInstrument(1, 100, 50, 10, 40);
  m.addInstrument(2, 64, 64);
  m.set(0, 0, 0, 1, 428, 0, 0x37);
  m.set(0, 1, 1, 2, 339, 12, 0x20);
  m.set(0, 2, 3, 1, 113, 14, 0x93);
  return m;
}

TEST(ModFileTest, PeriodsDecodeToNoteIndexes) {
  // A period may miss its table entry by one in either direction and still get the note: 427, 428
  // and 429 all give 12, while 430 gives -1. The two ends of the table are tried the same way,
  // with 857 still note 0 and 858 none, 112 still note 35 and 111 none.
  const int cases[][2] = {{428, 12}, {429, 12}, {427, 12}, {430, -1}, {431, -1}, {0, -1}, {856, 0}, {857, 0},
                          {858, -1}, {113, 35}, {112, 35}, {111, -1}, {114, 35}, {808, 1}, {4095, -1}};
  for (const auto& c : cases) {
    EXPECT_EQ(ModSong::noteIndex(c[0]), c[1]) << c[0];
  }
}

TEST(ModFileTest, SignatureGivesTheChannelCount) {
  const struct {
    const char* signature;
    int channels;
  } cases[] = {{"M.K.", 4}, {"6CHN", 6}, {"8CHN", 8}, {"FLT4", 0}, {"M!K!", 0}, {"4CHN", 0}, {"m.k.", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.signature);
    ModBuilder m;
    m.signature = c.signature;
    // A refused signature still gets a well-formed body of four channels, so that the signature is
    // the only reason to refuse the file.
    m.channels = c.channels ? c.channels : 4;
    m.setPatterns(1);
    ModSong p;
    EXPECT_EQ(loadBytes(p, m.bytes()), c.channels != 0);
    EXPECT_EQ(p.channels, c.channels);
    // One cell for each of 64 rows in each channel. For a refused file this comes to 0, so it also
    // checks that no notes were left behind.
    EXPECT_EQ(p.note.size(), c.channels * 64u);
  }
}

TEST(ModFileTest, InstrumentHeaders) {
  ModBuilder m;
  m.addInstrument(2, 10, 40, 0, 1);   // loop of one word: no loop
  m.addInstrument(3, 1, 64);          // two bytes: present
  m.addInstrument(4, 20, 100, 2, 8);  // volume above 64
  m.instrument[3].fineTune = 5;       // not used: fine tune 0
  ModSong p;
  ASSERT_TRUE(loadBytes(p, m.bytes()));
  // Instrument numbers count from 1 and slots from 0, so instrument 2 is found in sample[1] and
  // slot 0 stays empty.
  EXPECT_EQ(p.sample[0], nullptr);
  ASSERT_NE(p.sample[1], nullptr);
  // The header counts words: 10 of them make 20 bytes. Loop start and loop length double in the
  // same way, 2 and 8 becoming 4 and 16 below.
  EXPECT_EQ(p.sample[1]->sample->length, 20);
  EXPECT_EQ(p.sample[1]->sample->format.bits, 8);
  EXPECT_EQ(p.sample[1]->volume, 40);
  EXPECT_EQ(p.sample[1]->loopLength, 0);
  ASSERT_NE(p.sample[2], nullptr);
  EXPECT_EQ(p.sample[2]->sample->length, 2);
  ASSERT_NE(p.sample[3], nullptr);
  EXPECT_EQ(p.sample[3]->sample->length, 40);
  EXPECT_EQ(p.sample[3]->loopStart, 4);
  EXPECT_EQ(p.sample[3]->loopLength, 16);
  EXPECT_EQ(p.sample[3]->fineTune, 0);
  // The header says 100, and the reader limits it to 64.
  EXPECT_EQ(p.sample[3]->volume, 64);
  for (int i = 4; i < 31; i++) EXPECT_EQ(p.sample[i], nullptr) << i;
  // The waveforms follow one another directly, skipping the empty slot.
  for (int k = 0; k < 20; k++) EXPECT_EQ((unsigned char)p.sample[1]->sample->data[k], ModBuilder::waveByte(1, k)) << k;
  // These bytes match only if the reader has stepped over exactly the 20 bytes of instrument 2 and
  // the 2 bytes of instrument 3, so a wrong length in either shows up here.
  for (int k = 0; k < 40; k++) EXPECT_EQ((unsigned char)p.sample[3]->sample->data[k], ModBuilder::waveByte(3, k)) << k;
}

TEST(ModFileTest, CellsDecode) {
  ModBuilder m;
  // 0x1F needs both halves of the instrument number, which a classic cell stores in two different
  // bytes. The period is one off the table: the raw 429 must be kept although the note becomes 12.
  m.set(0, 5, 2, 0x1F, 429, 0xE, 0x93);
  // The last cell of the pattern. 0xABC uses all three hex digits of the period and 0xFF the whole
  // parameter, so a lost bit in either would show.
  m.set(0, 63, 3, 0x10, 0xABC, 0x3, 0xFF);
  ModSong p;
  ASSERT_TRUE(loadBytes(p, m.bytes()));
  const ModSong::ModNote* n = p.cell(0, 5, 2);
  EXPECT_EQ(n->sampleNumber, 0x1F);
  EXPECT_EQ(n->amigaPeriod, 429);
  EXPECT_EQ(n->note, 12);
  EXPECT_EQ(n->effectNumber, 0xE);
  EXPECT_EQ(n->effectParameter, 0x93);
  n = p.cell(0, 63, 3);
  EXPECT_EQ(n->sampleNumber, 0x10);
  EXPECT_EQ(n->amigaPeriod, 0xABC);
  EXPECT_EQ(n->note, -1);
  EXPECT_EQ(n->effectNumber, 3);
  EXPECT_EQ(n->effectParameter, 0xFF);
  n = p.cell(0, 0, 0);
  EXPECT_EQ(n->sampleNumber, 0);
  EXPECT_EQ(n->amigaPeriod, 0);
  // An empty cell has to be -1, because 0 is a real note, the one for period 856.
  EXPECT_EQ(n->note, -1);
}

TEST(ModFileTest, PatternCountComesFromTheSongsOrderEntries) {
  // Song length 2 with entries 0 and 3: four patterns are read.
  ModBuilder m;
  m.songLength = 2;
  m.orders[1] = 3;
  m.setPatterns(4);
  m.set(3, 63, 3, 0, 0, 0xF, 0x42);
  m.addInstrument(1, 8);
  ModSong p;
  ASSERT_TRUE(loadBytes(p, m.bytes()));
  EXPECT_EQ(p.patternCount, 4);
  EXPECT_EQ(p.songLength, 2);
  EXPECT_EQ(p.order[1], 3);
  EXPECT_EQ(p.cell(3, 63, 3)->effectParameter, 0x42);
  // The waveforms start right after the last pattern read. If the reader counted too few patterns,
  // this byte would come from pattern data.
  EXPECT_EQ((unsigned char)p.sample[0]->sample->data[0], ModBuilder::waveByte(0, 0));
  // Pattern 5, named only past the song length, is not looked for.
  m.orders[2] = 5;
  // Loads into the song that is already filled, so this also checks that a second load replaces
  // the first.
  ASSERT_TRUE(loadBytes(p, m.bytes()));
  EXPECT_EQ(p.patternCount, 4);
  for (int k = 0; k < 16; k++) EXPECT_EQ((unsigned char)p.sample[0]->sample->data[k], ModBuilder::waveByte(0, k));
}

TEST(ModFileTest, DamagedClassicFiles) {
  // The headers take 1084 bytes, and the one pattern takes 64 rows of 4 channels with 4 bytes
  // each, 1024 in all. The first waveform therefore starts at 2108. The cases below also poke byte
  // 950, the song length, and the order table from byte 952 on.
  const size_t patternEnd = 1084 + 64 * 4 * 4;
  const struct Case {
    const char* name;
    std::function<void(Bytes&)> damage;
    bool loads;
    std::function<void(const ModSong&)> check;
  } cases[] = {
      {"empty file", [](Bytes& b) { b.clear(); }, false, nullptr},
      {"cut inside the instrument headers", [](Bytes& b) { b.resize(600); }, false, nullptr},
      {"cut inside the signature", [](Bytes& b) { b.resize(1083); }, false, nullptr},
      {"patterns cut short", [&](Bytes& b) { b.resize(patternEnd - 1); }, false, nullptr},
      {"song length 0", [](Bytes& b) { b[950] = 0; }, false, nullptr},
      {"song length 128", [](Bytes& b) { b[950] = 128; }, false, nullptr},
      {"song length 255", [](Bytes& b) { b[950] = 255; }, false, nullptr},
      {"order entry 128 in the song", [](Bytes& b) { b[952] = 128; }, false, nullptr},
      {"order entry 255 in the song", [](Bytes& b) { b[952] = 255; }, false, nullptr},
      {"order entry 127: 128 patterns do not fit", [](Bytes& b) { b[952] = 127; }, false, nullptr},
      {"order entry 200 past the song length", [](Bytes& b) { b[953] = 200; }, true,
       [](const ModSong& p) { EXPECT_EQ(p.patternCount, 1); }},
      {"order table naming patterns the file lacks",
       [](Bytes& b) {
         b[950] = 2;
         // Entry 100 is now inside the song, so 101 patterns would be needed and the file has one.
         // The case before this, with its bad entry beyond the song length, loads.
         b[953] = 100;
       },
       false, nullptr},
      {"waveforms cut short are silent where cut",
       [&](Bytes& b) { b.resize(patternEnd + 150); }, true,
       [](const ModSong& p) {
         // The length stays the 200 bytes the header promises, although only 150 are in the file.
         // Bytes 0 to 149 are the real waveform, the rest is zero, and the second instrument,
         // which has no data at all, is silent from its first byte.
         EXPECT_EQ(p.sample[0]->sample->length, 200);
         EXPECT_EQ((unsigned char)p.sample[0]->sample->data[149], ModBuilder::waveByte(0, 149));
         EXPECT_EQ(p.sample[0]->sample->data[150], 0);
         EXPECT_EQ(p.sample[0]->sample->data[199], 0);
         EXPECT_EQ(p.sample[1]->sample->data[0], 0);
       }},
      {"huge lengths with no data",
       [](Bytes& b) {
         // Each instrument header is 30 bytes long and the first starts at byte 20, with the
         // length in words at offset 22. 0xFFFF words would be 131070 bytes; the reader is
         // expected to stop at 65535.
         for (int i = 0; i < 31; i++) b[20 + 30 * i + 22] = b[20 + 30 * i + 23] = 0xFF;
       },
       true,
       [](const ModSong& p) {
         for (int i = 0; i < 31; i++) {
           ASSERT_NE(p.sample[i], nullptr);
           EXPECT_EQ(p.sample[i]->sample->length, 65535);
         }
         EXPECT_EQ(p.sample[30]->sample->data[65534], 0);
       }},
      {"loop past the end",
       [](Bytes& b) {
         // Offsets 26 and 27 hold the loop start, 28 and 29 the loop length, high byte first. The
         // second instrument gets a start of 20 words and a length of 100, that is 40 and 200
         // bytes, so its loop would end at 240 in a waveform of 200.
         b[20 + 26] = b[20 + 27] = b[20 + 28] = b[20 + 29] = 0xFF;
         b[20 + 30 + 26] = 0;
         b[20 + 30 + 27] = 20;
         b[20 + 30 + 29] = 100;
       },
       true,
       [](const ModSong& p) {
         // The reader limits each value to 65535 but does not fit the loop to the waveform.
         // Playing the song afterwards shows whether the mixing copes with such a loop.
         EXPECT_EQ(p.sample[0]->loopStart, 65535);
         EXPECT_EQ(p.sample[0]->loopLength, 65535);
         EXPECT_EQ(p.sample[1]->loopStart, 40);
         EXPECT_EQ(p.sample[1]->loopLength, 200);
       }},
      {"instrument numbers above 31 and periods off the table",
       [](Bytes& b) {
         // Every cell gets instrument 255 and period 0xFFF, while the effect number runs through
         // all sixteen values from cell to cell and the parameter follows the low byte of the file
         // offset.
         for (size_t i = 1084; i < patternEnd; i += 4) {
           b[i] = 0xFF;
           b[i + 1] = 0xFF;
           b[i + 2] = 0xF0 | (i / 4 % 16);
           b[i + 3] = uint8_t(i);
         }
       },
       true, nullptr},
  };
  ModBuilder m;
  m.addInstrument(1, 100, 64, 0, 100);
  m.addInstrument(2, 100, 64, 0, 0);
  // The undamaged song uses both instruments, all 36 table periods and all sixteen effect numbers,
  // so that any damaged file which still loads gives the player real work.
  for (int r = 0; r < 64; r++) m.set(0, r, r % 4, 1 + r % 2, ModSong::periodTable[r % 36], r % 16, r * 3);
  const Bytes good = m.bytes();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes b = good;
    c.damage(b);
    ModSong p;
    ASSERT_EQ(loadBytes(p, b), c.loads);
    if (!c.loads) {
      EXPECT_TRUE(isEmpty(p));
      continue;
    }
    if (c.check) c.check(p);
    // Comes last because it moves the song away.
    playFor(std::move(p), 3);
  }
}

TEST(ModFileTest, FailedLoadsAndThePreviousSong) {
  ModPlayer p(nullptr);
  TempFile good("good.mod");
  ASSERT_TRUE(good.write(simpleSong().bytes()));
  ASSERT_TRUE(p.load(good.c_str()));
  // A file that cannot be opened leaves the song loaded.
  EXPECT_FALSE(p.load("/nonexistent/song.mod"));
  EXPECT_EQ(p.song.channels, 4);
  EXPECT_FALSE(p.load(nullptr));
  EXPECT_EQ(p.song.channels, 4);
  // One that opens but is no module has already replaced it.
  ModBuilder bad = simpleSong();
  // Everything but the signature is still valid, so the file opens and reads in full before it is
  // refused.
  bad.signature = "FLT4";
  TempFile badFile("bad.mod");
  ASSERT_TRUE(badFile.write(bad.bytes()));
  EXPECT_FALSE(p.load(badFile.c_str()));
  EXPECT_TRUE(isEmpty(p));
  // A packed file that is missing leaves no song either.
  ASSERT_TRUE(p.load(good.c_str()));
  EXPECT_FALSE(p.load("/nonexistent/song.tag"));
  EXPECT_TRUE(isEmpty(p));
}

// --- the packed form --------------------------------------------------------

TEST(ModFileTest, PackedFormKeepsTheSong) {
  ModBuilder m = simpleSong();
  m.songLength = 3;
  m.orders[1] = 1;
  m.orders[2] = 0;
  m.setPatterns(2);
  m.set(0, 0, 0, 1, 428, 0, 0x37);
  m.set(1, 7, 2, 2, 431, 4, 0x8F);  // a period off the table keeps note -1
  m.set(1, 63, 3, 0, 113, 15, 0x06);
  ModSong a;
  ASSERT_TRUE(loadBytes(a, m.bytes()));
  EXPECT_EQ(a.songSpeed, 6) << "a classic module starts at the format's default speed";
  // Differs from the default of 6, so that equality after reading back proves the speed was
  // stored.
  a.songSpeed = 5;
  a.sample[0]->fineTune = 9;  // as effect E59 leaves it
  TempFile packed("song.mod.tag");
  ASSERT_TRUE(save(a, packed));

  ModSong b;
  ASSERT_TRUE(ModFile::readPacked(b, packed.c_str()));
  expectSameSong(a, b);
  EXPECT_EQ(b.cell(1, 7, 2)->note, -1);

  // The layout: tags 0 … 4 with the sizes the header promises.
  TagFile f(packed.c_str());
  // Pairs of tag and size: the song header, one byte for each order entry, then 448 bytes for each
  // channel of a pattern, which is 64 rows of 7 bytes. Each instrument follows as 8 header bytes
  // and its waveform, here 200 and 128 bytes.
  const int expected[][2] = {{0, 5}, {1, 3}, {2, 2 * 4 * 448}, {3, 8}, {4, 200}, {3, 8}, {4, 128}};
  for (const auto& e : expected) {
    ASSERT_EQ(f.readTag(), e[0]);
    ASSERT_EQ(f.getDataSize(), unsigned(e[1]));
    Bytes data(static_cast<size_t>(e[1]));
    f.readData(data.data(), unsigned(data.size()));
    if (e[0] == 0) {
      // Song length 3, speed 5, 4 channels, 2 instruments present from slot 0 on, and 2 patterns.
      EXPECT_EQ(data, (Bytes{3, 5, 4, 2, 2}));
    } else if (e[0] == 3 && data[2] == 200) {
      // Fine tune 9 and volume 50 take one byte each; length 200, loop start 20 and loop length 80
      // take two bytes each, low byte first.
      EXPECT_EQ(data, (Bytes{9, 50, 200, 0, 20, 0, 80, 0}));
    } else if (e[0] == 2) {
      // Pattern 1, row 7, channel 2: instrument 2, period 431, note -1, 4, 8F.
      const unsigned char* r = &data[((64 + 7) * 4 + 2) * 7];
      // 431 is 0x01AF and is stored as AF 01. The note takes two bytes as well, so -1 becomes FF
      // FF.
      EXPECT_EQ(Bytes(r, r + 7), (Bytes{2, 0xAF, 0x01, 0xFF, 0xFF, 4, 0x8F}));
    }
  }
  EXPECT_EQ(f.readTag(), -1);
}

TEST(ModFileTest, PackedSixChannelSong) {
  ModBuilder m;
  m.signature = "6CHN";
  m.channels = 6;
  m.setPatterns(1);
  m.set(0, 10, 5, 1, 214, 10, 0x01);
  m.addInstrument(1, 4);
  ModSong a, b;
  ASSERT_TRUE(loadBytes(a, m.bytes()));
  TempFile packed("six.tag");
  ASSERT_TRUE(save(a, packed));
  ASSERT_TRUE(ModFile::readPacked(b, packed.c_str()));
  EXPECT_EQ(b.channels, 6);
  expectSameSong(a, b);
  // Halving a period goes up twelve notes: 428 is note 12, so 214 is note 24.
  EXPECT_EQ(b.cell(0, 10, 5)->note, 24);
}

TEST(ModFileTest, PackedFormKeepsInstrumentNumbersAcrossGaps) {
  // Instruments in slots 2 and 5 only: the empty slots below the last one are
  // written as instruments of length 0, which read back as empty slots.
  ModBuilder m;
  m.addInstrument(2, 10, 20);
  m.addInstrument(5, 30, 40, 1, 10);
  m.set(0, 0, 0, 5, 428, 0, 0);
  ModSong a, b;
  ASSERT_TRUE(loadBytes(a, m.bytes()));
  TempFile packed("gaps.tag");
  ASSERT_TRUE(save(a, packed));
  ASSERT_TRUE(ModFile::readPacked(b, packed.c_str()));
  expectSameSong(a, b);
  EXPECT_EQ(b.sample[4]->volume, 40);

  TagFile f(packed.c_str());
  int instruments = 0;
  for (int id; (id = f.readTag()) >= 0;) {
    // The extra byte keeps the buffer from being empty, so data() points at real memory even for a
    // tag that holds nothing.
    Bytes data(f.getDataSize() + 1);
    f.readData(data.data(), unsigned(data.size()));
    if (id == 0) {
      EXPECT_EQ(data[3], 0);  // nothing present from slot 0 on
    }
    instruments += id == 3;
  }
  // Slots 0 to 4 are all written although only two have sound. The header's count of 0 is
  // therefore no guide to how many instrument tags follow.
  EXPECT_EQ(instruments, 5);
}

TEST(ModFileTest, SaveReportsWhatItCouldNotDo) {
  ModSong p;
  TempFile packed("nothing.tag");
  EXPECT_FALSE(save(p, packed));  // no song
  ASSERT_TRUE(loadBytes(p, simpleSong().bytes()));
  EXPECT_FALSE(ModFile::writePacked(p, "/nonexistent/dir/song.tag"));
  EXPECT_FALSE(ModFile::writePacked(p, nullptr));
  EXPECT_TRUE(save(p, packed));
  // The player saves the song it holds.
  ModPlayer player(nullptr);
  EXPECT_FALSE(player.save(packed.c_str()));
  player.adopt(std::move(p));
  EXPECT_TRUE(player.save(packed.c_str()));
}

// A packed file put together tag by tag, each tag stored plain.
struct Packed {
  // Song length, speed, channels, instruments present from slot 0 on, patterns. The damage cases
  // change these bytes by index.
  Bytes header = {1, 6, 4, 1, 1};
  Bytes order = {0};
  Bytes notes;
  std::vector<Bytes> instruments;  // tag 3 then tag 4 data, alternating
  Packed() {
    for (int i = 0; i < 64 * 4; i++) {
      // Instrument, period 428 low byte first, note 12 in two bytes, effect and parameter. The
      // instrument runs through 0, 1 and 2, and 2 has no waveform in this file, so a note naming
      // an empty slot must not stop a load.
      const unsigned char r[7] = {uint8_t(i % 3), 0xAC, 0x01, 12, 0, 0, 0};
      notes.insert(notes.end(), r, r + 7);
    }
    instruments = {{0, 64, 10, 0, 0, 0, 0, 0}, Bytes(10, 7)};
  }
  static void tag(Bytes& out, int id, const Bytes& data) {
    // The id sits in the top byte and the size below it, written low byte first. The 1792 bytes of
    // notes under tag 2 give 0x02000700, stored as 00 07 00 02.
    const uint32_t h = uint32_t(id) << 24 | uint32_t(data.size());
    for (int i = 0; i < 4; i++) out.push_back(uint8_t(h >> (8 * i)));
    out.insert(out.end(), data.begin(), data.end());
  }
  Bytes bytes() const {
    Bytes b = {'T', 'A', 'G', '1'};
    tag(b, 0, header);
    tag(b, 1, order);
    tag(b, 2, notes);
    // The tag number comes from the position in the list alone: even entries are written as
    // headers, odd ones as waveforms.
    for (size_t i = 0; i < instruments.size(); i++) tag(b, i % 2 ? 4 : 3, instruments[i]);
    return b;
  }
};

// Builds a tag whose data is deflated by zlib. The claimed unpacked size is a separate argument so
// that a case can promise more than the data gives.
Bytes compressedTag(int id, const Bytes& data, uint32_t claimed) {
  uLongf len = compressBound(data.size());
  Bytes z(len);
  compress(z.data(), &len, data.data(), data.size());
  // compressBound gave the worst case; compress has since set len to the size really used.
  z.resize(len);
  Bytes out;
  // Bit 28 marks the data as compressed. It shares the top byte with the id, so tag 2 becomes 0x12
  // there. The size in the low bits is that of the compressed data, without the four bytes of
  // claimed size that follow.
  const uint32_t h = uint32_t(id) << 24 | 1u << 28 | uint32_t(z.size());
  for (int i = 0; i < 4; i++) out.push_back(uint8_t(h >> (8 * i)));
  for (int i = 0; i < 4; i++) out.push_back(uint8_t(claimed >> (8 * i)));
  out.insert(out.end(), z.begin(), z.end());
  return out;
}

TEST(ModFileTest, DamagedPackedFiles) {
  const struct Case {
    const char* name;
    std::function<Bytes()> make;
    bool loads;
  } cases[] = {
      {"a sound file", [] { return Packed().bytes(); }, true},
      {"bad magic", [] { Bytes b = Packed().bytes(); b[3] = '2'; return b; }, false},
      {"only the magic", [] { return Bytes{'T', 'A', 'G', '1'}; }, false},
      {"header only", [] { Bytes b = Packed().bytes(); b.resize(4 + 4 + 5); return b; }, false},
      {"no notes", [] { Bytes b = Packed().bytes(); b.resize(4 + 9 + 5); return b; }, false},
      {"cut inside the notes", [] { Bytes b = Packed().bytes(); b.resize(4 + 9 + 5 + 4 + 900); return b; }, false},
      {"cut inside a waveform", [] { Bytes b = Packed().bytes(); b.pop_back(); return b; }, false},
      {"cut two bytes into a further instrument's tag header",
       [] {
         Packed p;
         Bytes b = p.bytes();
         Packed::tag(b, 3, p.instruments[0]);
         // The added tag has 4 header bytes and 8 of data; taking off 10 leaves two bytes of its
         // header. A file ending right after a waveform loads, so the reader has to tell a clean
         // end from a broken tag header.
         b.resize(b.size() - 8 - 2);
         return b;
       },
       false},
      {"cut one byte into the notes' tag header",
       [] {
         Packed p;
         Bytes b = {'T', 'A', 'G', '1'};
         Packed::tag(b, 0, p.header);
         Packed::tag(b, 1, p.order);
         b.push_back(0);
         return b;
       },
       false},
      {"header of 4 bytes", [] { Packed p; p.header.pop_back(); return p.bytes(); }, false},
      {"header of 6 bytes", [] { Packed p; p.header.push_back(0); return p.bytes(); }, false},
      {"no channels", [] { Packed p; p.header[2] = 0; return p.bytes(); }, false},
      {"nine channels", [] { Packed p; p.header[2] = 9; return p.bytes(); }, false},
      {"negative channels", [] { Packed p; p.header[2] = 0xFC; return p.bytes(); }, false},
      {"song length 0", [] { Packed p; p.header[0] = 0; p.order.clear(); return p.bytes(); }, false},
      {"negative song length", [] { Packed p; p.header[0] = 0x80; return p.bytes(); }, false},
      {"no patterns", [] { Packed p; p.header[4] = 0; p.notes.clear(); return p.bytes(); }, false},
      {"speed 0", [] { Packed p; p.header[1] = 0; return p.bytes(); }, false},
      {"negative speed", [] { Packed p; p.header[1] = 0xF0; return p.bytes(); }, false},
      {"order entry naming a pattern not stored", [] { Packed p; p.order[0] = 1; return p.bytes(); }, false},
      {"negative order entry", [] { Packed p; p.order[0] = 0xFF; return p.bytes(); }, false},
      {"order table longer than the song", [] { Packed p; p.order.push_back(0); return p.bytes(); }, false},
      {"notes for more patterns than the header says",
       [] { Packed p; p.notes.insert(p.notes.end(), p.notes.begin(), p.notes.end()); return p.bytes(); }, false},
      {"notes one record short", [] { Packed p; p.notes.resize(p.notes.size() - 7); return p.bytes(); }, false},
      {"note index 36", [] { Packed p; p.notes[3] = 36; return p.bytes(); }, false},
      {"note index -2", [] { Packed p; p.notes[3] = 0xFE; p.notes[4] = 0xFF; return p.bytes(); }, false},
      {"note index -1", [] { Packed p; p.notes[3] = 0xFF; p.notes[4] = 0xFF; return p.bytes(); }, true},
      {"fine tune 16", [] { Packed p; p.instruments[0][0] = 16; return p.bytes(); }, false},
      {"negative fine tune", [] { Packed p; p.instruments[0][0] = 0xFF; return p.bytes(); }, false},
      {"waveform shorter than its header", [] { Packed p; p.instruments[1].pop_back(); return p.bytes(); }, false},
      {"waveform longer than its header", [] { Packed p; p.instruments[1].push_back(0); return p.bytes(); }, false},
      {"instrument without its waveform", [] { Packed p; p.instruments.pop_back(); return p.bytes(); }, false},
      {"two instrument headers in a row",
       [] { Packed p; p.instruments.insert(p.instruments.begin(), p.instruments[0]); return p.bytes(); }, false},
      {"thirty-two instruments",
       [] {
         Packed p;
         // With the pair already there this makes 32, one more than a song has slots for. The next
         // case adds 30 pairs and just fits.
         for (int i = 0; i < 31 * 2; i++) p.instruments.push_back(p.instruments[i % 2]);
         return p.bytes();
       },
       false},
      {"thirty-one instruments",
       [] {
         Packed p;
         for (int i = 0; i < 30 * 2; i++) p.instruments.push_back(p.instruments[i % 2]);
         return p.bytes();
       },
       true},
      {"order before the header",
       [] {
         Packed p;
         Bytes b = {'T', 'A', 'G', '1'};
         Packed::tag(b, 1, p.order);
         Packed::tag(b, 0, p.header);
         Packed::tag(b, 2, p.notes);
         return b;
       },
       false},
      {"notes before the order",
       [] {
         Packed p;
         Bytes b = {'T', 'A', 'G', '1'};
         Packed::tag(b, 0, p.header);
         Packed::tag(b, 2, p.notes);
         Packed::tag(b, 1, p.order);
         return b;
       },
       false},
      {"two headers",
       [] {
         Packed p;
         Bytes b = {'T', 'A', 'G', '1'};
         Packed::tag(b, 0, p.header);
         Packed::tag(b, 0, p.header);
         return b;
       },
       false},
      {"waveform without an instrument header",
       [] {
         Packed p;
         // With the list empty, the tag 4 added below directly follows the notes.
         p.instruments.clear();
         Bytes b = p.bytes();
         Packed::tag(b, 4, Bytes(10, 7));
         return b;
       },
       false},
      {"an unknown tag after the notes ends the song there",
       [] {
         Packed p;
         p.instruments.clear();
         Bytes b = p.bytes();
         Packed::tag(b, 7, {1, 2, 3});
         // A waveform without a header before it is refused in the case above. That this file
         // loads shows that nothing after the unknown tag is read.
         Packed::tag(b, 4, {1, 2, 3});
         return b;
       },
       true},
      {"compressed notes that unpack short",
       [] {
         Packed p;
         Bytes b = {'T', 'A', 'G', '1'};
         Packed::tag(b, 0, p.header);
         Packed::tag(b, 1, p.order);
         // Leaves out the last byte before compressing but still claims the full 1792, so 1791
         // come out.
         Bytes t = compressedTag(2, Bytes(p.notes.begin(), p.notes.end() - 1), uint32_t(p.notes.size()));
         b.insert(b.end(), t.begin(), t.end());
         return b;
       },
       false},
      {"compressed notes that unpack whole",
       [] {
         Packed p;
         Bytes b = {'T', 'A', 'G', '1'};
         Packed::tag(b, 0, p.header);
         Packed::tag(b, 1, p.order);
         // The counterpart of the case before: the same tag with all its data loads, so that one
         // is refused for the missing byte and not for being compressed.
         Bytes t = compressedTag(2, p.notes, uint32_t(p.notes.size()));
         b.insert(b.end(), t.begin(), t.end());
         return b;
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModSong p;
    ASSERT_EQ(loadBytes(p, c.make(), "song.tag"), c.loads);
    if (!c.loads) {
      EXPECT_TRUE(isEmpty(p));
      continue;
    }
    playFor(std::move(p), 2);
  }
  ModSong p;
  EXPECT_FALSE(ModFile::readPacked(p, "/nonexistent/song.tag"));
  EXPECT_TRUE(isEmpty(p));
}

TEST(ModFileTest, LoadChoosesTheReaderByName) {
  ModPlayer p(nullptr);
  const Bytes packed = Packed().bytes();
  const Bytes classic = simpleSong().bytes();
  const struct {
    const char* name;
    const Bytes& bytes;
    bool loads;
  } cases[] = {{"a.tag", packed, true}, {"a.mod", packed, false}, {"a.mod.tag", classic, false},
               {"a.tag.mod", classic, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFile f(c.name);
    ASSERT_TRUE(f.write(c.bytes));
    EXPECT_EQ(p.load(f.c_str()), c.loads);
    // One player goes through all the cases in turn, so after the first load succeeds, the second
    // must also clear the channel states it left.
    EXPECT_EQ(p.channel.size(), c.loads ? 4u : 0u) << "a channel state for each song channel";
  }
}

// Random damage to sound files of both forms: every result must be a clean
// refusal or a song that plays inside its own memory.
TEST(ModFileTest, RandomlyDamagedFilesNeverEscapeTheirBuffers) {
  ModBuilder m = simpleSong();
  m.setPatterns(2);
  m.songLength = 2;
  m.orders[1] = 1;
  for (int r = 0; r < 64; r++)
    for (int c = 0; c < 4; c++) m.set(r % 2, r, c, 1 + (r + c) % 3, ModSong::periodTable[(r * 5 + c) % 36], (r + c) % 16, r * 7 + c);
  const Bytes classic = m.bytes();
  ModSong source;
  ASSERT_TRUE(loadBytes(source, classic));
  TempFile packedFile("source.tag");
  ASSERT_TRUE(save(source, packedFile));
  Bytes packed;
  {
    FILE* f = fopen(packedFile.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // fgetc returns an int, and ch has to be one too: in a char, a data byte of 0xFF could pass
    // for EOF and end the copy early.
    for (int ch; (ch = fgetc(f)) != EOF;) packed.push_back(uint8_t(ch));
    fclose(f);
  }

  // A fixed seed makes each run damage the same bytes, so a failure can be repeated from its index
  // i.
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    // The low bits of such a generator repeat after a few steps, so the lowest eight are dropped;
    // the tests on next() % 4 and % 8 depend on that.
    return seed >> 8;
  };
  int loaded[2] = {0, 0};
  for (int i = 0; i < 200; i++) {
    const bool isPacked = i % 2;
    Bytes b = isPacked ? packed : classic;
    const int damage = 1 + int(next() % 8);
    for (int k = 0; k < damage; k++) {
      const uint32_t at = next() % uint32_t(b.size());
      // Aim most of the damage at the headers, where the counts live.
      const uint32_t where = k % 2 ? at : at % 1200;
      b[where] = uint8_t(next());
    }
    // About one file in four is also cut, to anything from no bytes at all to one less than it
    // had.
    if (next() % 4 == 0) b.resize(next() % b.size());
    ModSong p;
    if (loadBytes(p, b, isPacked ? "fuzz.tag" : "fuzz.mod")) {
      loaded[isPacked]++;
      playFor(std::move(p), 1);
    } else {
      EXPECT_TRUE(isEmpty(p)) << i;
    }
  }
  // The damage must leave enough files loadable to exercise playback.
  EXPECT_GT(loaded[0], 10);
}

}  // namespace
