// The PNG structure check every image goes through before it is decoded, and
// the headless framework's loader behind it: whole files load, files cut at
// any length or damaged in their structure give null at once.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>

#include "PngBuilder.h"
#include "framework/common/PngCheck.h"
#include "TempFile.h"
#include "framework/headless/HeadlessFramework.h"

namespace {

typedef PngBuilder::Bytes Bytes;

class PngCheckTest : public ::testing::Test {
protected:
  TempFile image{"image.png"};
  HeadlessFramework host{HeadlessFramework::Options{}};
  Game::PixelFormat screen{16};

  std::unique_ptr<Game::Surface> load(const Bytes& bytes) {
    EXPECT_TRUE(image.write(bytes));
    return std::unique_ptr<Game::Surface>(host.loadImage(image.path().c_str(), &screen));
  }
};

}  // namespace

TEST_F(PngCheckTest, WholeFileLoadsWithItsColours) {
  const Bytes file = PngBuilder::typical(5, 3).bytes();
  EXPECT_TRUE(PngCheck::isSound(file.data(), file.size()));
  auto image = load(file);
  ASSERT_TRUE(image);
  ASSERT_EQ(image->width, 5);
  ASSERT_EQ(image->height, 3);
  for (int y = 0; y < 3; y++)
    for (int x = 0; x < 5; x++) {
      unsigned char rgb[3];
      PngBuilder::colour(x, y, rgb);
      EXPECT_EQ(image->getPixel(x, y), screen.makePixel(rgb[0], rgb[1], rgb[2])) << x << "," << y;
    }
}

// The fault that hung the game: a file cut inside a chunk before the image
// data (gAMA, pHYs, tEXt here) sent the decoder round a loop of CRC warnings.
// Every cut, there and anywhere else, is refused at once.
TEST_F(PngCheckTest, FileCutAtAnyLengthGivesNullAtOnce) {
  const PngBuilder png = PngBuilder::typical(6, 4);
  const Bytes file = png.bytes();
  const auto start = std::chrono::steady_clock::now();
  for (size_t length = 0; length < file.size(); length++) {
    const Bytes cut(file.begin(), file.begin() + long(length));
    EXPECT_FALSE(PngCheck::isSound(cut.data(), cut.size())) << length;
    EXPECT_FALSE(load(cut)) << "cut at " << length;
  }
  // Cuts inside each ancillary chunk were among those; a loop would not end.
  EXPECT_LT(png.offsetOf(1), png.offsetOf(4));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

TEST_F(PngCheckTest, DamagedStructureIsRefused) {
  const Bytes z = PngBuilder::imageData(2, 2);
  const Bytes ihdr = PngBuilder::header(2, 2), palette = {1, 2, 3, 4, 5, 6};
  struct Case {
    const char* what;
    PngBuilder png;
  };
  auto make = [](std::initializer_list<PngBuilder::Chunk> chunks) {
    PngBuilder p;
    p.chunks = chunks;
    return p;
  };
  const Case cases[] = {
      {"no IHDR first", make({{"tEXt", {'a', 0, 'b'}}, {"IHDR", ihdr}, {"IDAT", z}, {"IEND", {}}})},
      {"two IHDR", make({{"IHDR", ihdr}, {"IHDR", ihdr}, {"IDAT", z}, {"IEND", {}}})},
      {"IHDR too short", make({{"IHDR", Bytes(ihdr.begin(), ihdr.end() - 1)}, {"IDAT", z}, {"IEND", {}}})},
      {"zero width", make({{"IHDR", PngBuilder::header(0, 2)}, {"IDAT", z}, {"IEND", {}}})},
      {"wider than the game takes", make({{"IHDR", PngBuilder::header(PngCheck::MaxImageSide + 1, 1)}, {"IDAT", z}, {"IEND", {}}})},
      {"16-bit palette", make({{"IHDR", PngBuilder::header(2, 2, 16, 3)}, {"PLTE", palette}, {"IDAT", z}, {"IEND", {}}})},
      {"no image data", make({{"IHDR", ihdr}, {"IEND", {}}})},
      {"no IEND", make({{"IHDR", ihdr}, {"IDAT", z}})},
      {"IEND with data", make({{"IHDR", ihdr}, {"IDAT", z}, {"IEND", {0}}})},
      {"image data split by another chunk", make({{"IHDR", ihdr}, {"IDAT", z}, {"tEXt", {'a', 0}}, {"IDAT", z}, {"IEND", {}}})},
      {"palette after the image data", make({{"IHDR", ihdr}, {"IDAT", z}, {"PLTE", palette}, {"IEND", {}}})},
      {"two palettes", make({{"IHDR", ihdr}, {"PLTE", palette}, {"PLTE", palette}, {"IDAT", z}, {"IEND", {}}})},
      {"palette not of whole colours", make({{"IHDR", ihdr}, {"PLTE", {1, 2}}, {"IDAT", z}, {"IEND", {}}})},
      {"unknown critical chunk", make({{"IHDR", ihdr}, {"XYZW", {1}}, {"IDAT", z}, {"IEND", {}}})},
      {"type not letters", make({{"IHDR", ihdr}, {"t3Xt", {1}}, {"IDAT", z}, {"IEND", {}}})},
  };
  for (const Case& c : cases) {
    const Bytes file = c.png.bytes();
    EXPECT_FALSE(PngCheck::isSound(file.data(), file.size())) << c.what;
    EXPECT_FALSE(load(file)) << c.what;
  }

  // A CRC off by one bit, and a length running past the end of the file.
  const PngBuilder typical = PngBuilder::typical(2, 2);
  Bytes crc = typical.bytes();
  crc[typical.offsetOf(3) + 12 + typical.chunks[3].data.size() - 1] ^= 1;
  EXPECT_FALSE(PngCheck::isSound(crc.data(), crc.size()));
  EXPECT_FALSE(load(crc));
  Bytes length = typical.bytes();
  length[typical.offsetOf(2)] = 0x7f;
  EXPECT_FALSE(PngCheck::isSound(length.data(), length.size()));
  Bytes signature = typical.bytes();
  signature[1] = 'p';
  EXPECT_FALSE(PngCheck::isSound(signature.data(), signature.size()));
}

TEST_F(PngCheckTest, WhatDecodersAcceptStillPasses) {
  const Bytes z = PngBuilder::imageData(2, 2);
  const Bytes ihdr = PngBuilder::header(2, 2);
  PngBuilder unknownAncillary;
  unknownAncillary.add("IHDR", ihdr).add("skMr", {1, 2, 3}).add("IDAT", z).add("IEND", {});
  PngBuilder afterData;
  afterData.add("IHDR", ihdr).add("IDAT", z).add("tEXt", {'k', 0, 'v'}).add("IEND", {});
  for (const PngBuilder* p : {&unknownAncillary, &afterData}) {
    Bytes file = p->bytes();
    EXPECT_TRUE(PngCheck::isSound(file.data(), file.size()));
    EXPECT_TRUE(load(file));
    // Bytes after IEND are never read by a decoder.
    file.insert(file.end(), {'j', 'u', 'n', 'k'});
    EXPECT_TRUE(PngCheck::isSound(file.data(), file.size()));
  }
}

TEST_F(PngCheckTest, ReadFileGivesTheCheckedBytes) {
  const Bytes file = PngBuilder::typical(3, 3).bytes();
  const std::string& path = image.path();
  ASSERT_TRUE(image.write(file));
  std::vector<unsigned char> bytes;
  EXPECT_TRUE(PngCheck::readFile(path.c_str(), bytes));
  EXPECT_EQ(bytes, file);
  EXPECT_FALSE(PngCheck::readFile((path + ".missing").c_str(), bytes));
  EXPECT_TRUE(bytes.empty());
  EXPECT_FALSE(PngCheck::readFile(nullptr, bytes));
  ASSERT_TRUE(image.write(Bytes(file.begin(), file.end() - 1)));
  EXPECT_FALSE(PngCheck::readFile(path.c_str(), bytes));
  EXPECT_TRUE(bytes.empty());
}
