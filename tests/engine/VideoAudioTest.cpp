// Pixel and sample buffers: formats, conversion, the transparent blit with
// its clipping, and sample chunks, with exact numbers.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/Engine.h"

using namespace Game;

namespace {

// Shared by the tests and never changed; the surface tests take a local copy to work with.
const PixelFormat Rgb565 = rgb565Format();

}  // namespace

// The preset for 16 bits is 4:4:4, with four bits per channel, not 5:6:5. The one for 8 bits has
// no channel masks at all.
TEST(PixelFormatTest, Presets) {
  PixelFormat f16(16);
  EXPECT_EQ(f16.bytesPerPixel, 2);
  EXPECT_EQ(f16.rmask, 0x0F00);
  EXPECT_EQ(f16.gsize, 4);
  PixelFormat f8(8);
  EXPECT_EQ(f8.bytesPerPixel, 1);
  EXPECT_EQ(f8.rmask, 0);
}

// Bytes are the bits rounded up to whole bytes, so 9 bits take 2, 17 take 3 and 25 take 4. Of the
// depths listed, 12, 16 and 32 get channel masks; the others keep zeros in all nine fields.
TEST(PixelFormatTest, PresetTable) {
  struct Case {
    int bits, bytes;
    // Mask, shift and size for red, then green, then blue.
    int rm, rs, rz, gm, gs, gz, bm, bs, bz;
  };
  const Case cases[] = {
      {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {8, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {9, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {12, 2, 0x0F00, 8, 4, 0x00F0, 4, 4, 0x000F, 0, 4},
      {15, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {16, 2, 0x0F00, 8, 4, 0x00F0, 4, 4, 0x000F, 0, 4},
      {17, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {24, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {25, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {32, 4, 0xFF0000, 16, 8, 0xFF00, 8, 8, 0xFF, 0, 8},
  };
  for (const Case& k : cases) {
    // Names the bit depth in a failure message, since all rows share the same expectations.
    SCOPED_TRACE(k.bits);
    PixelFormat f(k.bits);
    EXPECT_EQ(f.bitsPerPixel, k.bits);
    EXPECT_EQ(f.bytesPerPixel, k.bytes);
    EXPECT_EQ(f.rmask, k.rm);
    EXPECT_EQ(f.rshift, k.rs);
    EXPECT_EQ(f.rsize, k.rz);
    EXPECT_EQ(f.gmask, k.gm);
    EXPECT_EQ(f.gshift, k.gs);
    EXPECT_EQ(f.gsize, k.gz);
    EXPECT_EQ(f.bmask, k.bm);
    EXPECT_EQ(f.bshift, k.bs);
    EXPECT_EQ(f.bsize, k.bz);
  }
}

TEST(PixelFormatTest, ChannelSizesFromMasks) {
  // Each mask is placed at shift 3 in the red field; the size comes from the
  // mask shifted down, 8 for anything that is not a run of up to 7 bits.
  const struct {
    int mask, size;
  } cases[] = {{0, 0}, {0x1, 1}, {0x3, 2}, {0x7, 3}, {0xF, 4}, {0x1F, 5}, {0x3F, 6}, {0x7F, 7}, {0xFF, 8},
               {0x5, 8}, {0x2, 8}, {0x1FF, 8}, {0xFFFF, 8}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.mask);
    // For 0x1F the mask passed is 0xF8; shifted down by 3 it is 0x1F again, a run of five bits, so
    // the size is 5. 0x5 has a hole and 0x2 does not start at bit 0, so both fall back to 8.
    PixelFormat f(16, k.mask << 3, 3, 0, 0, 0, 0);
    EXPECT_EQ(f.rsize, k.size);
    EXPECT_EQ(f.rmask, k.mask << 3);
    EXPECT_EQ(f.rshift, 3);
  }
  EXPECT_EQ(Rgb565.rsize, 5);
  EXPECT_EQ(Rgb565.gsize, 6);
  EXPECT_EQ(Rgb565.bsize, 5);
  PixelFormat f888(32, 0xFF0000, 16, 0xFF00, 8, 0xFF, 0);
  EXPECT_EQ(f888.rsize, 8);
  EXPECT_EQ(f888.gsize, 8);
  EXPECT_EQ(f888.bsize, 8);
  EXPECT_EQ(f888.bytesPerPixel, 4);
  // With explicit masks a 15-bit format has usable channels, unlike the 15-bit preset, whose masks
  // are zero. Storage is still two bytes.
  PixelFormat f555(15, 0x7C00, 10, 0x03E0, 5, 0x001F, 0);
  EXPECT_EQ(f555.rsize, 5);
  EXPECT_EQ(f555.gsize, 5);
  EXPECT_EQ(f555.bsize, 5);
  EXPECT_EQ(f555.bytesPerPixel, 2);
}

// Packing drops the low bits of each channel and unpacking shifts back without filling them in. In
// 5:6:5, (255, 128, 64) becomes 31, 32 and 8, packed as 0xF800 + 0x0400 + 0x0008 = 0xFC08, and
// returns as (248, 128, 64). White therefore does not come back as 255.
TEST(PixelFormatTest, MakePixelAndMakeRGB) {
  const PixelFormat p444(16), p32(32), p8(8);
  const PixelFormat p555(15, 0x7C00, 10, 0x03E0, 5, 0x001F, 0);
  struct Case {
    const PixelFormat* f;
    Pixel8 r, g, b;
    PixelFormat::Pixel pixel;
    Pixel8 r2, g2, b2;  // makeRGB of pixel
  };
  // (7, 3, 7) is the largest 5:6:5 input that vanishes in all channels, and (8, 4, 8) the smallest
  // that sets the lowest bit of each: 0x0800 + 0x0020 + 0x0001 = 0x0821. The 8-bit preset has no
  // masks, so even white packs to 0.
  const Case cases[] = {
      {&Rgb565, 255, 255, 255, 0xFFFF, 248, 252, 248},
      {&Rgb565, 255, 128, 64, 0xFC08, 248, 128, 64},
      {&Rgb565, 7, 3, 7, 0x0000, 0, 0, 0},
      {&Rgb565, 8, 4, 8, 0x0821, 8, 4, 8},
      {&Rgb565, 0, 0, 0, 0x0000, 0, 0, 0},
      {&p444, 255, 128, 0, 0x0F80, 240, 128, 0},
      {&p444, 255, 255, 255, 0x0FFF, 240, 240, 240},
      {&p555, 255, 255, 255, 0x7FFF, 248, 248, 248},
      {&p555, 16, 32, 64, 0x0888, 16, 32, 64},
      // 8:8:8 keeps only the low 16 bits of the word: green and blue.
      {&p32, 255, 128, 64, 0x8040, 0, 128, 64},
      {&p8, 255, 255, 255, 0x0000, 0, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << int(k.r) << "," << int(k.g) << "," << int(k.b));
    EXPECT_EQ(k.f->makePixel(k.r, k.g, k.b), k.pixel);
    // The format is recognised by its address; rgb565() can only be compared on the rows that use
    // that layout.
    if (k.f == &Rgb565) {
      EXPECT_EQ(rgb565(k.r, k.g, k.b), k.pixel) << "the constant packing";
    }
    // No row expects a 1, so a channel that makeRGB leaves unwritten is caught.
    Pixel8 r = 1, g = 1, b = 1;
    k.f->makeRGB(k.pixel, &r, &g, &b);
    EXPECT_EQ(r, k.r2);
    EXPECT_EQ(g, k.g2);
    EXPECT_EQ(b, k.b2);
  }
}

// A surface given a buffer borrows it and leaves it alive; one given only a size allocates its own
// and sets autoDelete.
TEST(SurfaceTest, ConstructorsAndOwnership) {
  PixelFormat f = Rgb565;
  // 6 x 4 pixels of two bytes give the 48 bytes and the pitch of 12 expected below.
  std::vector<PixelFormat::Pixel> buffer(6 * 4, 0x1234);
  {
    Surface wrap(&f, buffer.data(), 6, 4);
    EXPECT_EQ(wrap.pixels, buffer.data());
    EXPECT_FALSE(wrap.autoDelete);
    EXPECT_EQ(wrap.width, 6);
    EXPECT_EQ(wrap.height, 4);
    EXPECT_EQ(wrap.bytes, 48);
    EXPECT_EQ(wrap.pitch, 12);
    EXPECT_EQ(wrap.getPixel(5, 3), 0x1234) << "the wrapped buffer is not touched";
    wrap.clear(0xBEEF);
  }
  // Destroying the wrapper left the buffer alone; clear wrote through to it.
  for (PixelFormat::Pixel p : buffer) EXPECT_EQ(p, 0xBEEF);

  f.rmask = 0;  // the surface keeps its own copy of the format
  Surface owned(&f, 5, 3);
  // Changed after construction, so it must not show in the surface, while the rmask change made
  // before construction must.
  f.bmask = 0x7;
  EXPECT_EQ(owned.format.rmask, 0);
  EXPECT_EQ(owned.format.bmask, 0x001F);
  EXPECT_TRUE(owned.autoDelete);
  EXPECT_EQ(owned.bytes, 30);
  EXPECT_EQ(owned.pitch, 10);
  // A surface that allocates its own buffer starts out all zero without a call to clear.
  for (int y = 0; y < 3; y++)
    for (int x = 0; x < 5; x++) EXPECT_EQ(owned.getPixel(x, y), 0);

  PixelFormat p8(8), p32(32);
  Surface odd8(&p8, 3, 3);  // 9 bytes: the buffer is rounded up to whole words
  // The byte count stays width * height * bytesPerPixel and does not include the rounding.
  EXPECT_EQ(odd8.bytes, 9);
  EXPECT_EQ(odd8.pitch, 3);
  Surface wide(&p32, 2, 2);
  EXPECT_EQ(wide.bytes, 16);
  EXPECT_EQ(wide.pitch, 8);
}

// clear takes a 16-bit value and fits it to the storage: the low byte for one-byte pixels, the
// whole value for two, and the value widened with zeros for four.
TEST(SurfaceTest, ClearByStorageSize) {
  PixelFormat p8(8), p16(16), p24(24), p32(32);
  Surface s8(&p8, 3, 3);
  s8.clear(0x1234);
  // The pixels pointer is typed for 16-bit values, so one-byte pixels have to be checked through a
  // byte pointer.
  for (int i = 0; i < 9; i++) EXPECT_EQ(reinterpret_cast<uint8_t*>(s8.pixels)[i], 0x34);

  Surface s16(&p16, 3, 1);
  s16.clear(0xABCD);
  for (int x = 0; x < 3; x++) EXPECT_EQ(s16.getPixel(x, 0), 0xABCD);

  Surface s32(&p32, 2, 2);
  // Makes one pixel differ first, so clear has to overwrite it. The check below reads whole 32-bit
  // words because getPixel would hide the upper halves.
  s32.setPixel(1, 1, 0x5555);
  s32.clear(0xFFFF);
  for (int i = 0; i < 4; i++) EXPECT_EQ(reinterpret_cast<uint32_t*>(s32.pixels)[i], 0x0000FFFFu);

  // Three bytes per pixel: left unchanged.
  std::vector<PixelFormat::Pixel> raw(5, 0x7777);
  // Three pixels of three bytes use nine of the ten bytes in raw.
  Surface s24(&p24, raw.data(), 3, 1);
  s24.clear(0);
  for (PixelFormat::Pixel p : raw) EXPECT_EQ(p, 0x7777);
  // The buffer holds 0x7777, so this 0 stands for a storage size that cannot be read, not for a
  // stored pixel. setPixel likewise ignores the call.
  EXPECT_EQ(s24.getPixel(0, 0), 0);
  s24.setPixel(0, 0, 0x1111);
  for (PixelFormat::Pixel p : raw) EXPECT_EQ(p, 0x7777);

  Surface none(&p16, nullptr, 4, 4);
  none.clear(0x1234);  // no buffer: nothing happens
  EXPECT_EQ(none.pixels, nullptr);
}

TEST(SurfaceTest, GetAndSetPixelByStorageSize) {
  PixelFormat p8(8), p32(32);
  Surface s8(&p8, 4, 2);
  // With a pitch of 4 bytes, (3, 1) is byte 1 * 4 + 3 = 7. The value is cut to its low byte, so
  // 0x1FF is stored as 0xFF.
  s8.setPixel(3, 1, 0x1FF);
  EXPECT_EQ(s8.getPixel(3, 1), 0xFF);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(s8.pixels)[7], 0xFF);

  // On a 2 x 2 surface raw[1] is (1, 0) and raw[2] is (0, 1).
  std::vector<uint32_t> raw = {0x12345678, 0xFFFFFFFF, 0, 0};
  Surface s32(&p32, reinterpret_cast<PixelFormat::Pixel*>(raw.data()), 2, 2);
  EXPECT_EQ(s32.getPixel(0, 0), 0x5678) << "only the low 16 bits";
  EXPECT_EQ(s32.getPixel(1, 0), 0xFFFF);
  // This word starts as 0xFFFFFFFF, so the write must also zero the upper half, not keep it.
  s32.setPixel(1, 0, 0x8001);
  EXPECT_EQ(raw[1], 0x00008001u) << "widened with zeros";
  s32.setPixel(0, 1, 0xFFFF);
  EXPECT_EQ(raw[2], 0x0000FFFFu);
}

TEST(SurfaceTest, ConversionTruncatesEachComponent) {
  PixelFormat f565 = Rgb565;
  Surface src(&f565, 3, 2);
  const PixelFormat::Pixel values[6] = {0xFFFF, 0xFC08, 0x0001, 0x0820, 0x8410, 0x0000};
  // Fills the 3 x 2 surface row by row; the loops below read it back in the same order.
  for (int i = 0; i < 6; i++) src.setPixel(i % 3, i / 3, values[i]);

  // Converting to the same format still allocates a separate buffer. The values survive unchanged
  // because the bits 5:6:5 cannot hold are already gone.
  Surface same(&f565, &src);
  EXPECT_TRUE(same.autoDelete);
  EXPECT_NE(same.pixels, src.pixels);
  for (int i = 0; i < 6; i++) EXPECT_EQ(same.getPixel(i % 3, i / 3), values[i]) << i;

  PixelFormat p444(16);
  Surface preset(&p444, &src);
  // 0xFC08 unpacks to (248, 128, 64); keeping the top four bits of each gives 15, 8 and 4, so
  // 0x0F84. 0x0820 unpacks to (8, 4, 0), which is below 16 in every channel and becomes 0.
  // Rounding instead of truncating would turn the 8 into 1.
  const PixelFormat::Pixel expected444[6] = {0x0FFF, 0x0F84, 0x0000, 0x0000, 0x0888, 0x0000};
  for (int i = 0; i < 6; i++) EXPECT_EQ(preset.getPixel(i % 3, i / 3), expected444[i]) << i;

  // The 8-bit preset has no channel masks, so a converted picture is all zeros; the low byte of
  // the source pixel is not carried over.
  PixelFormat p8(8);
  Surface tiles(&p8, &src);
  EXPECT_EQ(tiles.format.bytesPerPixel, 1);
  for (int i = 0; i < 6; i++) EXPECT_EQ(tiles.getPixel(i % 3, i / 3), 0) << i;
}

namespace {

// The blit by definition: every non-zero source pixel that lands inside the
// destination is written ANDed with the mask.
template <typename T>
std::vector<T> referenceBlit(std::vector<T> dst, int dw, int dh, const std::vector<T>& src, int sw, int sh, int x,
                             int y, T mask) {
  // Each pixel is tested on its own, with no clip rectangle, so a clipping mistake in the real
  // blit cannot be repeated here. dst is passed by value and the caller's buffer stays as it was.
  for (int sy = 0; sy < sh; sy++)
    for (int sx = 0; sx < sw; sx++) {
      int dx = x + sx, dy = y + sy;
      T v = src[sy * sw + sx];
      // Transparency is decided before masking. A source of 0x20 with mask 0x0F is still drawn, as
      // 0, and replaces the destination pixel.
      if (dx >= 0 && dy >= 0 && dx < dw && dy < dh && v != 0) dst[dy * dw + dx] = T(v & mask);
    }
  return dst;
}

// A sw x sh source on a dw x dh destination at many places; a source of
// eight or more columns is also drawn eight 16-bit pixels at a time.
template <typename T>
void checkBlits(int bits, T mask, uint32_t sourceBase, int dw = 8, int dh = 6, int sw = 4, int sh = 3) {
  PixelFormat f(bits);
  std::vector<T> src(sw * sh);
  // Neighbouring values differ, in both bytes for 16-bit pixels, so a source read from the wrong
  // column or row changes the result.
  for (int i = 0; i < sw * sh; i++) src[i] = T(sourceBase + uint32_t(i) * 0x0101u + 1u);
  // The fixed indices 5 and 6 need a source of at least seven pixels. In a source four wide, 5 is
  // (1, 1).
  src[5] = 0;  // transparent
  src[6] = 1;  // the smallest drawn value
  if (sw >= 8)
    for (int i = 11; i < sw * sh; i += 7) src[i] = 0;  // more transparent pixels along the rows
  // The places cover overlap inside, over each edge, over corners and wholly outside. With 19
  // columns on 24, x = -9 leaves 10 columns and x = 13 leaves 11, so a group of eight and a
  // remainder are both clipped. The last two entries follow the sizes: flush with the bottom-right
  // corner, then one column past the right edge.
  const struct {
    int x, y;
  } positions[] = {{0, 0}, {2, 1}, {-3, -2}, {-1, 0}, {0, -1}, {5, 4}, {6, 5}, {7, 5}, {4, 3},
                   {8, 0}, {0, 6}, {-4, 0}, {0, -3}, {100, 100}, {-100, -100}, {-3, 5}, {5, -2},
                   {-9, 1}, {13, 0}, {dw - sw, dh - sh}, {dw - sw + 1, 0}};
  for (const auto& p : positions) {
    SCOPED_TRACE(testing::Message() << bits << " bits at " << p.x << "," << p.y);
    std::vector<T> dst(dw * dh);
    // Every destination pixel starts with its own value, so a stray write or a shifted row is
    // visible.
    for (int i = 0; i < dw * dh; i++) dst[i] = T(0x40 + i);
    // Must come before the blit: d wraps dst, so drawing changes dst in place.
    std::vector<T> expected = referenceBlit(dst, dw, dh, src, sw, sh, p.x, p.y, mask);
    Surface d(&f, reinterpret_cast<PixelFormat::Pixel*>(dst.data()), dw, dh);
    Surface s(&f, reinterpret_cast<PixelFormat::Pixel*>(src.data()), sw, sh);
    d.renderTransparentSurface(&s, p.x, p.y, PixelFormat::Pixel(mask));
    EXPECT_EQ(dst, expected);
  }
}

}  // namespace

TEST(SurfaceTest, TransparentBlitClipsOnEverySide) {
  // The full mask leaves values as they are, while 0xF81F clears bits 5 to 10, which shows that
  // the mask is applied to each drawn pixel.
  checkBlits<uint16_t>(16, 0xFFFF, 0x1000);
  checkBlits<uint16_t>(16, 0xF81F, 0x8000);
  checkBlits<uint8_t>(8, 0xFF, 0x10);
  checkBlits<uint8_t>(8, 0x0F, 0x10);
  // Rows long enough for eight pixels at a time, and the pixels after them.
  checkBlits<uint16_t>(16, 0xF81F, 0x8000, 24, 6, 19, 3);
  // Sixteen columns are two groups of eight with nothing left over, while 19 leave three single
  // pixels.
  checkBlits<uint16_t>(16, 0xFFFF, 0x1000, 16, 4, 16, 2);
  checkBlits<uint8_t>(8, 0x0F, 0x10, 24, 6, 19, 3);
}

TEST(SurfaceTest, TransparentBlitExactCases) {
  PixelFormat f(16);
  // A 4x3 source with values 1..12 and 0 at (1, 1).
  std::vector<uint16_t> src = {1, 2, 3, 4, 5, 0, 7, 8, 9, 10, 11, 12};
  // Both surfaces wrap the vectors, so the results can be read from dst directly.
  Surface s(&f, src.data(), 4, 3);
  std::vector<uint16_t> dst(5 * 4, 0xAAAA);
  Surface d(&f, dst.data(), 5, 4);

  // At (-3, -2): only source column 3 of row 2 is left, landing at (0, 0).
  d.renderTransparentSurface(&s, -3, -2, 0xFFFF);
  // Column 3 of row 2 is src[2 * 4 + 3] = src[11], which is 12.
  EXPECT_EQ(dst[0], 12);
  EXPECT_EQ(dst[1], 0xAAAA);
  EXPECT_EQ(dst[5], 0xAAAA);

  // At (2, 2): the right column and the bottom row are cut off.
  std::fill(dst.begin(), dst.end(), 0xAAAA);
  // The destination is 5 x 4, so 5 - 2 = 3 columns and 4 - 2 = 2 rows remain. The transparent
  // source pixel (1, 1) falls on (3, 3), which keeps 0xAAAA.
  d.renderTransparentSurface(&s, 2, 2, 0xFFFF);
  const std::vector<uint16_t> expected = {0xAAAA, 0xAAAA, 0xAAAA, 0xAAAA, 0xAAAA,  //
                                          0xAAAA, 0xAAAA, 0xAAAA, 0xAAAA, 0xAAAA,  //
                                          0xAAAA, 0xAAAA, 1,      2,      3,       //
                                          0xAAAA, 0xAAAA, 5,      0xAAAA, 7};
  EXPECT_EQ(dst, expected);

  // Nothing for a destination without a buffer or a missing source.
  Surface none(&f, nullptr, 5, 4);
  // These two calls only have to return; no pixels are compared afterwards.
  none.renderTransparentSurface(&s, 0, 0, 0xFFFF);
  d.renderTransparentSurface(nullptr, 0, 0, 0xFFFF);
}

// The clip shared by the transparent blit and the glyph drawing: a 4x3
// source on an 8x6 destination.
TEST(SurfaceTest, BlitClipTable) {
  // x and y are where drawing starts on the destination, srcX and srcY the first source pixel
  // used, and width and height what is left after cutting.
  struct Clip {
    int x, y, srcX, srcY, width, height;
  };
  struct Case {
    int x, y;
    Clip want;
  };
  // A negative position moves the source start and shrinks the size: at (-3, -2) drawing starts at
  // (0, 0) from source pixel (3, 2), with 4 - 3 = 1 column and 3 - 2 = 1 row. Past the right or
  // bottom edge only the size shrinks: at x = 5, 8 - 5 = 3 columns. The last two rows are extremes
  // where x + 4 or -x would not fit in an int, and the clip must still come out empty.
  const Case cases[] = {
      {0, 0, {0, 0, 0, 0, 4, 3}},
      {4, 3, {4, 3, 0, 0, 4, 3}},   // touches the last column and row: nothing cut
      {5, 4, {5, 4, 0, 0, 3, 2}},   // one column and one row over
      {7, 5, {7, 5, 0, 0, 1, 1}},   // only the top-left source pixel lands
      {8, 0, {8, 0, 0, 0, 0, 3}},   // wholly right of the destination
      {0, 6, {0, 6, 0, 0, 4, 0}},   // wholly below
      {-3, -2, {0, 0, 3, 2, 1, 1}},
      {-4, 0, {0, 0, 4, 0, 0, 3}},  // wholly left
      {0, -3, {0, 0, 0, 3, 4, 0}},  // wholly above
      {INT32_MAX, INT32_MAX, {INT32_MAX, INT32_MAX, 0, 0, 0, 0}},
      {INT32_MIN, INT32_MIN, {0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    // The arguments are the position, then the source size, then the destination size.
    const Game::BlitClip got(c.x, c.y, 4, 3, 8, 6);
    EXPECT_EQ(got.width, c.want.width);
    EXPECT_EQ(got.height, c.want.height);
    // One zero dimension is enough: at (8, 0) the height is still 3, but the width is 0.
    EXPECT_EQ(got.empty(), c.want.width <= 0 || c.want.height <= 0);
    // The start positions are compared only when something is drawn, so those listed for empty
    // rows are not checked.
    if (got.empty()) continue;
    EXPECT_EQ(got.x, c.want.x);
    EXPECT_EQ(got.y, c.want.y);
    EXPECT_EQ(got.srcX, c.want.srcX);
    EXPECT_EQ(got.srcY, c.want.srcY);
  }
}

// The zero test looks at the full 32-bit source word, but only its low 16 bits go through the
// mask. 0xFFFF0000 is therefore drawn, as 0, and not skipped.
TEST(SurfaceTest, TransparentBlitThirtyTwoBitClearsTheUpperHalf) {
  PixelFormat f(32);
  std::vector<uint32_t> src = {0x12345678, 0, 0xFFFF0000, 0x00000001};
  // A non-zero upper half in every destination word shows whether a drawn pixel clears it and a
  // skipped one keeps it.
  std::vector<uint32_t> dst(4, 0xCAFEBABE);
  Surface s(&f, reinterpret_cast<PixelFormat::Pixel*>(src.data()), 2, 2);
  Surface d(&f, reinterpret_cast<PixelFormat::Pixel*>(dst.data()), 2, 2);
  d.renderTransparentSurface(&s, 0, 0, 0xFFFF);
  EXPECT_EQ(dst[0], 0x00005678u);
  EXPECT_EQ(dst[1], 0xCAFEBABEu) << "0 is transparent";
  EXPECT_EQ(dst[2], 0x00000000u) << "non-zero source, masked to nothing";
  EXPECT_EQ(dst[3], 0x00000001u);

  // Three bytes per pixel: nothing is drawn.
  PixelFormat f24(24);
  // Four pixels of three bytes are 12 bytes, or six 16-bit words.
  std::vector<uint16_t> raw(6, 0x1111), rawSrc(6, 0x2222);
  Surface d24(&f24, raw.data(), 2, 2), s24(&f24, rawSrc.data(), 2, 2);
  d24.renderTransparentSurface(&s24, 0, 0, 0xFFFF);
  for (uint16_t v : raw) EXPECT_EQ(v, 0x1111);
}

// makeSample takes a 16-bit value and returns it in the format's own range. For 8 bits it keeps
// the high byte with its sign, which rounds towards minus infinity: 255 gives 0, but -1 gives -1
// and -257 gives -2.
TEST(SampleFormatTest, WidthsAndFullScaleValues) {
  SampleFormat s16(16, 2), s8(8, 1);
  EXPECT_EQ(s16.bits, 16);
  EXPECT_EQ(s16.bytesPerSample, 2);
  EXPECT_EQ(s16.channels, 2);
  EXPECT_EQ(s8.bytesPerSample, 1);
  const struct {
    int16_t in, out16, out8;
  } cases[] = {{0, 0, 0},         {-32768, -32768, -128}, {32767, 32767, 127}, {-1, -1, -1},
               {255, 255, 0},     {256, 256, 1},          {-256, -256, -1},    {-257, -257, -2},
               {0x1234, 0x1234, 0x12}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.in);
    EXPECT_EQ(s16.makeSample(k.in), k.out16);
    EXPECT_EQ(s8.makeSample(k.in), k.out8);
  }
}

// length counts samples per channel, so bytes is length * channels * bytesPerSample: 1000 stereo
// 16-bit samples take 1000 * 2 * 2 = 4000.
TEST(SampleChunkTest, ConstructorsAndBytes) {
  SampleFormat mono16(16, 1), stereo16(16, 2), mono8(8, 1), stereo8(8, 2);
  const struct {
    SampleFormat* f;
    int length, bytes;
  } cases[] = {{&mono16, 2048, 4096}, {&stereo16, 1000, 4000}, {&mono8, 7, 7}, {&stereo8, 5, 10}, {&mono16, 0, 0}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.bytes);
    // A null buffer is accepted here; the sizes are worked out from the format and length alone.
    SampleChunk wrap(k.f, nullptr, k.length, 22050);
    EXPECT_EQ(wrap.data, nullptr);
    EXPECT_FALSE(wrap.autoDelete);
    EXPECT_EQ(wrap.bytes, k.bytes);
    EXPECT_EQ(wrap.length, k.length);
    EXPECT_EQ(wrap.rate, 22050);
    SampleChunk owned(k.f, k.length, 11025);
    EXPECT_TRUE(owned.autoDelete);
    // Holds for the zero-length row too: an owning chunk has a buffer even when it needs no bytes.
    EXPECT_NE(owned.data, nullptr);
    EXPECT_EQ(owned.bytes, k.bytes);
    EXPECT_EQ(owned.format.channels, k.f->channels);
  }
  // A wrapping chunk never frees what it was given.
  int16_t stack[4] = {1, 2, 3, 4};
  { SampleChunk wrap(&mono16, reinterpret_cast<Sample8*>(stack), 4, 8000); }
  EXPECT_EQ(stack[3], 4);
}

TEST(SampleChunkTest, SetSampleAddressesInterleavedElements) {
  SampleFormat stereo16(16, 2);
  SampleChunk c(&stereo16, 4, 22050);
  // Gives all 4 * 2 elements a known value, so the untouched one checked below is sure to be 0.
  std::fill(reinterpret_cast<int16_t*>(c.data), reinterpret_cast<int16_t*>(c.data) + 8, int16_t(0));
  // The element is position * channels + channel: 3 * 2 + 1 = 7 here, and 1 * 2 + 0 = 2 for the
  // next call.
  c.setSample(3, 1, -12345);
  c.setSample(1, 0, 77);
  const int16_t* d = reinterpret_cast<const int16_t*>(c.data);
  EXPECT_EQ(d[7], -12345);
  EXPECT_EQ(d[2], 77);
  // The other channel at the same position must stay untouched.
  EXPECT_EQ(d[6], 0);

  SampleFormat mono8(8, 1);
  SampleChunk c8(&mono8, 4, 8000);
  // setSample stores the low byte and does no scaling, so 0x1234 becomes 0x34, where makeSample
  // would give 0x12. A 16-bit value has to go through makeSample first to keep its loudness.
  c8.setSample(0, 0, 0x1234);
  c8.setSample(1, 0, -1);
  // 0x80 does not fit a signed byte as 128 and reads back as -128, while 0x7F is the largest value
  // that keeps its sign.
  c8.setSample(2, 0, 0x80);
  c8.setSample(3, 0, 0x7F);
  EXPECT_EQ(c8.data[0], 0x34);
  EXPECT_EQ(c8.data[1], -1);
  EXPECT_EQ(c8.data[2], -128);
  EXPECT_EQ(c8.data[3], 127);

  // Any other width stores nothing.
  SampleFormat wide(24, 1);
  // Six bytes are the room for two 24-bit samples, all preset so that any stored byte shows.
  int8_t raw[6] = {9, 9, 9, 9, 9, 9};
  SampleChunk c24(&wide, raw, 2, 8000);
  c24.setSample(0, 0, 0x1234);
  for (int8_t v : raw) EXPECT_EQ(v, 9);
}
