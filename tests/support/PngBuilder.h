// Builds PNG files chunk by chunk for the image loader tests: any chunk in
// any order, so that damaged structures and files cut at every length can be
// made on purpose. Image data is 8-bit RGB, filter 0 on every row.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

struct PngBuilder {
  typedef std::vector<unsigned char> Bytes;

  struct Chunk {
    std::string type;
    Bytes data;
  };

  std::vector<Chunk> chunks;

  static void be32(Bytes& b, uint32_t v) {
    for (int i = 3; i >= 0; i--) b.push_back((unsigned char)(v >> (8 * i)));
  }
  static Bytes text(const char* s) { return Bytes(s, s + strlen(s)); }

  // The colour of pixel (x, y) in the images made here.
  static void colour(int x, int y, unsigned char rgb[3]) {
    rgb[0] = (unsigned char)(x * 40);
    rgb[1] = (unsigned char)(y * 50);
    rgb[2] = (unsigned char)(255 - x * 20);
  }

  static Bytes header(uint32_t w, uint32_t h, int depth = 8, int colourType = 2) {
    Bytes b;
    be32(b, w);
    be32(b, h);
    b.insert(b.end(), {(unsigned char)depth, (unsigned char)colourType, 0, 0, 0});
    return b;
  }

  static Bytes imageData(int w, int h) {
    Bytes raw;
    for (int y = 0; y < h; y++) {
      raw.push_back(0);
      for (int x = 0; x < w; x++) {
        unsigned char rgb[3];
        colour(x, y, rgb);
        raw.insert(raw.end(), rgb, rgb + 3);
      }
    }
    uLongf size = compressBound(uLong(raw.size()));
    Bytes z(size);
    compress(z.data(), &size, raw.data(), uLong(raw.size()));
    z.resize(size);
    return z;
  }

  // A w x h RGB image with the ancillary chunks image tools write before the
  // image data (gAMA, pHYs, tEXt), its data in two IDAT chunks.
  static PngBuilder typical(int w, int h) {
    PngBuilder p;
    p.add("IHDR", header(uint32_t(w), uint32_t(h)));
    Bytes gamma, phys;
    be32(gamma, 45455);
    be32(phys, 2835);
    be32(phys, 2835);
    phys.push_back(1);
    Bytes comment = text("Comment");
    comment.push_back(0);
    const Bytes words = text("made by the loader tests");
    comment.insert(comment.end(), words.begin(), words.end());
    p.add("gAMA", gamma).add("pHYs", phys).add("tEXt", comment);
    const Bytes z = imageData(w, h);
    const size_t half = z.size() / 2;
    p.add("IDAT", Bytes(z.begin(), z.begin() + long(half))).add("IDAT", Bytes(z.begin() + long(half), z.end()));
    p.add("IEND", {});
    return p;
  }

  PngBuilder& add(const std::string& type, const Bytes& data) {
    chunks.push_back(Chunk{type, data});
    return *this;
  }

  // The whole file: signature, then each chunk with its length and CRC.
  Bytes bytes() const {
    Bytes b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    for (const Chunk& c : chunks) {
      be32(b, uint32_t(c.data.size()));
      const size_t typeAt = b.size();
      b.insert(b.end(), c.type.begin(), c.type.end());
      b.insert(b.end(), c.data.begin(), c.data.end());
      be32(b, uint32_t(crc32(0, b.data() + typeAt, uInt(b.size() - typeAt))));
    }
    return b;
  }

  // Where chunk n begins in bytes() (its length field).
  size_t offsetOf(size_t n) const {
    size_t at = 8;
    for (size_t i = 0; i < n; i++) at += 12 + chunks[i].data.size();
    return at;
  }
};
