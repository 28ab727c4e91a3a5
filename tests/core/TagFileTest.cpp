/*
 * Checks the tag file format and the reader and writer for it, TagFile and WriteTagFile. Expected
 * files are put together by hand from Magic, word() and raw bytes, then compared with what the
 * writer produced or saved for the reader to open. A reader alternates readTag with readData or
 * readWhole. A writer collects its tags in a temporary beside the target, which replaces the
 * target on commit or at the end of the scope; after a failure or a discard the old file must
 * remain unchanged. Each test works in a temporary directory of its own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include "TagFile.h"
#include "TempDirectory.h"

namespace {

typedef std::vector<unsigned char> Bytes;

// Deterministic bytes that zlib cannot shorten.
Bytes noise(size_t n, uint32_t seed) {
  Bytes b(n);
  uint32_t x = seed * 2654435761u + 1;
  for (size_t i = 0; i < n; i++) {
    x = x * 1664525u + 1013904223u;
    // Takes the top byte because the low bits of such a generator repeat after short periods,
    // which zlib could exploit.
    b[i] = uint8_t(x >> 24);
  }
  return b;
}

Bytes pattern(size_t n, int period) {
  Bytes b(n);
  // A repeating ramp that compresses well. The period may not exceed 256, or values would wrap in
  // the byte.
  for (size_t i = 0; i < n; i++) b[i] = uint8_t(i % period);
  return b;
}

Bytes zlibCompress(const Bytes& data) {
  // compressBound gives the worst-case length, so compress() cannot run out of room; len then
  // comes back as the real length. The layout tests expect the writer to produce this same stream.
  uLongf len = compressBound(data.size());
  Bytes out(len);
  EXPECT_EQ(compress(out.data(), &len, data.data(), data.size()), Z_OK);
  out.resize(len);
  return out;
}

Bytes word(uint32_t w) {
  // Least significant byte first: 0x02000064 becomes 64 00 00 02.
  return {uint8_t(w), uint8_t(w >> 8), uint8_t(w >> 16), uint8_t(w >> 24)};
}

// The left side is taken by value, so a chain such as Magic + word(n) + data grows a copy and
// leaves Magic as it is.
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const Bytes Magic = {'T', 'A', 'G', '1'};

class TagFileTest : public testing::Test {
protected:
  TempDirectory dir;

  // A fatal failure here makes the framework skip the test body, so no test runs without its
  // directory.
  void SetUp() override { ASSERT_TRUE(dir.isReady()); }

  std::string path(const char* name) const { return dir.file(name); }

  static Bytes load(const std::string& name) {
    Bytes b;
    FILE* f = fopen(name.c_str(), "rb");
    // A missing file reads as empty, so a comparison with expected contents fails instead of
    // crashing.
    if (!f) return b;
    int c;
    while ((c = fgetc(f)) != EOF) b.push_back(uint8_t(c));
    fclose(f);
    return b;
  }

  static void save(const std::string& name, const Bytes& b) {
    FILE* f = fopen(name.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // An empty vector may have a null data pointer, so the write is left out and the file is only
    // created.
    if (!b.empty()) {
      ASSERT_EQ(fwrite(b.data(), 1, b.size(), f), b.size());
    }
    ASSERT_EQ(fclose(f), 0);
  }

  // The names in the directory, so that tests can see no temporary is left.
  std::vector<std::string> listing() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(e.path().filename());
    // Directory iteration has no fixed order, so the names are sorted to make the comparisons
    // stable.
    std::sort(names.begin(), names.end());
    return names;
  }

  // Writes one file of the given tags and commits it.
  void writeFile(const std::string& name, const std::vector<std::pair<int, Bytes>>& tags) {
    WriteTagFile w(name.c_str());
    ASSERT_NE(w.file, nullptr);
    // Flags are always 0 here: the writer itself decides on compression and sets the flag for it.
    // The fatal assertions leave only this helper, not the test that called it.
    for (const auto& t : tags) ASSERT_TRUE(w.writeTag(t.first, t.second.data(), t.second.size(), 0));
    ASSERT_TRUE(w.commit());
  }
};

// ---------------------------------------------------------------- layout

TEST_F(TagFileTest, HeaderWord) {
  struct Case { int id; unsigned int size; int flags; uint32_t header; };
  // The flags take the top four bits, the id the next four and the size the low 24. Id 1, size 40
  // and flags 1 give 0x10000000 + 0x01000000 + 0x28 = 0x11000028.
  const Case cases[] = {
      {0, 0, 0, 0x00000000}, {2, 100, 0, 0x02000064}, {1, 40, 1, 0x11000028},
      {15, 0xFFFFFF, 1, 0x1FFFFFFF}, {4, 20, 0, 0x04000014}, {15, 0, 15, 0xFF000000},
  };
  for (const Case& c : cases)
    EXPECT_EQ(WriteTagFile::getHeader(c.id, c.size, c.flags), c.header) << c.id << " " << c.size;
}

TEST_F(TagFileTest, StoredTagIsLaidOutByteForByte) {
  Bytes data = noise(100, 1);
  // Data that did compress would be written in the other layout, and the expected bytes below
  // would be wrong.
  ASSERT_GE(zlibCompress(data).size(), 100u) << "the data must not compress";
  writeFile(path("stored.tag"), {{2, data}});
  Bytes expected = Magic + Bytes{0x64, 0x00, 0x00, 0x02} + data;
  EXPECT_EQ(load(path("stored.tag")), expected);
}

TEST_F(TagFileTest, CompressedTagIsLaidOutByteForByte) {
  Bytes data = pattern(300, 27);
  Bytes stream = zlibCompress(data);
  // The expected bytes below contain this length as 0x28, so another stream length has to be
  // noticed here first.
  ASSERT_EQ(stream.size(), 40u) << "this zlib builds a different stream; pick another pattern";
  writeFile(path("packed.tag"), {{1, data}});
  // The header 0x11000028 holds flag 1, id 1 and the stream length 40. The second word, 0x12C, is
  // the original length of 300, which only a compressed tag carries.
  Bytes expected = Magic + Bytes{0x28, 0x00, 0x00, 0x11, 0x2C, 0x01, 0x00, 0x00} + stream;
  EXPECT_EQ(load(path("packed.tag")), expected);
}

TEST_F(TagFileTest, CompressionOnlyWhenLongerThan16AndStrictlyShorter) {
  // A record-time entry: a name padded with zero bytes and a time.
  Bytes record = {'A', 'c', 'e', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x10, 0x27, 0, 0};
  struct Case { const char* what; Bytes data; };
  const Case cases[] = {
      {"empty", {}},
      {"1 byte", {7}},
      {"16 zero bytes", Bytes(16, 0)},
      {"17 zero bytes", Bytes(17, 0)},
      {"20-byte record", record},
      {"17 noise bytes", noise(17, 2)},
      {"64 noise bytes", noise(64, 3)},
      {"4096 pattern bytes", pattern(4096, 13)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes stream = zlibCompress(c.data);
    // Works out the rule separately from the writer: at most 16 bytes are stored as they are, and
    // a stream that is not shorter than the data is dropped. Noise is long enough to be tried but
    // does not shrink.
    bool compressed = c.data.size() > 16 && stream.size() < c.data.size();
    writeFile(path("one.tag"), {{3, c.data}});
    // Id 3 in both forms; the compressed one adds the flag in bit 28 and counts the stream's
    // bytes, not the data's.
    Bytes expected = compressed
        ? Magic + word(0x13000000u + uint32_t(stream.size())) + word(uint32_t(c.data.size())) + stream
        : Magic + word(0x03000000u + uint32_t(c.data.size())) + c.data;
    EXPECT_EQ(load(path("one.tag")), expected);
  }
}

TEST_F(TagFileTest, SmallTagsAreStoredWhateverTheirContent) {
  for (unsigned n = 0; n <= 16; n++) {
    writeFile(path("small.tag"), {{0, Bytes(n, 0)}});
    // With id 0 and no flags, the header word is simply the length.
    EXPECT_EQ(load(path("small.tag")), Magic + word(n) + Bytes(n, 0)) << n;
  }
  writeFile(path("small.tag"), {{0, Bytes(17, 0)}});
  // Byte 7 is the top byte of the first header, after four bytes of magic and three of size. Its
  // upper half holds the flags.
  EXPECT_EQ(load(path("small.tag"))[7] >> 4, TagFile::FlagCompressed) << "17 zeros compress";
}

// ---------------------------------------------------------------- round trips

TEST_F(TagFileTest, RoundTripOfStoredAndCompressedTags) {
  // Mixes both storage forms, sizes on either side of the 16-byte limit, an empty tag, the highest
  // id and a repeated id. Ids need be neither unique nor in order.
  std::vector<std::pair<int, Bytes>> tags = {
      {0, pattern(300, 27)}, {1, noise(100, 4)}, {2, {}}, {3, Bytes(16, 0xAA)},
      {4, Bytes(17, 0)}, {15, noise(5000, 5)}, {7, pattern(65536, 251)}, {0, {1, 2, 3}},
  };
  writeFile(path("trip.tag"), tags);

  TagFile r(path("trip.tag").c_str());
  ASSERT_NE(r.file, nullptr);
  for (const auto& t : tags) {
    const Bytes& data = t.second;
    SCOPED_TRACE(testing::Message() << "id " << t.first << ", " << data.size() << " bytes");
    ASSERT_EQ(r.readTag(), t.first);
    ASSERT_EQ(r.getDataSize(), data.size());
    bool compressed = r.tag.flags & TagFile::FlagCompressed;
    EXPECT_EQ(compressed, data.size() > 16 && zlibCompress(data).size() < data.size());
    // One byte more than the data, so a write past its end would change the marker. It also shows
    // that readData accepts a buffer with room to spare.
    Bytes got(data.size() + 1, 0xEE);
    unsigned int result = r.readData(got.data(), got.size());
    // The result depends on how the tag is stored: the full length after decompression, but 1 for
    // a stored tag of whatever length. An empty tag gives 0, the same value as a failure, so
    // callers have to look at getDataSize to tell the two apart.
    unsigned int expected = data.empty() ? 0 : compressed ? data.size() : 1;
    EXPECT_EQ(result, expected);
    EXPECT_EQ(Bytes(got.begin(), got.end() - 1), data);
    EXPECT_EQ(got.back(), 0xEE) << "nothing past the data";
  }
  EXPECT_EQ(r.readTag(), -1);
  EXPECT_EQ(r.getDataSize(), 0u);
  EXPECT_EQ(r.readTag(), -1) << "stays at the end";
}

TEST_F(TagFileTest, WholeTagReads) {
  const std::vector<std::pair<int, Bytes>> tags = {
      {0, pattern(300, 27)}, {1, noise(100, 4)}, {2, {}}, {3, Bytes(16, 0xAA)}, {4, {5, 6}},
  };
  writeFile(path("whole.tag"), tags);

  // Into a caller's buffer: only the exact size is accepted, and a refused
  // read leaves the buffer and the stream where they were.
  TagFile r(path("whole.tag").c_str());
  ASSERT_EQ(r.readTag(), 0);
  // One byte larger than the tag, so that both a size too large and one too small can be tried
  // with a real buffer behind them.
  Bytes buffer(301, 0xEE);
  EXPECT_FALSE(r.readWhole(buffer.data(), 301)) << "more room than the tag";
  EXPECT_FALSE(r.readWhole(buffer.data(), 299)) << "less room than the tag";
  EXPECT_EQ(buffer, Bytes(301, 0xEE));
  ASSERT_TRUE(r.readWhole(buffer.data(), 300)) << "compressed";
  EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 300), tags[0].second);
  EXPECT_EQ(buffer[300], 0xEE);
  ASSERT_EQ(r.readTag(), 1);
  ASSERT_TRUE(r.readWhole(buffer.data(), 100)) << "stored";
  EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 100), tags[1].second);
  ASSERT_EQ(r.readTag(), 2);
  EXPECT_TRUE(r.readWhole(nullptr, 0)) << "empty";

  // Into a growable buffer, up to a limit.
  Bytes grown = {1, 2, 3};
  ASSERT_EQ(r.readTag(), 3);
  // The tag holds 16 bytes, one over the limit. The refusal also empties the vector, so the old 1,
  // 2, 3 cannot be taken for data.
  EXPECT_FALSE(r.readWhole(grown, 15));
  EXPECT_TRUE(grown.empty());
  ASSERT_TRUE(r.readWhole(grown, 16)) << "the refused read left the stream in front of the data";
  EXPECT_EQ(grown, tags[3].second);
  ASSERT_EQ(r.readTag(), 4);
  ASSERT_TRUE(r.readWhole(grown, 1000));
  EXPECT_EQ(grown, (Bytes{5, 6}));
  EXPECT_EQ(r.readTag(), -1);
}

TEST_F(TagFileTest, WholeTagReadsRefuseDamage) {
  // A stored tag cut short, and a compressed tag whose stream is damaged.
  Bytes packed = zlibCompress(pattern(300, 27));
  Bytes damaged = packed;
  // Changes one byte in the middle; the announced lengths stay correct, so only decompression can
  // notice.
  damaged[packed.size() / 2] ^= 0x55;
  const struct {
    const char* what;
    Bytes file;
    unsigned int size;
  } cases[] = {
      {"stored, cut short", Magic + word(0x00000064) + Bytes(50, 1), 100},
      {"compressed, damaged", Magic + word(0x10000000 + unsigned(damaged.size())) + word(300) + damaged, 300},
      {"compressed, cut short", Magic + word(0x10000000 + unsigned(packed.size())) + word(300) +
                                    Bytes(packed.begin(), packed.begin() + 10), 300},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    save(path("bad.tag"), c.file);
    TagFile r(path("bad.tag").c_str());
    // The header is whole in all three files, so the damage shows only when the data is read.
    ASSERT_EQ(r.readTag(), 0);
    Bytes buffer(c.size, 0xEE);
    EXPECT_FALSE(r.readWhole(buffer.data(), c.size));
    EXPECT_EQ(buffer, Bytes(c.size, 0xEE)) << "the caller's defaults survive";
    // The failed read has used up the first reader's data, so the other form of readWhole gets a
    // fresh one.
    TagFile again(path("bad.tag").c_str());
    ASSERT_EQ(again.readTag(), 0);
    Bytes grown;
    EXPECT_FALSE(again.readWhole(grown, c.size));
    EXPECT_TRUE(grown.empty());
  }
}

TEST_F(TagFileTest, LargestStoredLengthIsAccepted) {
  // 2^24 zero bytes compress far below the limit; the uncompressed length may
  // exceed what the size field could hold.
  Bytes zeros(1u << 24, 0);
  // 2^24 itself needs 25 bits, one more than the size field has. The header holds only the short
  // stream's length, and the full length goes into the 32-bit word after it.
  writeFile(path("big.tag"), {{1, zeros}});
  TagFile r(path("big.tag").c_str());
  ASSERT_EQ(r.readTag(), 1);
  EXPECT_EQ(r.getDataSize(), 1u << 24);
  // Filled with ones, so that zeros in the result must come from the read.
  Bytes got(1u << 24, 1);
  EXPECT_EQ(r.readData(got.data(), got.size()), 1u << 24);
  EXPECT_EQ(got, zeros);
}

// ---------------------------------------------------------------- reader

TEST_F(TagFileTest, MissingFileIsQuiet) {
  // A missing file gives no message, unlike a bad magic, but afterwards the reader behaves as if
  // at the end of a file.
  testing::internal::CaptureStderr();
  TagFile r(path("absent.tag").c_str());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(r.file, nullptr);
  EXPECT_EQ(r.readTag(), -1);
  EXPECT_EQ(r.getDataSize(), 0u);
  unsigned char b[4] = {9, 9, 9, 9};
  EXPECT_EQ(r.readData(b, 4), 0u);
  EXPECT_EQ(b[0], 9);
}

TEST_F(TagFileTest, BadMagicIsReportedWithTheFileName) {
  struct Case { const char* what; Bytes content; };
  const Case cases[] = {
      {"empty", {}},
      {"three bytes", {'T', 'A', 'G'}},
      {"wrong digit", {'T', 'A', 'G', '2', 0, 0, 0, 0}},
      {"lower case", {'t', 'a', 'g', '1'}},
      {"shifted", {'X', 'T', 'A', 'G', '1'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string name = path("bad.tag");
    save(name, c.content);
    testing::internal::CaptureStderr();
    TagFile r(name.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "TagFile: Bad magic: '" + name + "'\n");
    // A rejected file is not kept open, so later calls meet the same null file as when the file is
    // missing.
    EXPECT_EQ(r.file, nullptr);
    EXPECT_EQ(r.readTag(), -1);
    EXPECT_EQ(r.readTag(), -1);
  }
}

TEST_F(TagFileTest, MagicAloneHasNoTags) {
  save(path("empty.tag"), Magic);
  testing::internal::CaptureStderr();
  TagFile r(path("empty.tag").c_str());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // A file with the magic and nothing else is valid: it opens, and the first readTag reports the
  // end.
  ASSERT_NE(r.file, nullptr);
  EXPECT_EQ(r.readTag(), -1);
  EXPECT_EQ(r.getDataSize(), 0u);
}

TEST_F(TagFileTest, EndOfFileClearsTheSizesButKeepsIdAndFlags) {
  Bytes data = pattern(300, 27);
  writeFile(path("end.tag"), {{5, data}});
  TagFile r(path("end.tag").c_str());
  ASSERT_EQ(r.readTag(), 5);
  Bytes got(300);
  ASSERT_EQ(r.readData(got.data(), got.size()), 300u);
  EXPECT_EQ(r.readTag(), -1);
  // Only the sizes are cleared. Callers must go by the -1 from readTag, because the id here still
  // names the last tag.
  EXPECT_EQ(r.tag.id, 5);
  EXPECT_EQ(r.tag.flags, TagFile::FlagCompressed);
  EXPECT_EQ(r.tag.size, 0u);
  EXPECT_EQ(r.tag.uncompressedSize, 0u);
  EXPECT_EQ(r.getDataSize(), 0u);
  EXPECT_EQ(r.readData(got.data(), got.size()), 0u);
}

TEST_F(TagFileTest, ZeroLengthTagsLeaveTheStreamAtTheNextHeader) {
  writeFile(path("zero.tag"), {{1, {}}, {2, {}}, {3, {42}}});
  // An empty tag is only a header word, so the three headers stand apart by nothing but the last
  // tag's data.
  EXPECT_EQ(load(path("zero.tag")), Magic + word(0x01000000) + word(0x02000000) + word(0x03000001) + Bytes{42});
  TagFile r(path("zero.tag").c_str());
  unsigned char b = 0;
  ASSERT_EQ(r.readTag(), 1);
  EXPECT_EQ(r.getDataSize(), 0u);
  EXPECT_EQ(r.readData(&b, 1), 0u);
  ASSERT_EQ(r.readTag(), 2);
  // With nothing to read, even a null buffer of size 0 is accepted.
  EXPECT_EQ(r.readData(nullptr, 0), 0u);
  ASSERT_EQ(r.readTag(), 3);
  EXPECT_EQ(r.readData(&b, 1), 1u);
  EXPECT_EQ(b, 42);
}

TEST_F(TagFileTest, UnusedFlagBitsAreIgnored) {
  // Bits 29-31 set on a stored tag, bit 29 on a compressed one.
  Bytes data = pattern(300, 27);
  Bytes stream = zlibCompress(data);
  // In 0xE2000003 the flag bits are 1110 with bit 28 clear, so the tag is stored, with id 2 and
  // size 3. In 0x31000000 they are 0011, so bit 28 still marks compression. Testing the flags for
  // equality instead of masking that bit would misread the second tag.
  save(path("flags.tag"), Magic + word(0xE2000003) + Bytes{1, 2, 3} +
                              word(0x31000000u + uint32_t(stream.size())) + word(300) + stream);
  TagFile r(path("flags.tag").c_str());
  ASSERT_EQ(r.readTag(), 2);
  EXPECT_EQ(r.getDataSize(), 3u);
  unsigned char b[3];
  EXPECT_EQ(r.readData(b, 3), 1u);
  EXPECT_EQ(Bytes(b, b + 3), (Bytes{1, 2, 3}));
  ASSERT_EQ(r.readTag(), 1);
  Bytes got(300);
  EXPECT_EQ(r.readData(got.data(), got.size()), 300u);
  EXPECT_EQ(got, data);
}

TEST_F(TagFileTest, ReadingTwoHeadersInARowTakesDataForAHeader) {
  // The first tag announces four bytes of data, and those four bytes are themselves a valid header
  // for id 4 with size 10. readTag does not skip unread data, so callers must read a tag's data
  // before asking for the next tag.
  save(path("skip.tag"), Magic + word(0x02000004) + word(0x0400000A) + Bytes(10, 0));
  TagFile r(path("skip.tag").c_str());
  ASSERT_EQ(r.readTag(), 2);
  EXPECT_EQ(r.readTag(), 4) << "the data word 0x0400000A read as a header";
  EXPECT_EQ(r.getDataSize(), 10u);
}

TEST_F(TagFileTest, TooSmallABufferReadsNothing) {
  struct Case { const char* what; Bytes data; };
  const Case cases[] = {{"stored", noise(100, 6)}, {"compressed", pattern(300, 27)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The second tag is there to show that the stream stands at the right place after the refusal
    // and the retry.
    writeFile(path("small.tag"), {{1, c.data}, {2, {5}}});
    TagFile r(path("small.tag").c_str());
    ASSERT_EQ(r.readTag(), 1);
    Bytes got(c.data.size(), 0xEE);
    EXPECT_EQ(r.readData(got.data(), got.size() - 1), 0u);
    EXPECT_EQ(got, Bytes(c.data.size(), 0xEE)) << "untouched";
    // The stream is still in front of the data: a large enough buffer works.
    EXPECT_NE(r.readData(got.data(), got.size()), 0u);
    EXPECT_EQ(got, c.data);
    EXPECT_EQ(r.readTag(), 2);
  }
}

TEST_F(TagFileTest, TruncatedFileNeverDeliversPartialData) {
  // Cut a two-tag file at every length: whatever survives whole is delivered,
  // a cut tag gives 0 and leaves the caller's buffer as it was.
  Bytes a = noise(40, 7);       // stored
  Bytes b = pattern(300, 27);   // compressed
  writeFile(path("full.tag"), {{1, a}, {2, b}});
  Bytes full = load(path("full.tag"));
  // Four bytes of magic, four of header and 40 of data: the second tag starts at 48.
  size_t endA = 4 + 4 + a.size();
  // The second tag adds a header, a length word and a 40-byte stream, for 96 bytes in all. The
  // limits used below depend on these sizes.
  ASSERT_EQ(full.size(), endA + 8 + 40);

  // Starts at 4 because a shorter file already fails the check of the magic.
  for (size_t cut = 4; cut < full.size(); cut++) {
    SCOPED_TRACE(testing::Message() << "cut at " << cut);
    save(path("cut.tag"), Bytes(full.begin(), full.begin() + cut));
    TagFile r(path("cut.tag").c_str());
    std::vector<int> ids;
    std::vector<unsigned int> results;
    int id;
    while ((id = r.readTag()) >= 0) {
      ids.push_back(id);
      // The size comes from the header, so it is the full length even when the data behind it is
      // cut.
      Bytes got(r.getDataSize(), 0xEE);
      unsigned int result = r.readData(got.data(), got.size());
      results.push_back(result);
      const Bytes& want = id == 1 ? a : b;
      // Either the buffer still holds nothing but the marker or it holds the whole tag; a mixture
      // of the two fails.
      EXPECT_TRUE(result == 0 ? got == Bytes(got.size(), 0xEE) : got == want);
    }
    std::vector<int> wantIds;
    std::vector<unsigned int> wantResults;
    // The first header is complete from byte 8 and its data from byte 48. At a cut of 20, for
    // example, id 1 is reported but its read gives 0.
    if (cut >= 8) wantIds.push_back(1), wantResults.push_back(cut >= endA ? 1 : 0);
    // A compressed tag is reported only once its length word is there too, from byte 56. Its
    // result is always 0, since the loop stops short of the full file.
    if (cut >= endA + 8) wantIds.push_back(2), wantResults.push_back(0);
    EXPECT_EQ(ids, wantIds);
    EXPECT_EQ(results, wantResults);
  }
}

TEST_F(TagFileTest, DamagedStreamIsNotReportedAsData) {
  Bytes data = pattern(300, 27);
  Bytes stream = zlibCompress(data);
  struct Case { const char* what; Bytes stream; uint32_t announced; };
  Bytes flipped = stream;
  flipped[10] ^= 0x55;
  Bytes badSum = stream;
  // A zlib stream ends with its checksum, so here the data itself decompresses correctly and only
  // the final check fails.
  badSum.back() ^= 1;
  const Case cases[] = {
      {"flipped byte", flipped, 300},
      {"bad checksum", badSum, 300},
      {"announces more than it holds", stream, 301},
      {"announces less than it holds", stream, 299},
      {"not zlib at all", noise(40, 8), 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The header gives the damaged block's true length, so a reader can step over it. The small
    // tag with id 2 behind it proves that it did.
    save(path("damaged.tag"), Magic + word(0x11000000u + uint32_t(c.stream.size())) + word(c.announced) +
                                  c.stream + word(0x02000001) + Bytes{77});
    TagFile r(path("damaged.tag").c_str());
    ASSERT_EQ(r.readTag(), 1);
    // Larger than any announced length here, so a refusal cannot be due to the buffer's size.
    Bytes got(400, 0xEE);
    EXPECT_EQ(r.readData(got.data(), got.size()), 0u);
    EXPECT_EQ(got, Bytes(400, 0xEE)) << "the caller's buffer keeps its contents";
    ASSERT_EQ(r.readTag(), 2) << "the damaged block was still consumed";
    unsigned char b = 0;
    EXPECT_EQ(r.readData(&b, 1), 1u);
    EXPECT_EQ(b, 77);
  }
}

TEST_F(TagFileTest, CompressedHeaderWithoutItsLengthWordEndsTheFile) {
  // The second header is complete and has the compressed flag, but only two of its four length
  // bytes follow. readTag has to treat that as the end, not as a tag of unknown length.
  save(path("short.tag"), Magic + word(0x01000002) + Bytes{8, 9} + word(0x12000028) + Bytes{0x2C, 0x01});
  TagFile r(path("short.tag").c_str());
  ASSERT_EQ(r.readTag(), 1);
  unsigned char b[2];
  EXPECT_EQ(r.readData(b, 2), 1u);
  EXPECT_EQ(r.readTag(), -1);
  EXPECT_EQ(r.tag.id, 1) << "id and flags keep the last whole tag's values";
  EXPECT_EQ(r.tag.flags, 0);
  EXPECT_EQ(r.getDataSize(), 0u);
}

TEST_F(TagFileTest, HugeAnnouncedLengthNeedsACallerBufferThatBig) {
  // A hostile length word is only ever met with the caller's capacity check.
  save(path("huge.tag"), Magic + word(0x11000004) + word(0xFFFFFFFF) + Bytes{1, 2, 3, 4});
  TagFile r(path("huge.tag").c_str());
  ASSERT_EQ(r.readTag(), 1);
  // The announced length is passed on as it stands in the file. A caller that sizes a buffer by it
  // needs a limit of its own, like the one the growable readWhole takes.
  EXPECT_EQ(r.getDataSize(), 0xFFFFFFFFu);
  unsigned char b[16];
  EXPECT_EQ(r.readData(b, sizeof b), 0u);
}

// ---------------------------------------------------------------- writer

TEST_F(TagFileTest, WriterRejectsWhatTheFormatCannotHold) {
  Bytes five(5, 1);
  struct Case { const char* what; int id; const unsigned char* data; unsigned int size; int flags; };
  // The id has four bits, so 16 is the first that does not fit, and a negative one is refused as
  // well. Flags belong to the writer, so even the valid compressed flag is refused when a caller
  // passes it.
  const Case cases[] = {
      {"id 16", 16, five.data(), 5, 0},
      {"id 255", 255, five.data(), 5, 0},
      {"id -1", -1, five.data(), 5, 0},
      {"caller's FlagCompressed", 1, five.data(), 5, TagFile::FlagCompressed},
      {"caller's other flag", 1, five.data(), 5, 2},
      {"no data", 1, nullptr, 5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile(path("keep.tag"), {{0, {1, 2, 3}}});
    Bytes before = load(path("keep.tag"));
    WriteTagFile w(path("keep.tag").c_str());
    // A good tag comes first, to show that a later failure spoils the whole file and not just the
    // one tag.
    EXPECT_TRUE(w.writeTag(0, five.data(), 5, 0));
    EXPECT_FALSE(w.writeTag(c.id, c.data, c.size, c.flags));
    EXPECT_FALSE(w.writeTag(1, five.data(), 5, 0)) << "a writer that failed stays failed";
    EXPECT_FALSE(w.commit());
    EXPECT_EQ(load(path("keep.tag")), before);
    // The writer is still in scope here, so the failed commit, not the destructor, must have
    // removed the temporary by now.
    EXPECT_EQ(listing(), std::vector<std::string>{"keep.tag"});
  }
}

TEST_F(TagFileTest, WriterRejectsAStoredLengthOf2To24) {
  writeFile(path("keep.tag"), {{0, {1}}});
  // Noise, because the limit applies to the bytes actually written: data that shrinks may be this
  // long, as the test with 2^24 zeros shows.
  Bytes data = noise(1u << 24, 9);
  WriteTagFile w(path("keep.tag").c_str());
  EXPECT_TRUE(w.writeTag(0, data.data(), (1u << 24) - 1, 0)) << "2^24 - 1 just fits";
  EXPECT_FALSE(w.writeTag(1, data.data(), 1u << 24, 0));
  EXPECT_FALSE(w.commit());
  // The 2^24 - 1 bytes accepted before the failure must not reach the target either. It still
  // holds its one-byte tag with id 0.
  EXPECT_EQ(load(path("keep.tag")), (Magic + Bytes{1, 0, 0, 0, 1}));
}

TEST_F(TagFileTest, CommitReplacesTheOldFile) {
  writeFile(path("a.tag"), {{0, {1}}});
  writeFile(path("a.tag"), {{1, {2, 3}}});
  EXPECT_EQ(load(path("a.tag")), (Magic + word(0x01000002) + Bytes{2, 3}));
  EXPECT_EQ(listing(), std::vector<std::string>{"a.tag"}) << "no temporary left";

  WriteTagFile w(path("b.tag").c_str());
  // Without any tags the result is the magic alone, which the reader accepts as a valid file.
  ASSERT_TRUE(w.commit()) << "a file of no tags";
  EXPECT_EQ(load(path("b.tag")), Magic);
  EXPECT_FALSE(w.commit()) << "only once";
  unsigned char x = 0;
  EXPECT_FALSE(w.writeTag(0, &x, 1, 0)) << "nothing after the commit";
  EXPECT_EQ(load(path("b.tag")), Magic);
}

TEST_F(TagFileTest, TwoWritersOfOneFileDoNotShareATemporary) {
  WriteTagFile first(path("a.tag").c_str());
  WriteTagFile second(path("a.tag").c_str());
  unsigned char one = 1, two = 2;
  EXPECT_TRUE(first.writeTag(0, &one, 1, 0));
  EXPECT_TRUE(second.writeTag(0, &two, 1, 0));
  // The target does not exist yet, so the two names are two different temporaries.
  EXPECT_EQ(listing().size(), 2u);
  EXPECT_TRUE(first.commit());
  EXPECT_EQ(load(path("a.tag")), (Magic + word(0x00000001) + Bytes{1}));
  // The later commit replaces the whole file; the two writers' tags are not merged.
  EXPECT_TRUE(second.commit());
  EXPECT_EQ(load(path("a.tag")), (Magic + word(0x00000001) + Bytes{2}));
  EXPECT_EQ(listing(), std::vector<std::string>{"a.tag"});
}

TEST_F(TagFileTest, WriterOutOfScopeSavesTheFile) {
  writeFile(path("records.tag"), {{0, {1, 2, 3}}});
  Bytes before = load(path("records.tag"));
  Bytes data = noise(5000, 10);
  {
    WriteTagFile w(path("records.tag").c_str());
    ASSERT_NE(w.file, nullptr);
    EXPECT_TRUE(w.writeTag(0, data.data(), data.size(), 0));
    EXPECT_EQ(load(path("records.tag")), before) << "nothing replaced while writing";
    // The old file and the temporary.
    EXPECT_EQ(listing().size(), 2u) << "the temporary sits beside the target";
  }
  // Leaving the scope committed the file without a call to commit(). Code that gives up halfway
  // therefore has to call discard(), or its partial file replaces the old one.
  EXPECT_EQ(load(path("records.tag")), (Magic + word(0x00000000 + 5000) + data));
  EXPECT_EQ(listing(), std::vector<std::string>{"records.tag"});

  {
    WriteTagFile w(path("fresh.tag").c_str());
    unsigned char x = 1;
    w.writeTag(0, &x, 1, 0);
  }
  EXPECT_EQ(load(path("fresh.tag")), (Magic + word(0x00000001) + Bytes{1})) << "a new file appears";
}

TEST_F(TagFileTest, DiscardedOrFailedWriterLeavesTheOldFile) {
  const struct {
    const char* what;
    void (*spoil)(WriteTagFile&);
  } cases[] = {
      {"discarded", [](WriteTagFile& w) { w.discard(); }},
      {"a failed write", [](WriteTagFile& w) { unsigned char x = 1; EXPECT_FALSE(w.writeTag(16, &x, 1, 0)); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile(path("keep.tag"), {{0, {1, 2, 3}}});
    Bytes before = load(path("keep.tag"));
    {
      WriteTagFile w(path("keep.tag").c_str());
      unsigned char x = 1;
      EXPECT_TRUE(w.writeTag(0, &x, 1, 0));
      // Both ways of spoiling the writer must also cancel the save that the end of the scope would
      // otherwise make.
      c.spoil(w);
      EXPECT_FALSE(w.writeTag(0, &x, 1, 0));
    }  // the end of the scope saves nothing
    EXPECT_EQ(load(path("keep.tag")), before);
    EXPECT_EQ(listing(), std::vector<std::string>{"keep.tag"});
  }
}

TEST_F(TagFileTest, CrashWhileWritingLeavesTheOldFile) {
  writeFile(path("settings.tag"), {{0, {7, 8, 9}}});
  Bytes before = load(path("settings.tag"));
  // Empties the stdio buffers before the fork, so the child does not inherit a copy of output
  // still waiting in them.
  fflush(nullptr);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Dies between the writes and the save: no destructor runs.
    WriteTagFile w(path("settings.tag").c_str());
    Bytes data = noise(3000, 12);
    w.writeTag(0, data.data(), data.size(), 0);
    // Pushes the data out of the stdio buffer, so that there really is a half-finished file on
    // disk when the process dies.
    fflush(w.file);
    raise(SIGKILL);
    // Reached only if the signal did not end the process; it keeps the child from returning into
    // the test framework and running on as a second test process.
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // Makes sure the child died by a signal; after an ordinary exit the test would prove nothing
  // about a crash.
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(load(path("settings.tag")), before);
  // What is left beside it is the dead writer's temporary, never the target.
  for (const std::string& name : listing()) {
    if (name != "settings.tag") {
      // The prefix ties the leftover to its target by name.
      EXPECT_EQ(name.rfind("settings.tag.tmp.", 0), 0u) << name;
    }
  }
}

TEST_F(TagFileTest, FailedWriteLeavesTheOldFile) {
  writeFile(path("settings.tag"), {{0, {4, 5, 6}}});
  Bytes before = load(path("settings.tag"));

  // A file size limit makes the disk "full" after 1 KiB.
  struct rlimit old;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // By default this signal ends the process when a file passes the limit. Ignored, it lets the
  // write fail with EFBIG instead, which the writer can report.
  void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
  struct rlimit low = old;
  // Only the soft limit is lowered, so the process may raise it again afterwards without special
  // rights.
  low.rlim_cur = 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &low), 0);

  bool committed;
  {
    WriteTagFile w(path("settings.tag").c_str());
    Bytes data = noise(64 * 1024, 11);
    // The results are not checked: buffered output may fail only later, when it is flushed. What
    // counts is that commit() reports the failure, whichever call it struck.
    w.writeTag(0, data.data(), data.size(), 0);
    w.writeTag(1, data.data(), 100, 0);
    committed = w.commit();
    EXPECT_EQ(w.error(), EFBIG);
  }
  // The limit and the signal handling belong to the whole process, so they are put back before the
  // results are checked and before other tests write their files.
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldHandler);

  EXPECT_FALSE(committed);
  EXPECT_EQ(load(path("settings.tag")), before);
  EXPECT_EQ(listing(), std::vector<std::string>{"settings.tag"});
}

TEST_F(TagFileTest, FailedRenameLeavesTheTargetAndNoTemporary) {
  // A directory in the way of the target makes the rename fail.
  std::filesystem::create_directory(path("times.tag"));
  // Puts a file inside the directory, so that the test can also see that its contents survive.
  save(path("times.tag") + "/inside", {1});
  {
    WriteTagFile w(path("times.tag").c_str());
    unsigned char x = 1;
    EXPECT_TRUE(w.writeTag(0, &x, 1, 0));
    // The temporary lies beside the target, so the directory in the way does no harm until the
    // rename.
    EXPECT_EQ(w.error(), 0);
    EXPECT_FALSE(w.commit());
    EXPECT_EQ(w.error(), EISDIR) << "the reason is kept for the message";
    EXPECT_FALSE(w.commit()) << "a failed commit is final";
    // Later calls must not overwrite the stored reason, or a message printed afterwards would name
    // the wrong cause.
    EXPECT_EQ(w.error(), EISDIR) << "the first failure's reason stays";
  }  // and the end of the scope does not try again
  EXPECT_TRUE(std::filesystem::is_directory(path("times.tag")));
  EXPECT_EQ(load(path("times.tag") + "/inside"), Bytes{1});
  EXPECT_EQ(listing(), std::vector<std::string>{"times.tag"});
}

TEST_F(TagFileTest, WriterWithoutAFile) {
  testing::internal::CaptureStderr();
  // The parent directory does not exist, so not even the temporary can be created. The constructor
  // prints nothing; the caller learns of it from the null file and error().
  WriteTagFile w(path("no/such/dir.tag").c_str());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(w.file, nullptr);
  EXPECT_EQ(w.error(), ENOENT);
  unsigned char x = 1;
  EXPECT_FALSE(w.writeTag(0, &x, 1, 0));
  EXPECT_FALSE(w.commit());
  EXPECT_EQ(w.error(), ENOENT);
  // The failed writer did not create the missing directories either.
  EXPECT_EQ(listing(), std::vector<std::string>{});
}

}  // namespace
