// The tag container: every tag of the file read the two ways readers do, into
// a fixed buffer and into a growable one with a ceiling.
#include <vector>

#include "FuzzSupport.h"
#include "TagFile.h"

namespace {
// The largest tag any reader of the game accepts (a packed module's pattern
// cells); the container itself can declare up to 4 GB.
const unsigned int MaxTagBytes = 1u << 20;
const int MaxTags = 64;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::writeFile("input.tag", data, size);
  TagFile file(path.c_str());
  std::vector<unsigned char> whole;
  unsigned char fixed[64];
  for (int n = 0; n < MaxTags; n++) {
    const int id = file.readTag();
    if (id < 0) break;
    if (id & 1) {
      file.readWhole(whole, MaxTagBytes);
    } else if (file.readData(fixed, sizeof fixed) == 0 && file.getDataSize() > sizeof fixed) {
      // The stream is still in front of a tag too big for the buffer: a
      // reader stops there.
      break;
    }
  }
  return 0;
}
