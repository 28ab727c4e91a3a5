/*
 * Turns pixels and sound samples into PNG and WAV bytes and puts finished files on disk. writePng
 * tries a palette first and falls back to writePngBytes for images with too many colours; both end
 * in encodePng, which encodes wholly in memory before writeAtomically touches the disk. The WAV
 * functions only build bytes and leave saving to the caller. Functions that can fail return false
 * with a message naming the destination, and leave error alone on success.
 */
#include "ContentFiles.h"

#include <png.h>

#include <cstdio>
#include <unordered_map>

namespace ContentFiles {

bool writeAtomically(const std::string& fileName, const std::vector<uint8_t>& bytes, std::string& error) {
  const std::string part = fileName + ".part";
  std::FILE* f = std::fopen(part.c_str(), "wb");
  if (!f) {
    error = fileName + ": cannot create the file";
    return false;
  }
  // Empty input skips fwrite, as data() may then be null, and still gives an empty file.
  bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose flushes the buffer, so a full disk may show only here. It stands before ok so that the
  // file is closed even after a short write.
  ok = std::fclose(f) == 0 && ok;
  // The rename must follow the close, when the bytes have been handed over; after a failure it
  // isn't tried and the old destination stays.
  if (!ok || std::rename(part.c_str(), fileName.c_str()) != 0) {
    std::remove(part.c_str());
    error = fileName + ": cannot write the file";
    return false;
  }
  return true;
}

namespace {

// Encodes a picture libpng's simplified interface describes and writes it.
bool encodePng(const std::string& fileName, png_image& png, const void* pixels, const void* colormap,
               std::string& error) {
  png_alloc_size_t size = 0;
  // With a null buffer libpng only reports the size needed; the second call does the writing. The
  // row stride of 0 means tightly packed rows.
  if (!png_image_write_to_memory(&png, nullptr, &size, 0, pixels, 0, colormap)) {
    error = fileName + ": cannot encode the image";
    return false;
  }
  std::vector<uint8_t> encoded(size);
  if (!png_image_write_to_memory(&png, encoded.data(), &size, 0, pixels, 0, colormap)) {
    error = fileName + ": cannot encode the image";
    return false;
  }
  // The second call sets size to the bytes really written, so any surplus is cut off.
  encoded.resize(size);
  return writeAtomically(fileName, encoded, error);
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
    // Drops the top byte, so pixels that differ only there share one palette entry.
    const uint32_t c = image.pixels[i] & 0xFFFFFF;
    auto found = indexOf.find(c);
    if (found == indexOf.end()) {
      // The 257th distinct colour makes the palette 257 long, which fails the test for paletted
      // below. Stopping here also keeps each index within 0 to 255, so it fits a uint8_t.
      if (palette.size() == 256) {
        palette.push_back(c);  // one too many: no palette
        break;
      }
      found = indexOf.emplace(c, uint8_t(palette.size())).first;
      palette.push_back(c);
    }
    indices[i] = found->second;
  }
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
  // Here rgb holds the colour map, in the order the colours were first met: index 2 finds its
  // colour at bytes 6 to 8.
  for (uint32_t c : palette) {
    rgb.push_back(uint8_t(c >> 16));
    rgb.push_back(uint8_t(c >> 8));
    rgb.push_back(uint8_t(c));
  }
  // libpng takes the buffer's extent from width and height alone, so the pixel count must match
  // them.
  if (image.width <= 0 || image.height <= 0 || image.pixels.size() != size_t(image.width) * size_t(image.height)) {
    error = fileName + ": no picture to write";
    return false;
  }
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = png_uint_32(image.width);
  png.height = png_uint_32(image.height);
  png.format = PNG_FORMAT_RGB_COLORMAP;
  png.colormap_entries = png_uint_32(palette.size());
  return encodePng(fileName, png, indices.data(), rgb.data(), error);
}

bool writePngBytes(const std::string& fileName, int width, int height, int channels, const std::vector<uint8_t>& bytes,
                   std::string& error) {
  // Widening before multiplying keeps large sizes from overflowing int. A 2 x 2 image with 3
  // channels needs exactly 12 bytes.
  if (width <= 0 || height <= 0 || (channels != 3 && channels != 4) ||
      bytes.size() != size_t(width) * size_t(height) * size_t(channels)) {
    error = fileName + ": no picture to write";
    return false;
  }
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = png_uint_32(width);
  png.height = png_uint_32(height);
  png.format = channels == 4 ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  return encodePng(fileName, png, bytes.data(), nullptr, error);
}

namespace {
// Low byte first whatever the host's byte order, as WAV requires: 0x1234 is stored as 34 12.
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
  // The RIFF size leaves out its own tag and size field: 44 - 8 = 36, plus the samples.
  put32(b, 36 + dataBytes);
  putTag(b, "WAVE");
  putTag(b, "fmt ");
  put32(b, 16);
  put16(b, 1);  // integer PCM
  put16(b, 1);  // mono
  put32(b, uint32_t(rate));
  // Bytes per second, then bytes per frame; with one channel a frame is a single sample.
  put32(b, uint32_t(rate) * bytesPerSample);
  put16(b, bytesPerSample);
  put16(b, uint32_t(bits));
  putTag(b, "data");
  put32(b, dataBytes);
  return b;
}

std::vector<uint8_t> makeWav(const std::vector<int16_t>& samples, int rate, int bits) {
  // The header needs the data size up front: 1000 samples at 16 bits give 2000, and a RIFF size of
  // 2036.
  const uint32_t data = uint32_t(samples.size()) * uint32_t(bits / 8);
  std::vector<uint8_t> b = wavHeader(rate, bits, data);
  b.reserve(44 + data);
  for (int16_t s : samples) {
    // At 8 bits only the high byte is kept: -32768 becomes 0, 0 becomes 128 and 32767 becomes 255.
    if (bits == 8)
      b.push_back(uint8_t((s >> 8) + 128));  // 8-bit WAV is unsigned around 128
    else
      put16(b, uint16_t(s));
  }
  return b;
}

}  // namespace ContentFiles
