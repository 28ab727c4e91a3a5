/*
 * Turns pictures into PNG files and 16-bit samples into WAV bytes. Both picture writers end in
 * encodePng, which filters the rows, compresses them, wraps them in chunks and hands the finished
 * bytes to writeAtomically. The WAV functions only return bytes, so saving them is up to the
 * caller. The functions share no state, and a failed write returns false with a message that
 * starts with the file name.
 */
#include "ContentFiles.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>

namespace ContentFiles {

// The bytes go to a neighbouring ".part" file that is renamed only once it is complete, so a
// failed write leaves an existing target as it was. Two simultaneous writers of one name would
// share the same ".part" file.
bool writeAtomically(const std::string& fileName, const std::vector<uint8_t>& bytes, std::string& error) {
  const std::string part = fileName + ".part";
  std::FILE* f = std::fopen(part.c_str(), "wb");
  if (!f) {
    error = fileName + ": cannot create the file";
    return false;
  }
  // An empty vector may have a null data(), so fwrite is skipped and the result is an empty file.
  bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose stands first so that it also runs after a short write; buffered data may reach the disk
  // only here, so its result counts too.
  ok = std::fclose(f) == 0 && ok;
  if (!ok || std::rename(part.c_str(), fileName.c_str()) != 0) {
    std::remove(part.c_str());
    error = fileName + ": cannot write the file";
    return false;
  }
  return true;
}

namespace {

void putBig32(std::vector<uint8_t>& b, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) b.push_back(uint8_t(v >> shift));
}

// The length field counts only the data, while the CRC covers type and data; typeAt therefore
// marks the place just behind the length.
void putChunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& data) {
  putBig32(png, uint32_t(data.size()));
  const size_t typeAt = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  putBig32(png, uint32_t(crc32(0, png.data() + typeAt, uInt(png.size() - typeAt))));
}

// Picks whichever neighbour is nearest to a + b - c. With a = 10, b = 20, c = 15 the estimate is
// 15, the distances are 5, 5 and 0, and c wins. Ties go to a, then b, the order a decoder repeats.
int paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Each row of packed samples behind its filter byte. Palette rows go
// unfiltered (their bytes are indices, not levels); the others take the
// filter whose output has the smallest sum of magnitudes, the usual cheap
// guess at what deflates best.
std::vector<uint8_t> filterRows(const std::vector<uint8_t>& rows, size_t rowBytes, int height, size_t pixelBytes,
                                bool filtered) {
  std::vector<uint8_t> out;
  out.reserve((rowBytes + 1) * size_t(height));
  std::vector<uint8_t> candidate(rowBytes), best(rowBytes);
  // Stands in for the row above the first one, which PNG filters take as zeros.
  const std::vector<uint8_t> zero(rowBytes, 0);
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = rows.data() + size_t(y) * rowBytes;
    const uint8_t* up = y > 0 ? row - rowBytes : zero.data();
    if (!filtered) {
      out.push_back(0);
      out.insert(out.end(), row, row + rowBytes);
      continue;
    }
    uint64_t bestCost = UINT64_MAX;
    uint8_t bestFilter = 0;
    for (uint8_t filter = 0; filter < 5; ++filter) {
      uint64_t cost = 0;
      for (size_t i = 0; i < rowBytes; ++i) {
        // The left neighbour is the same channel of the previous pixel, hence pixelBytes back; at
        // the row's start it counts as 0.
        const int a = i >= pixelBytes ? row[i - pixelBytes] : 0;
        const int b = up[i];
        const int c = i >= pixelBytes ? up[i - pixelBytes] : 0;
        const int predicted = filter == 0   ? 0
                              : filter == 1 ? a
                              : filter == 2 ? b
                              : filter == 3 ? (a + b) / 2
                                            : paeth(a, b, c);
        // The difference wraps modulo 256 and the decoder's addition wraps back: 3 predicted as 5
        // is stored as 254, which costs 2 as a signed byte.
        candidate[i] = uint8_t(row[i] - predicted);
        cost += uint64_t(std::abs(int(int8_t(candidate[i]))));
      }
      // Strictly smaller, so on a tie the lower filter number stays.
      if (cost < bestCost) {
        bestCost = cost;
        bestFilter = filter;
        // Swapping saves a copy; the old contents left in candidate are overwritten by the next
        // filter.
        best.swap(candidate);
      }
    }
    out.push_back(bestFilter);
    out.insert(out.end(), best.begin(), best.end());
  }
  return out;
}

// A whole PNG file on zlib alone (the game writes pictures too and links no
// image library): the signature, IHDR, PLTE for a palette, one IDAT of the
// filtered rows and IEND. colorType 2 is RGB, 3 a palette, 6 RGBA.
bool encodePng(const std::string& fileName, int width, int height, int bitDepth, int colorType,
               const std::vector<uint8_t>& palette, const std::vector<uint8_t>& rows, std::string& error) {
  const int channels = colorType == 2 ? 3 : colorType == 6 ? 4 : 1;
  const size_t rowBytes = (size_t(width) * size_t(channels) * size_t(bitDepth) + 7) / 8;
  const std::vector<uint8_t> raw =
      filterRows(rows, rowBytes, height, size_t(std::max(1, channels * bitDepth / 8)), colorType != 3);
  // packedSize goes in as the worst-case capacity and comes back as the real length, to which the
  // buffer is then cut.
  uLongf packedSize = compressBound(uLong(raw.size()));
  std::vector<uint8_t> packed(packedSize);
  if (compress2(packed.data(), &packedSize, raw.data(), uLong(raw.size()), Z_DEFAULT_COMPRESSION) != Z_OK) {
    error = fileName + ": cannot encode the image";
    return false;
  }
  packed.resize(packedSize);
  static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> png(signature, signature + 8);
  std::vector<uint8_t> header;
  putBig32(header, uint32_t(width));
  putBig32(header, uint32_t(height));
  header.push_back(uint8_t(bitDepth));
  header.push_back(uint8_t(colorType));
  header.push_back(0);  // deflate
  header.push_back(0);  // adaptive filtering
  header.push_back(0);  // not interlaced
  putChunk(png, "IHDR", header);
  // The palette has to come before the image data that refers to it.
  if (colorType == 3) putChunk(png, "PLTE", palette);
  putChunk(png, "IDAT", packed);
  putChunk(png, "IEND", {});
  return writeAtomically(fileName, png, error);
}

}  // namespace

bool writePng(const std::string& fileName, const RgbImage& image, std::string& error) {
  // An image of 256 colours or fewer (most ground and tile textures) is
  // written with a palette: a third of the pixel bytes, and the page's
  // download is mostly images.
  std::vector<uint32_t> palette;
  std::unordered_map<uint32_t, uint8_t> indexOf;
  std::vector<uint8_t> indices(image.pixels.size());
  for (size_t i = 0; i < image.pixels.size() && palette.size() <= 256; ++i) {
    // The top byte is dropped, so pixels that differ only there share one palette entry.
    const uint32_t c = image.pixels[i] & 0xFFFFFF;
    auto found = indexOf.find(c);
    if (found == indexOf.end()) {
      if (palette.size() == 256) {
        palette.push_back(c);  // one too many: no palette
        break;
      }
      found = indexOf.emplace(c, uint8_t(palette.size())).first;
      palette.push_back(c);
    }
    indices[i] = found->second;
  }
  // A 257th entry is the sign of too many colours; exactly 256 still fit the 8-bit indices.
  const bool paletted = !palette.empty() && palette.size() <= 256;
  std::vector<uint8_t> rgb;
  if (!paletted) {
    rgb.resize(size_t(image.width) * size_t(image.height) * 3);
    for (size_t i = 0; i < image.pixels.size(); ++i) {
      rgb[i * 3] = uint8_t(image.pixels[i] >> 16);
      rgb[i * 3 + 1] = uint8_t(image.pixels[i] >> 8);
      rgb[i * 3 + 2] = uint8_t(image.pixels[i]);
    }
    return writePngBytes(fileName, image.width, image.height, 3, rgb, error);
  }
  for (uint32_t c : palette) {
    rgb.push_back(uint8_t(c >> 16));
    rgb.push_back(uint8_t(c >> 8));
    rgb.push_back(uint8_t(c));
  }
  // Must come before the packing loop, which reads an index for each x and y.
  if (image.width <= 0 || image.height <= 0 || image.pixels.size() != size_t(image.width) * size_t(image.height)) {
    error = fileName + ": no picture to write";
    return false;
  }
  // As few bits an index as the palette needs, packed from the top of each
  // byte.
  const int depth = palette.size() > 16 ? 8 : palette.size() > 4 ? 4 : palette.size() > 2 ? 2 : 1;
  // Rows start on whole bytes: 7 pixels of 4 bits are 28 bits, and (28 + 7) / 8 gives 4 bytes.
  const size_t rowBytes = (size_t(image.width) * size_t(depth) + 7) / 8;
  std::vector<uint8_t> rows(rowBytes * size_t(image.height), 0);
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const size_t bit = size_t(x) * size_t(depth);
      // At depth 2, pixel x = 5 starts at bit 10, so index 3 is shifted left by 8 - 2 - 2 = 4 and
      // lands in byte 1 as 0x30. The OR relies on rows starting out zeroed.
      rows[size_t(y) * rowBytes + bit / 8] |=
          uint8_t(indices[size_t(y) * size_t(image.width) + size_t(x)] << (8 - depth - int(bit % 8)));
    }
  return encodePng(fileName, image.width, image.height, depth, 3, rgb, rows, error);
}

// Takes 8-bit RGB or RGBA with no padding between rows, so the bytes already have the layout
// encodePng expects.
bool writePngBytes(const std::string& fileName, int width, int height, int channels, const std::vector<uint8_t>& bytes,
                   std::string& error) {
  if (width <= 0 || height <= 0 || (channels != 3 && channels != 4) ||
      bytes.size() != size_t(width) * size_t(height) * size_t(channels)) {
    error = fileName + ": no picture to write";
    return false;
  }
  return encodePng(fileName, width, height, 8, channels == 4 ? 6 : 2, {}, bytes, error);
}

namespace {
// RIFF numbers are little-endian, unlike PNG's: 0x1234 becomes 34 12.
void put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t>& b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}
void putTag(std::vector<uint8_t>& b, const char* tag) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(tag[i]));
}
}  // namespace

std::vector<uint8_t> wavHeader(int rate, int bits, uint32_t dataBytes) {
  const uint32_t bytesPerSample = uint32_t(bits / 8);
  std::vector<uint8_t> b;
  b.reserve(44);
  putTag(b, "RIFF");
  // The RIFF size leaves out its own tag and size field: 44 header bytes less 8 is 36.
  put32(b, 36 + dataBytes);
  putTag(b, "WAVE");
  putTag(b, "fmt ");
  put32(b, 16);
  put16(b, 1);  // integer PCM
  put16(b, 1);  // mono
  put32(b, uint32_t(rate));
  // Bytes per second: 22050 Hz at 16 bits gives 44100.
  put32(b, uint32_t(rate) * bytesPerSample);
  put16(b, bytesPerSample);
  put16(b, uint32_t(bits));
  putTag(b, "data");
  put32(b, dataBytes);
  return b;
}

// bits must be 8 or 16, as each sample is written as either one byte or two.
std::vector<uint8_t> makeWav(const std::vector<int16_t>& samples, int rate, int bits) {
  const uint32_t data = uint32_t(samples.size()) * uint32_t(bits / 8);
  std::vector<uint8_t> b = wavHeader(rate, bits, data);
  b.reserve(44 + data);
  for (int16_t s : samples) {
    // The low byte is dropped: -32768 becomes 0, 0 becomes 128 and 32767 becomes 255.
    if (bits == 8)
      b.push_back(uint8_t((s >> 8) + 128));  // 8-bit WAV is unsigned around 128
    else
      put16(b, uint16_t(s));
  }
  return b;
}

}  // namespace ContentFiles
