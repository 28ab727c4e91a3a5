// Shared by the libFuzzer harnesses: files written where the game's loaders
// read them, and one game environment drawing into a memory screen.
//
// Most readers take a file name, so each input is written to a scratch
// directory of the process's own (under TMPDIR, removed at exit) and read
// back from there, exactly as the game reads it.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <zlib.h>

#include "ByteOrder.h"
#include "Environment.h"
#include "TagFile.h"
#include "View.h"
#include "engine/Video.h"
#include "framework/headless/HeadlessFramework.h"

namespace fuzz {

inline const std::string& scratchDirectory() {
  // Never freed: the removal at exit runs after static destructors.
  static const std::string* dir = [] {
    const char* base = getenv("TMPDIR");
    std::string* pattern = new std::string(std::string(base && base[0] ? base : "/tmp") + "/skimmer-fuzz-XXXXXX");
    if (!mkdtemp(pattern->data())) abort();
    atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(scratchDirectory(), ignored);
    });
    return pattern;
  }();
  return *dir;
}

// Writes the bytes to name under the scratch directory (making the
// directories on the way) and gives the full path.
inline std::string writeFile(const std::string& name, const uint8_t* data, size_t size) {
  const std::filesystem::path path = std::filesystem::path(scratchDirectory()) / name;
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) {
    std::filesystem::create_directories(path.parent_path());
    f = fopen(path.c_str(), "wb");
  }
  if (!f) abort();
  if (size && fwrite(data, 1, size, f) != size) abort();
  fclose(f);
  return path.string();
}

// The input with the CRC of a trailing check tag `id` made to hold, when it
// ends with one: a mutation then reaches the parts behind the check, which
// would refuse nearly every input otherwise. The check itself is tested by
// the unit tests (every changed byte refused).
inline std::vector<uint8_t> withCheckHolding(const uint8_t* data, size_t size, int id) {
  std::vector<uint8_t> bytes(data, data + size);
  if (TagFile::hasCheckTag(bytes.data(), bytes.size(), id)) {
    const uLong sum = crc32(crc32(0L, Z_NULL, 0), bytes.data(), uInt(bytes.size() - 8));
    ByteOrder::writeLE32(bytes.data() + bytes.size() - 4, uint32_t(sum));
  }
  return bytes;
}

// The game's environment on the headless framework, its data directory the
// scratch directory, drawing into a 176 x 208 screen of 5:6:5 pixels.
struct Game16 {
  HeadlessFramework host;
  Game::PixelFormat format;
  Game::Surface screen;
  Environment env;

  Game16() : host(options()), format(16), screen(&format, 176, 208), env(nullptr, &host, &screen) {}

  static HeadlessFramework::Options options() {
    HeadlessFramework::Options o;
    o.dataDirectory = scratchDirectory();
    // A list of every name looked up would grow with every input, which
    // libFuzzer takes for a leak and answers with a full leak scan per run.
    o.recordLookups = false;
    return o;
  }

  void look(const Vector& origin, const Vector& target) {
    Camera& camera = env.getView()->camera;
    camera.origin = origin;
    camera.target = target;
    camera.update();
  }
};

// Made once and kept: building the environment per input would cost more
// than what is being tested.
inline Game16& game() {
  static Game16* g = new Game16();
  return *g;
}

}  // namespace fuzz
