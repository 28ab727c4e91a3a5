// The WAV reader on files built byte by byte: every layout real tools write,
// and damaged files that must give null or silence without reading past the
// buffer (the buffer handed to the reader is exactly the file's size, so the
// sanitizer build catches any overread).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "TempDirectory.h"
#include "TempFile.h"
#include "framework/common/WaveReader.h"

using Game::SampleChunk;
using Game::SampleFormat;

namespace {

typedef std::vector<uint8_t> Bytes;

void put16(Bytes& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void put32(Bytes& b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}
void putTag(Bytes& b, const char* tag) {
  for (int i = 0; i < 4; i++) b.push_back(uint8_t(tag[i]));
}

// A RIFF chunk: tag, claimed size, body and the pad byte after an odd body.
void putChunk(Bytes& b, const char* tag, const Bytes& body, uint32_t claimed) {
  putTag(b, tag);
  put32(b, claimed);
  b.insert(b.end(), body.begin(), body.end());
  if (body.size() & 1) b.push_back(0);
}
void putChunk(Bytes& b, const char* tag, const Bytes& body) { putChunk(b, tag, body, uint32_t(body.size())); }

Bytes fmtBody(int audioFormat, int channels, int rate, int bits, int extra = -1) {
  Bytes f;
  put16(f, audioFormat);
  put16(f, channels);
  put32(f, rate);
  int block = channels * ((bits + 7) / 8);
  put32(f, rate * block);
  put16(f, block);
  put16(f, bits);
  if (extra >= 0) {
    put16(f, extra);
    for (int i = 0; i < extra; i++) f.push_back(0);
  }
  return f;
}

// The extensible format chunk with the given subformat code (1 is PCM, 3 float).
Bytes extensibleBody(int subFormat, int channels, int rate, int bits) {
  Bytes f = fmtBody(0xFFFE, channels, rate, bits);
  put16(f, 22);
  put16(f, bits);
  put32(f, 0);  // channel mask
  put32(f, subFormat);
  const uint8_t tail[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
  f.insert(f.end(), tail, tail + 12);
  return f;
}

Bytes riff(const Bytes& chunks) {
  Bytes b;
  putTag(b, "RIFF");
  put32(b, uint32_t(chunks.size() + 4));
  putTag(b, "WAVE");
  b.insert(b.end(), chunks.begin(), chunks.end());
  return b;
}

Bytes wav(const Bytes& fmt, const Bytes& data) {
  Bytes c;
  putChunk(c, "fmt ", fmt);
  putChunk(c, "data", data);
  return riff(c);
}

Bytes samples16(std::initializer_list<int> values) {
  Bytes b;
  for (int v : values) put16(b, uint16_t(int16_t(v)));
  return b;
}

std::unique_ptr<SampleChunk> decode(const Bytes& file, const SampleFormat* sf = nullptr) {
  // A heap copy of exactly the file's size: one byte more read is an overflow.
  std::unique_ptr<uint8_t[]> exact(new uint8_t[file.size() ? file.size() : 1]);
  std::copy(file.begin(), file.end(), exact.get());
  return std::unique_ptr<SampleChunk>(WaveReader::decode(exact.get(), file.size(), sf));
}

int16_t sample16(const SampleChunk& c, int i) { return reinterpret_cast<const int16_t*>(c.data)[i]; }

}  // namespace

TEST(WaveReaderTest, EightBitValuesInSixteenAndEightBitChunks) {
  Bytes file = wav(fmtBody(1, 1, 22050, 8), Bytes{0x80, 0xFF, 0x00, 0x81, 0x7F});
  SampleFormat s16(16, 1);
  auto wide = decode(file, &s16);
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide->format.bits, 16);
  EXPECT_EQ(wide->length, 5);
  EXPECT_EQ(wide->rate, 22050);
  const int16_t expectWide[] = {0, 32512, -32768, 256, -256};
  for (int i = 0; i < 5; i++) EXPECT_EQ(sample16(*wide, i), expectWide[i]) << i;

  auto own = decode(file);
  ASSERT_TRUE(own);
  EXPECT_EQ(own->format.bits, 8);
  EXPECT_EQ(own->format.channels, 1);
  EXPECT_EQ(own->bytes, 5);
  const int8_t expectOwn[] = {0, 127, -128, 1, -1};
  for (int i = 0; i < 5; i++) EXPECT_EQ(own->data[i], expectOwn[i]) << i;
}

TEST(WaveReaderTest, SixteenBitStereoKeepsFramesAndChannelOrder) {
  Bytes data(4000, 0);
  Bytes first = samples16({-32768, 32767, 0, 1234});
  std::copy(first.begin(), first.end(), data.begin());
  auto c = decode(wav(fmtBody(1, 2, 44100, 16), data));
  ASSERT_TRUE(c);
  EXPECT_EQ(c->format.bits, 16);
  EXPECT_EQ(c->format.channels, 2);
  EXPECT_EQ(c->length, 1000);
  EXPECT_EQ(c->bytes, 4000);
  EXPECT_EQ(c->rate, 44100);
  EXPECT_EQ(sample16(*c, 0), -32768);  // frame 0, left
  EXPECT_EQ(sample16(*c, 1), 32767);   // frame 0, right
  EXPECT_EQ(sample16(*c, 2), 0);
  EXPECT_EQ(sample16(*c, 3), 1234);
  EXPECT_EQ(sample16(*c, 1999), 0);

  // In an 8-bit chunk each sample keeps its top byte.
  SampleFormat s8(8, 2);
  auto narrow = decode(wav(fmtBody(1, 2, 44100, 16), data), &s8);
  ASSERT_TRUE(narrow);
  EXPECT_EQ(narrow->format.bits, 8);
  EXPECT_EQ(narrow->data[0], -128);
  EXPECT_EQ(narrow->data[1], 127);
  EXPECT_EQ(narrow->data[3], 4);  // 1234 >> 8
}

// Layouts that real writers produce around the same samples: every one must
// give exactly the samples 100, -200, 300, -400.
TEST(WaveReaderTest, WalksChunksToFindFormatAndData) {
  const Bytes data = samples16({100, -200, 300, -400});
  Bytes list;
  putTag(list, "INFO");
  putTag(list, "ISFT");
  put32(list, 5);
  list.insert(list.end(), {'t', 'o', 'o', 'l', 0});

  struct Case {
    const char* name;
    Bytes file;
  };
  std::vector<Case> cases;
  cases.push_back({"canonical", wav(fmtBody(1, 1, 8000, 16), data)});
  {
    Bytes c;
    putChunk(c, "fmt ", fmtBody(1, 1, 8000, 16, 0));  // 18-byte format chunk
    putChunk(c, "fact", samples16({4, 0}));
    putChunk(c, "data", data);
    cases.push_back({"18-byte fmt and fact", riff(c)});
  }
  {
    Bytes c;
    putChunk(c, "fmt ", fmtBody(1, 1, 8000, 16));
    putChunk(c, "LIST", list);  // odd-sized body: padded
    putChunk(c, "data", data);
    cases.push_back({"LIST before data", riff(c)});
  }
  {
    Bytes c;
    putChunk(c, "LIST", list);
    putChunk(c, "data", data);
    putChunk(c, "fmt ", fmtBody(1, 1, 8000, 16));
    cases.push_back({"data before fmt", riff(c)});
  }
  cases.push_back({"extensible PCM", wav(extensibleBody(1, 1, 8000, 16), data)});
  {
    Bytes c;
    putChunk(c, "fmt ", fmtBody(1, 1, 8000, 16));
    putChunk(c, "data", data);
    putChunk(c, "LIST", list);
    cases.push_back({"LIST after data", riff(c)});
  }
  // Writers that stream cannot know the length and leave it at its maximum.
  {
    Bytes c;
    putChunk(c, "fmt ", fmtBody(1, 1, 8000, 16));
    putChunk(c, "data", data, 0xFFFFFFFF);
    cases.push_back({"unknown data length", riff(c)});
  }

  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    auto c = decode(k.file);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->format.bits, 16);
    EXPECT_EQ(c->rate, 8000);
    ASSERT_EQ(c->length, 4);
    EXPECT_EQ(sample16(*c, 0), 100);
    EXPECT_EQ(sample16(*c, 1), -200);
    EXPECT_EQ(sample16(*c, 2), 300);
    EXPECT_EQ(sample16(*c, 3), -400);
  }
}

TEST(WaveReaderTest, RejectsWhatIsNotIntegerPcm) {
  const Bytes data = samples16({1, 2, 3, 4});
  struct Case {
    const char* name;
    Bytes file;
  };
  Bytes noData;
  putChunk(noData, "fmt ", fmtBody(1, 1, 8000, 16));
  Bytes noFmt;
  putChunk(noFmt, "data", data);
  Bytes shortFmt;
  putChunk(shortFmt, "fmt ", Bytes(14, 0));
  putChunk(shortFmt, "data", data);
  Bytes notWave = wav(fmtBody(1, 1, 8000, 16), data);
  notWave[8] = 'A';
  Bytes notRiff = wav(fmtBody(1, 1, 8000, 16), data);
  notRiff[0] = 'X';
  const Case cases[] = {
      {"floating point", wav(fmtBody(3, 1, 8000, 32), data)},
      {"mu-law", wav(fmtBody(7, 1, 8000, 8), data)},
      {"ADPCM", wav(fmtBody(2, 1, 8000, 4), data)},
      {"extensible float", wav(extensibleBody(3, 1, 8000, 32), data)},
      {"zero channels", wav(fmtBody(1, 0, 8000, 16), data)},
      {"4 bits per sample", wav(fmtBody(1, 1, 8000, 4), data)},
      {"0 bits per sample", wav(fmtBody(1, 1, 8000, 0), data)},
      {"no data chunk", riff(noData)},
      {"no fmt chunk", riff(noFmt)},
      {"fmt chunk too short", riff(shortFmt)},
      {"not WAVE", notWave},
      {"not RIFF", notRiff},
      {"empty file", Bytes()},
      {"only the RIFF tag", Bytes{'R', 'I', 'F', 'F'}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_FALSE(decode(k.file));
  }
  SampleFormat s24(24, 1);
  EXPECT_FALSE(decode(wav(fmtBody(1, 1, 8000, 16), data), &s24)) << "a requested width other than 8 or 16";
}

// A file cut anywhere gives null or the whole frames that are present, and
// never reads past its end.
TEST(WaveReaderTest, TruncatedFilesNeverReadPastTheEnd) {
  const Bytes full = wav(fmtBody(1, 2, 8000, 16), samples16({1, -1, 2, -2, 3, -3, 4, -4}));
  const size_t header = 44;
  for (size_t cut = 0; cut < full.size(); cut++) {
    SCOPED_TRACE(cut);
    Bytes part(full.begin(), full.begin() + cut);
    auto c = decode(part);
    if (cut < header) {
      EXPECT_FALSE(c);
    } else {
      ASSERT_TRUE(c);
      EXPECT_EQ(c->length, int((cut - header) / 4));
      for (int i = 0; i < c->length * 2; i++) EXPECT_EQ(sample16(*c, i), (i & 1) ? -(i / 2 + 1) : i / 2 + 1);
    }
  }
  // The data chunk claims far more than the file holds.
  Bytes c;
  putChunk(c, "fmt ", fmtBody(1, 1, 8000, 8));
  putChunk(c, "data", Bytes{0x90, 0x70, 0x80}, 1000000);
  auto chunk = decode(riff(c));
  ASSERT_TRUE(chunk);
  EXPECT_EQ(chunk->length, 4);  // three samples and the pad byte, read as 8-bit
  EXPECT_EQ(chunk->data[0], 16);
  EXPECT_EQ(chunk->data[1], -16);
  EXPECT_EQ(chunk->data[2], 0);
}

TEST(WaveReaderTest, OtherSampleWidths) {
  // 12-bit samples are stored left-justified in two bytes: they read as 16-bit.
  auto twelve = decode(wav(fmtBody(1, 1, 8000, 12), samples16({0x7FF0, -0x8000, 0x0010})));
  ASSERT_TRUE(twelve);
  EXPECT_EQ(twelve->format.bits, 16);
  ASSERT_EQ(twelve->length, 3);
  EXPECT_EQ(sample16(*twelve, 0), 0x7FF0);
  EXPECT_EQ(sample16(*twelve, 1), -0x8000);

  // 24-bit samples are not decoded: a chunk of the right length, silent.
  Bytes data24(3 * 2 * 5, 0x55);
  auto wide = decode(wav(fmtBody(1, 2, 48000, 24), data24));
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide->format.bits, 24);
  EXPECT_EQ(wide->format.channels, 2);
  EXPECT_EQ(wide->length, 5);
  EXPECT_EQ(wide->bytes, 30);
  for (int i = 0; i < wide->bytes; i++) EXPECT_EQ(wide->data[i], 0) << i;
  SampleFormat s16(16, 1);
  auto asked = decode(wav(fmtBody(1, 2, 48000, 24), data24), &s16);
  ASSERT_TRUE(asked);
  EXPECT_EQ(asked->format.bits, 16);
  EXPECT_EQ(asked->format.channels, 2);
  EXPECT_EQ(asked->length, 5);
  for (int i = 0; i < 10; i++) EXPECT_EQ(sample16(*asked, i), 0) << i;
}

TEST(WaveReaderTest, RequestedFormatTakesWidthButKeepsTheFilesChannels) {
  // A mono request for a stereo file: no channel conversion, and no sample
  // written past the chunk's end.
  SampleFormat mono16(16, 1);
  auto c = decode(wav(fmtBody(1, 2, 8000, 16), samples16({5, 6, 7, 8})), &mono16);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->format.channels, 2);
  EXPECT_EQ(c->length, 2);
  EXPECT_EQ(c->bytes, 8);
  EXPECT_EQ(sample16(*c, 3), 8);
}

TEST(WaveReaderTest, EmptyDataAndHugeChannelCounts) {
  auto empty = decode(wav(fmtBody(1, 1, 8000, 16), Bytes()));
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->length, 0);
  EXPECT_EQ(empty->bytes, 0);

  auto many = decode(wav(fmtBody(1, 65535, 8000, 16), Bytes(100, 1)));
  ASSERT_TRUE(many);
  EXPECT_EQ(many->length, 0);

  Bytes f = fmtBody(1, 1, 8000, 16);
  f[4] = f[5] = f[6] = 0xFF;
  f[7] = 0xFF;  // a rate of 4294967295 Hz
  EXPECT_FALSE(decode(wav(f, samples16({1}))));
}

TEST(WaveReaderTest, LoadsFromFilesAndRefusesWhatCannotBeRead) {
  TempDirectory dir;
  TempFile file("a.wav");
  ASSERT_TRUE(file.write(wav(fmtBody(1, 1, 11025, 16), samples16({-7, 7}))));

  std::unique_ptr<SampleChunk> c(WaveReader::load(file.c_str(), nullptr));
  ASSERT_TRUE(c);
  EXPECT_EQ(c->rate, 11025);
  ASSERT_EQ(c->length, 2);
  EXPECT_EQ(sample16(*c, 0), -7);
  EXPECT_EQ(sample16(*c, 1), 7);

  EXPECT_FALSE(WaveReader::load(dir.file("missing.wav").c_str(), nullptr));
  EXPECT_FALSE(WaveReader::load(dir.path().c_str(), nullptr)) << "a directory";
}
