// The generators on small sources: what they make, and the file-and-line
// message that a broken source gets instead of an output.
#include <gtest/gtest.h>

#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "ContentFiles.h"
#include "FontSource.h"
#include "InstrumentSynth.h"
#include "LogoSource.h"
#include "PixelArt.h"
#include "PlainText.h"
#include "SongSource.h"
#include "SoundSource.h"
#include "TempDirectory.h"

namespace {

// Parses the text as a T under the name src.txt and gives back the parser's message. An accepted
// source gives an empty string, which no expected message matches, so its case fails.
template <typename T>
std::string errorOf(const std::string& text) {
  SourceText source;
  source.setText("src.txt", text);
  T t;
  if (t.parse(source)) return "";
  return t.getError();
}

// A font of 95 one-column glyphs, with `extra` appended.
std::string tinyFont(int glyphs = 95) {
  // Codes run from 33, with 127 written as DEL. Each glyph draws one of the two rows the height
  // allows. With 94 glyphs the last code is 126, so only DEL is absent.
  std::string s = "height 2\n";
  for (int c = 33; c < 33 + glyphs; ++c) s += std::string("glyph ") + (c == 127 ? "DEL" : std::string(1, char(c))) + "\n#\n";
  return s;
}

struct ErrorCase {
  const char* kind;
  std::string text;
  const char* expected;  // the message starts with this
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.kind; }

class ContentSourceErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ContentSourceErrors, NameFileAndLine) {
  const ErrorCase& c = GetParam();
  const std::string kind = c.kind;
  std::string error = kind == "font"     ? errorOf<FontSource>(c.text)
                      : kind == "pixels" ? errorOf<PixelArt>(c.text)
                      : kind == "logo"   ? errorOf<LogoSource>(c.text)
                      : kind == "sound"  ? errorOf<SoundSource>(c.text)
                                         : errorOf<SongSource>(c.text);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test: 0
  // on a match, npos otherwise. The table can leave off the end of a long message.
  EXPECT_EQ(error.rfind(c.expected, 0), 0u) << "got: " << error;
}

const std::string Song = "instrument b tone\npattern p\n";

// Faults known only at the end of the source, such as 94 glyphs or no order line, carry the file
// name without a line number. A glyph with too many rows is reported where it opens, a row of the
// wrong width at the row itself. The fm case of 64 samples times 2048 cycles asks for 131072
// bytes, past the 65534 limit. Four F01 effects fill row 0's effect columns in all four channels,
// leaving no place for speed and tempo.
INSTANTIATE_TEST_SUITE_P(
    Table, ContentSourceErrors,
    ::testing::Values(
        ErrorCase{"font", "glyph !\n#\n", "src.txt:1: height must come before the glyphs"},
        ErrorCase{"font", "height 2\nglyph \"\n#\n", "src.txt:2: glyphs go in code order"},
        ErrorCase{"font", "height 2\nglyph !\n##\n#.#\n", "src.txt:4: row is 3 wide"},
        ErrorCase{"font", "height 1\nglyph !\n#\n#\n", "src.txt:2: glyph drawing has more than 1 rows"},
        ErrorCase{"font", "height 2\nglyph !\n#x\n", "src.txt:3: drawing rows hold only"},
        ErrorCase{"font", "height 2\nink #000000\n", "src.txt:2: colour must be #rrggbb and not black"},
        ErrorCase{"font", tinyFont(94), "src.txt: font has 94 glyphs"},
        ErrorCase{"font", "derive missing.font\n", "src.txt:1: cannot derive"},
        ErrorCase{"pixels", "palette r #ff0000\nrows\nr.\nrx\n", "src.txt:4: 'x' is not in the palette"},
        ErrorCase{"pixels", "palette r #ff0000\nrows\nr.\nr\n", "src.txt:4: row is 1 wide"},
        ErrorCase{"pixels", "palette r #ff0000\n", "src.txt: no drawing"},
        ErrorCase{"logo", "text AB\n", "src.txt: a logo needs a 'font'"},
        ErrorCase{"logo", "scale 3\n", "src.txt:1: unknown or malformed line"},
        ErrorCase{"sound", "length 0.1\n", "src.txt: a sound needs at least one"},
        ErrorCase{"sound", "length 0.1\ntone sine 100\n", "src.txt:2: tone WAVE F0 F1"},
        ErrorCase{"sound", "bits 12\n", "src.txt:1: unknown or malformed line"},
        ErrorCase{"sound", "engine 3 4\n", "src.txt:1: engine needs CYCLE"},
        ErrorCase{"song", "instrument b tone cycle 33\n", "src.txt:1: cycle must be even"},
        ErrorCase{"song", "instrument b flute\n", "src.txt:1: instrument kind is"},
        ErrorCase{"song", "instrument b brass cycles 20 loop 16 attack 4\n", "src.txt:1: brass needs two attacks"},
        ErrorCase{"song", "instrument b brass attack 0\n", "src.txt:1: instrument option out of range"},
        ErrorCase{"song", "instrument b fm ratio 1.5 sustain 0.5\n", "src.txt:1: a looped fm needs a whole ratio"},
        ErrorCase{"song", "instrument b fm index 20\n", "src.txt:1: instrument option out of range"},
        ErrorCase{"song", "instrument b fm cycle 64 cycles 2048\n", "src.txt:1: sample longer than 65534 bytes"},
        ErrorCase{"song", "instrument b pluck bright 2\n", "src.txt:1: instrument option out of range"},
        ErrorCase{"song", "instrument b pluck cycle 33\n", "src.txt:1: cycle must be even"},
        ErrorCase{"song", "instrument b sweep from 10\n", "src.txt:1: instrument option out of range"},
        ErrorCase{"song", "instrument b sweep length\n", "src.txt:1: unknown or incomplete instrument option 'length'"},
        ErrorCase{"song", Song + "1: C-2\norder p\n", "src.txt:3: note 'C-2' before any @INSTRUMENT"},
        ErrorCase{"song", Song + "1: @b C-4\norder p\n", "src.txt:3: 'C-4' is not a note"},
        ErrorCase{"song", Song + "1: @b C-2 . .\norder p\n", "src.txt:2: channel 1 of pattern 'p' has 3 rows"},
        ErrorCase{"song", Song + "1: @b C-2/F01\n2: ./F01\n3: ./F01\n4: ./F01\norder p\n", "src.txt:2: pattern 'p' needs two free"},
        ErrorCase{"song", Song + "1: @b C-2/XY\norder p\n", "src.txt:3: effect 'XY'"},
        ErrorCase{"song", Song + "order q\n", "src.txt:3: unknown pattern 'q'"},
        ErrorCase{"song", Song, "src.txt: a song needs an 'order' line"}),
    [](const ::testing::TestParamInfo<ErrorCase>& info) {
      // The index keeps names unique where cases share a kind: the first is font_0. Inserting a
      // row renames those after it.
      return std::string(info.param.kind) + "_" + std::to_string(info.index);
    });

TEST(ContentSource, FontImageHasSeparatorsShadowAndRowZeroClear) {
  SourceText source;
  source.setText("f", tinyFont());
  FontSource font;
  ASSERT_TRUE(font.parse(source)) << font.getError();
  RgbImage img = font.makeImage();
  // Each glyph: one ink column, one shadow column, one separator.
  EXPECT_EQ(img.width, 95 * 3);
  // The clear top row, the two art rows and one row below them for the shadow make four, so art
  // row 0 lands at y = 1.
  EXPECT_EQ(img.height, 4);
  EXPECT_EQ(img.get(0, 0), 0u);
  EXPECT_EQ(img.get(1, 0), 0u);
  EXPECT_EQ(img.get(2, 0), FontSource::SeparatorColor);
  EXPECT_EQ(img.get(0, 1), 0xffffffu);  // ink
  EXPECT_EQ(img.get(1, 1), font.shadowColor);  // right of the ink
  EXPECT_EQ(img.get(0, 3), 0u);  // below the art's blank second row, nothing
}

TEST(ContentSource, ScaleDoublesGlyphsKeepingDiagonals) {
  SourceText source;
  std::string s = "height 2\nglyph !\n#.\n.#\n";
  for (int c = 34; c < 128; ++c) s += std::string("glyph ") + (c == 127 ? "DEL" : std::string(1, char(c))) + "\n#\n";
  source.setText("f", s);
  FontSource font;
  ASSERT_TRUE(font.parse(source)) << font.getError();
  font.scaleBy2();
  ASSERT_EQ(font.height, 4);
  // Plain doubling would give ##.. twice and then ..## twice, two blocks touching only at a
  // corner. One more pixel in each middle row joins them into a stroke.
  const std::vector<std::string> expected = {"##..", "###.", ".###", "..##"};
  EXPECT_EQ(font.glyphs[0].rows, expected);
}

TEST(ContentSource, SongCellsAndModuleLayout) {
  SourceText source;
  source.setText("s",
                 "title t\nspeed 6\ntempo 125\ninstrument b tone cycle 32 cycles 4 loop 2 sustain 0.5 volume 40\n"
                 "instrument k kick\ndrum k k C-2\npattern p\n1: @b A-2 . ^ C-3/037\n2: k .\norder p p\n");
  SongSource song;
  ASSERT_TRUE(song.parse(source)) << song.getError();
  ASSERT_EQ(song.patterns.size(), 1u);
  // Cells lie row by row, four channels to a row, so row r, channel c is at r * 4 + c, with
  // channel 1 of the text at c = 0.
  const auto& cells = song.patterns[0].cells;
  EXPECT_EQ(cells[0].period, 254);  // A-2
  EXPECT_EQ(cells[0].instrument, 1);
  EXPECT_EQ(cells[2 * 4].effect, 12);  // "^": volume 0
  EXPECT_EQ(cells[3 * 4].period, 214);
  EXPECT_EQ(cells[3 * 4].effect, 0);
  EXPECT_EQ(cells[3 * 4].parameter, 0x37);
  EXPECT_EQ(cells[4 * 4].period, 254) << "four rows repeat through the pattern";
  // The drum letter k brings its own instrument and note, with no @ before it. Instruments count
  // from 1 in the order declared, so the kick is 2.
  EXPECT_EQ(cells[1].instrument, 2);  // the drum
  EXPECT_EQ(cells[2 * 4 + 1].period, 428);
  // Speed and tempo on row 0, in the last free effect columns.
  EXPECT_EQ(cells[3].effect, 15);
  EXPECT_EQ(cells[3].parameter, 6);
  EXPECT_EQ(cells[2].effect, 15);
  EXPECT_EQ(cells[2].parameter, 125);
  // 4 cycles of 32 samples are 128 bytes; the last 2 cycles loop, so the loop starts at (4 - 2) *
  // 32 = 64.
  EXPECT_EQ(song.instruments[0].data.size(), 128u);
  EXPECT_EQ(song.instruments[0].loopStart, 64);
  EXPECT_EQ(song.instruments[0].loopLength, 64);
  const std::vector<uint8_t> mod = song.makeModule();
  // A 20-byte title, 31 sample headers of 30 bytes, the order count, one more byte and 128 order
  // entries come to 1080, where the tag stands.
  EXPECT_EQ(std::string(mod.begin() + 1080, mod.begin() + 1084), "M.K.");
  // The order count: 'order p p' plays two patterns, while the size below has room for one (64
  // rows * 4 channels * 4 bytes = 1024), since a repeated pattern is stored once.
  EXPECT_EQ(mod[950], 2);
  EXPECT_EQ(mod.size(), 1084u + 1024u + song.instruments[0].data.size() + song.instruments[1].data.size());
  EXPECT_EQ(song.ticksPerPass(), 2 * 64 * 6);
}

// The instruments that are not plain waves, on their own: the size of the
// sample, whether it loops, and what it must sound like at the seam or the end.
struct SynthCase {
  const char* line;
  size_t bytes;
  int loopStart;  // -1: plays once
  int cycle;      // the period in samples where the loop repeats whole periods
};

void PrintTo(const SynthCase& c, std::ostream* os) { *os << c.line; }

class InstrumentKinds : public ::testing::TestWithParam<SynthCase> {};

TEST_P(InstrumentKinds, SizeLoopAndShape) {
  const SynthCase& c = GetParam();
  SourceText source;
  source.setText("src.txt", c.line);
  InstrumentSynth::Result r;
  ASSERT_TRUE(InstrumentSynth::make(source, source.getLines()[0], r)) << source.getError();
  ASSERT_EQ(r.data.size(), c.bytes);
  auto peak = [&](size_t from, size_t to) {
    int p = 0;
    for (size_t i = from; i < to; ++i) p = std::max(p, std::abs(int(r.data[i])));
    return p;
  };
  EXPECT_GE(peak(0, c.bytes), 100) << "scaled near full";
  if (c.loopStart < 0) {
    EXPECT_EQ(r.loopLength, 0);
    // The last eighth must stay under a quarter of the peak: of 640 samples, those from 560 on;
    // with a peak of 100, none above 24.
    EXPECT_LT(peak(c.bytes - c.bytes / 8, c.bytes) * 4, peak(0, c.bytes)) << "dies away";
    EXPECT_EQ(r.data.back(), 0) << "ends on silence, not a step";
    // The -1 of a sample that plays once must not reach the checks below, which use loopStart as
    // an index.
    return;
  }
  ASSERT_EQ(r.loopStart, c.loopStart);
  ASSERT_EQ(r.loopStart + r.loopLength, int(c.bytes));
  // Every period of the loop is the same, so the seam never clicks.
  for (int i = r.loopStart + c.cycle; i < int(c.bytes); ++i)
    ASSERT_EQ(r.data[size_t(i)], r.data[size_t(i - c.cycle)]) << "sample " << i;
  // The bar is lower than the 100 above because a sustain of 0.5 lets the held part be quieter
  // than the attack.
  EXPECT_GE(peak(size_t(r.loopStart), c.bytes), 40) << "the held part sounds";
}

// Sizes are cycle times cycles, with a cycle of 32 where the line names none: 30 cycles give 960.
// A loop starts at (cycles - loop) * cycle, for the brass (40 - 8) * 32 = 1024. The sweeps are
// sized by their length, 0.5 giving 4180 and 0.25 half of that; their cycle of 0 goes unused
// because they do not loop. A ratio of 1.41 is accepted for the fm that plays once, while a looped
// fm needs a whole ratio.
INSTANTIATE_TEST_SUITE_P(
    Table, InstrumentKinds,
    ::testing::Values(SynthCase{"instrument b pluck cycle 64 cycles 10", 640, -1, 64},
                      SynthCase{"instrument b pluck cycle 16 cycles 200 bright 0.05", 3200, -1, 16},
                      SynthCase{"instrument b fm ratio 1.41 index 5 cycles 30", 960, -1, 32},
                      SynthCase{"instrument b fm cycle 32 ratio 2 cycles 20 loop 4 sustain 0.5", 640, 512, 32},
                      SynthCase{"instrument b brass cycle 32 cycles 40 loop 8 attack 4", 1280, 1024, 32},
                      SynthCase{"instrument b sweep length 0.5 from 2000 to 100 attack 0", 4180, -1, 0},
                      SynthCase{"instrument b sweep length 0.25", 2090, -1, 0}),
    [](const ::testing::TestParamInfo<SynthCase>& info) { return "Case" + std::to_string(info.index); });

TEST(ContentSource, FailedWriteLeavesNoFile) {
  TempDirectory dir;
  ASSERT_TRUE(dir.isReady());
  const std::string good = dir.file("a.bin");
  std::string error;
  ASSERT_TRUE(ContentFiles::writeAtomically(good, {1, 2, 3}, error));
  EXPECT_EQ(access((good + ".part").c_str(), F_OK), -1);
  const std::string bad = dir.file("missing/a.bin");
  // The directory 'missing' is never made, so the write cannot succeed. The message must name the
  // path, and nothing may be left there.
  EXPECT_FALSE(ContentFiles::writeAtomically(bad, {1, 2, 3}, error));
  EXPECT_NE(error.find("missing/a.bin"), std::string::npos);
  EXPECT_EQ(access(bad.c_str(), F_OK), -1);
}

// The PNG writer against libpng's reader: a palette packs 1, 2, 4 or 8 bits
// an index by its size, from the top bit of each byte, and rows of a width
// that leaves part of a byte must not bleed into the next; more than 256
// colours and RGBA go as filtered true colour.
struct PngCase {
  int colours;  // distinct colours in the picture; 0: RGBA with alpha
  int width, height;
};

class PngWriter : public ::testing::TestWithParam<PngCase> {};

TEST_P(PngWriter, LibpngReadsBackEveryPixel) {
  const PngCase c = GetParam();
  TempDirectory dir;
  ASSERT_TRUE(dir.isReady());
  const std::string name = dir.file("p.png");
  std::vector<uint8_t> expected(size_t(c.width) * size_t(c.height) * 4);
  std::string error;
  if (c.colours > 0) {
    RgbImage image(c.width, c.height);
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        // 7 shares no factor with the colour counts in the table, and each picture has at least as
        // many pixels as colours, so every colour occurs and the palette gets its full size. With
        // 5 colours the indexes begin 0, 2, 4, 1, 3.
        const uint32_t k = uint32_t((y * c.width + x) * 7 % c.colours);
        // The index goes into green and carries into red from 224 on, which gives 0x110030, so
        // even 257 colours stay distinct.
        image.set(x, y, 0x102030u + (k << 8));
      }
    for (size_t i = 0; i < image.pixels.size(); ++i) {
      expected[i * 4] = uint8_t(image.pixels[i] >> 16);
      expected[i * 4 + 1] = uint8_t(image.pixels[i] >> 8);
      expected[i * 4 + 2] = uint8_t(image.pixels[i]);
      expected[i * 4 + 3] = 255;
    }
    ASSERT_TRUE(ContentFiles::writePng(name, image, error)) << error;
  } else {
    for (size_t i = 0; i < expected.size(); ++i) expected[i] = uint8_t(i * 37 + i / 5);
    ASSERT_TRUE(ContentFiles::writePngBytes(name, c.width, c.height, 4, expected, error)) << error;
  }
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&png, name.c_str())) << png.message;
  EXPECT_EQ(int(png.width), c.width);
  EXPECT_EQ(int(png.height), c.height);
  // This must come before the format is overwritten below, while it still tells how the file is
  // stored. Up to 256 colours must be a palette; 257 and RGBA must not.
  EXPECT_EQ((png.format & PNG_FORMAT_FLAG_COLORMAP) != 0, c.colours > 0 && c.colours <= 256);
  png.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> read(PNG_IMAGE_SIZE(png));
  ASSERT_TRUE(png_image_finish_read(&png, nullptr, read.data(), 0, nullptr)) << png.message;
  EXPECT_EQ(read, expected);
}

// A width of 13 leaves 3 spare bits at one bit a pixel (13 of 16) and 6 at two bits (26 of 32); 11
// at four bits ends half way through a byte. 16 is the last count for four bits, 17 the first for
// eight, and 257 the first past a palette.
INSTANTIATE_TEST_SUITE_P(Pictures, PngWriter,
                         ::testing::Values(PngCase{1, 3, 3}, PngCase{2, 13, 5}, PngCase{4, 13, 5}, PngCase{5, 11, 4},
                                           PngCase{16, 9, 9}, PngCase{17, 9, 9}, PngCase{256, 32, 32},
                                           PngCase{257, 40, 30}, PngCase{0, 7, 6}),
                         [](const ::testing::TestParamInfo<PngCase>& info) {
                           const PngCase& c = info.param;
                           return (c.colours ? std::to_string(c.colours) + "Colours" : std::string("Rgba")) +
                                  std::to_string(c.width) + "x" + std::to_string(c.height);
                         });

// Each 16-bit sample keeps its high byte, moved up by 128 since 8-bit WAV is unsigned: 256 gives 1
// + 128 = 129, -256 gives 127, 32767 gives 127 + 128 = 255. Four samples after the header make 48
// bytes.
TEST(ContentSource, WavHeaderIsThePlain44ByteLayout) {
  const std::vector<uint8_t> wav = ContentFiles::makeWav({0, 256, -256, 32767}, 8192, 8);
  ASSERT_EQ(wav.size(), 48u);
  EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
  EXPECT_EQ(std::string(wav.begin() + 36, wav.begin() + 40), "data");
  EXPECT_EQ(wav[40], 4);
  EXPECT_EQ(wav[24] | wav[25] << 8, 8192);
  EXPECT_EQ(wav[44], 128);
  EXPECT_EQ(wav[45], 129);
  EXPECT_EQ(wav[46], 127);
  EXPECT_EQ(wav[47], 255);
}

}  // namespace

// Lines and words as reading a stream line by line and word by word gave
// them: every source, track order and championship list is split so.
struct PlainTextCase {
  const char* text;
  std::vector<std::string> lines;
};
class PlainTextLines : public ::testing::TestWithParam<PlainTextCase> {};

TEST_P(PlainTextLines, AsReadLineByLine) { EXPECT_EQ(PlainText::lines(GetParam().text), GetParam().lines); }

// A newline ends a line and does not open another, so a final one adds no empty line, while two in
// a row leave an empty line between them. A carriage return stays on its line.
INSTANTIATE_TEST_SUITE_P(Texts, PlainTextLines,
                         ::testing::Values(PlainTextCase{"", {}}, PlainTextCase{"\n", {""}},
                                           PlainTextCase{"a", {"a"}}, PlainTextCase{"a\n", {"a"}},
                                           PlainTextCase{"a\n\nb", {"a", "", "b"}},
                                           PlainTextCase{"a\r\nb\r\n", {"a\r", "b\r"}},
                                           PlainTextCase{"a\n\n", {"a", ""}}));

TEST(PlainText, WordsSplitAtEveryBlank) {
  EXPECT_EQ(PlainText::words(""), std::vector<std::string>{});
  EXPECT_EQ(PlainText::words(" \t\v\f\r"), std::vector<std::string>{});
  // A run of blanks splits once, the carriage return that the line split leaves is dropped, and #
  // is an ordinary character.
  EXPECT_EQ(PlainText::words("point 5\t7  #x\r"), (std::vector<std::string>{"point", "5", "7", "#x"}));
  EXPECT_EQ(PlainText::words("\fone\vtwo"), (std::vector<std::string>{"one", "two"}));
}

TEST(PlainText, ReadFileTakesAtMostTheLimit) {
  TempDirectory dir;
  const std::string path = dir.path() + "/list.txt";
  std::string big(40000, 'x');
  big[39999] = '!';
  std::string error;
  ASSERT_TRUE(ContentFiles::writeAtomically(path, std::vector<uint8_t>(big.begin(), big.end()), error)) << error;
  std::string text;
  ASSERT_TRUE(PlainText::readFile(path, text));
  EXPECT_EQ(text, big);
  // A file over the limit is cut to it and still counts as read: the result is true with half the
  // bytes left out.
  ASSERT_TRUE(PlainText::readFile(path, text, 20000));
  EXPECT_EQ(text, big.substr(0, 20000));
  EXPECT_FALSE(PlainText::readFile(dir.path() + "/missing.txt", text));
  // The text still held 20000 bytes from the read before, so a failed read must clear it.
  EXPECT_TRUE(text.empty());
}
