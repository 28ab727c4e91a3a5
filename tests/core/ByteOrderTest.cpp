// The data files' byte order, whatever the machine's own.
#include <gtest/gtest.h>

#include <cstdint>

#include "ByteOrder.h"

namespace {

TEST(ByteOrderTest, ReadsAndWritesExactBytes) {
  const unsigned char b[4] = {0x64, 0x00, 0x80, 0xFE};
  EXPECT_EQ(ByteOrder::readLE16(b), 0x0064);
  // The bytes 80 FE have the top bit set in either order. Little-endian they make 0xFE80 = 65152,
  // which as a signed value is 65152 - 65536 = -384.
  EXPECT_EQ(ByteOrder::readLE16(b + 2), 0xFE80);
  EXPECT_EQ(int16_t(ByteOrder::readLE16(b + 2)), -384);
  EXPECT_EQ(ByteOrder::readLE32(b), 0xFE800064u);
  EXPECT_EQ(int32_t(ByteOrder::readLE32(b)), -25165724);
  EXPECT_EQ(ByteOrder::readBE16(b), 0x6400);
  EXPECT_EQ(ByteOrder::readBE16(b + 2), 0x80FE);

  unsigned char out[4] = {};
  ByteOrder::writeLE32(out, 0x11000002u);  // a tag header: id 1, 2 bytes
  EXPECT_EQ(out[0], 0x02);
  EXPECT_EQ(out[1], 0x00);
  EXPECT_EQ(out[2], 0x00);
  EXPECT_EQ(out[3], 0x11);
  // Written over the tag header on purpose: -2 is 0xFFFE, so bytes 0 and 1 change and byte 2 must
  // keep its 0.
  ByteOrder::writeLE16(out, uint16_t(-2));
  EXPECT_EQ(out[0], 0xFE);
  EXPECT_EQ(out[1], 0xFF);
  EXPECT_EQ(out[2], 0x00) << "nothing past the field";
}

TEST(ByteOrderTest, RoundTrips) {
  // The values sit on both sides of the sign bit; 0x12345678 has four different bytes, so any swap
  // shows.
  const uint32_t words[] = {0u, 1u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu, 0x12345678u};
  for (uint32_t w : words) {
    unsigned char b[4];
    ByteOrder::writeLE32(b, w);
    EXPECT_EQ(ByteOrder::readLE32(b), w);
    ByteOrder::writeLE16(b, uint16_t(w));
    EXPECT_EQ(ByteOrder::readLE16(b), uint16_t(w));
  }
}

}  // namespace
