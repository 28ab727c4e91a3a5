#include "TagFile.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "ByteOrder.h"
#include "DataFile.h"

namespace {

const unsigned int MaxStoredSize = (1u << 24) - 1;
const unsigned int MaxId = 15;
// Below this a zlib stream (6 bytes of wrapper alone) cannot pay for itself.
const unsigned int MinCompressedSize = 17;

// A writer's temporary is the target's name, this, its process id, a dot and
// a serial number.
const char TemporaryInfix[] = ".tmp.";

// The process id of a temporary of a file called base ("base.tmp.PID.N"), or
// -1 when the name is not of that form.
long temporaryOwner(const std::string& name, const std::string& base) {
  const std::string prefix = base + TemporaryInfix;
  if (name.compare(0, prefix.size(), prefix) != 0) return -1;
  const char* p = name.c_str() + prefix.size();
  long pid = 0;
  int digits = 0;
  for (; *p >= '0' && *p <= '9' && digits < 9; p++, digits++) pid = pid * 10 + (*p - '0');
  if (digits == 0 || *p != '.' || pid <= 0) return -1;
  p++;
  if (*p < '0' || *p > '9') return -1;
  while (*p >= '0' && *p <= '9') p++;
  return *p == 0 ? pid : -1;
}

bool processRuns(long pid) {
  if (pid == long(getpid())) return false;
  return kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

// The bytes of the word that were there: 4 when it was read whole.
size_t readWord(FILE* f, uint32_t* w) {
  unsigned char b[4];
  const size_t got = fread(b, 1, 4, f);
  if (got == 4) *w = ByteOrder::readLE32(b);
  return got;
}

}  // namespace

TagFile::TagFile(const char* name, uint64_t maxBytes) : tag{0, 0, 0, 0}, file(nullptr), cut(false) {
  file = DataFile::open(name, maxBytes);
  if (!file) return;
  unsigned char magic[4] = {0, 0, 0, 0};
  size_t got = fread(magic, 1, 4, file);
  if (got != 4 || magic[0] != 'T' || magic[1] != 'A' || magic[2] != 'G' || magic[3] != '1') {
    fprintf(stderr, "TagFile: Bad magic: '%s'\n", name);
    fclose(file);
    file = nullptr;
  }
}

TagFile::TagFile(const unsigned char* bytes, size_t size) : tag{0, 0, 0, 0}, file(nullptr), cut(false) {
  if (size < 4 || memcmp(bytes, "TAG1", 4) != 0) return;
  // fmemopen never writes to a buffer opened for reading.
  file = fmemopen(const_cast<unsigned char*>(bytes), size, "rb");
  if (file && fseek(file, 4, SEEK_SET) != 0) {
    fclose(file);
    file = nullptr;
  }
}

bool TagFile::hasCheckTag(const unsigned char* bytes, size_t size, int id) {
  return bytes && size >= 12 && ByteOrder::readLE32(bytes + size - 8) == WriteTagFile::getHeader(id, 4, 0);
}

bool TagFile::checkHolds(const unsigned char* bytes, size_t size, int id) {
  if (!hasCheckTag(bytes, size, id)) return false;
  const uLong sum = crc32(crc32(0L, Z_NULL, 0), bytes, static_cast<uInt>(size - 8));
  return ByteOrder::readLE32(bytes + size - 4) == static_cast<uint32_t>(sum);
}

TagFile::~TagFile() {
  if (file) fclose(file);
}

int TagFile::readTag() {
  if (!file) return -1;
  uint32_t header;
  uint32_t uncompressed = tag.uncompressedSize;
  const size_t got = readWord(file, &header);
  bool whole = got == 4;
  cut = got > 0 && !whole;
  // A compressed tag whose length word is cut off is as incomplete as a
  // missing header: there is nothing after it to deliver.
  if (whole && ((header >> 28) & FlagCompressed)) {
    whole = readWord(file, &uncompressed) == 4;
    cut = !whole;
  }
  if (!whole) {
    tag.size = 0;
    tag.uncompressedSize = 0;
    return -1;
  }
  tag.flags = uint8_t(header >> 28);
  tag.id = uint8_t((header >> 24) & 0x0F);
  tag.size = header & MaxStoredSize;
  tag.uncompressedSize = uncompressed;
  return tag.id;
}

unsigned int TagFile::getDataSize() const {
  return (tag.flags & FlagCompressed) ? tag.uncompressedSize : tag.size;
}

unsigned int TagFile::readData(unsigned char* data, unsigned int size) {
  if (!file || tag.size == 0) return 0;
  unsigned int deliver = getDataSize();
  if (size < deliver) return 0;

  // Everything goes through a scratch buffer so that a file cut short or a
  // damaged stream never leaves half a record in the caller's buffer; the
  // caller's defaults survive instead.
  unsigned char* stored = static_cast<unsigned char*>(malloc(tag.size));
  if (!stored) return 0;
  bool whole = fread(stored, 1, tag.size, file) == tag.size;

  unsigned int result = 0;
  if (!(tag.flags & FlagCompressed)) {
    if (whole) {
      memcpy(data, stored, tag.size);
      result = 1;
    }
  } else if (whole && deliver > 0) {
    unsigned char* unpacked = static_cast<unsigned char*>(malloc(deliver));
    if (unpacked) {
      uLongf produced = deliver;
      int status = uncompress(unpacked, &produced, stored, tag.size);
      // A stream that unpacks to anything but the announced length is as
      // damaged as one zlib rejects.
      if (status == Z_OK && produced == deliver) {
        memcpy(data, unpacked, deliver);
        result = deliver;
      }
      free(unpacked);
    }
  }
  free(stored);
  return result;
}

bool TagFile::readWhole(unsigned char* data, unsigned int size) {
  if (!file || getDataSize() != size) return false;
  // An empty tag still has its stored bytes consumed (a compressed one may
  // hold a stream that unpacks to nothing), so the next header is found.
  unsigned char none = 0;
  const unsigned int got = readData(size ? data : &none, size);
  if (size == 0) return true;
  return (tag.flags & FlagCompressed) ? got == size : got == 1;
}

bool TagFile::readWhole(std::vector<unsigned char>& data, unsigned int maxSize) {
  const unsigned int size = getDataSize();
  data.clear();
  if (!file || size > maxSize) return false;
  data.resize(size);
  if (readWhole(data.data(), size)) return true;
  data.clear();
  return false;
}

WriteTagFile::WriteTagFile(const char* name, Mode writeMode)
    : file(nullptr), target(name), mode(writeMode), crc(crc32(0L, Z_NULL, 0)), failed(false), errorCode(0) {
  // The temporary sits beside the target so that the final rename stays on one
  // file system and is atomic. O_EXCL keeps two writers (or a stale leftover)
  // from sharing a temporary; the mode lets the umask decide as fopen would.
  static std::atomic<unsigned int> serial{0};
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; attempt++) {
    char suffix[48];
    snprintf(suffix, sizeof suffix, "%s%ld.%u", TemporaryInfix, long(getpid()), serial++);
    temporary = target + suffix;
    fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    fail(errno);
    temporary.clear();
    return;
  }
  file = fdopen(fd, "wb");
  if (!file) {
    fail(errno);
    close(fd);
    unlink(temporary.c_str());
    temporary.clear();
    return;
  }
  if (!put("TAG1", 4)) discard();
}

WriteTagFile::~WriteTagFile() {
  // Open, write the tags, done: that saves. A writer that failed, or that was
  // committed or discarded already, has nothing left to put in place.
  if (file && !failed) commit();
  discard();
}

unsigned int WriteTagFile::getHeader(int id, unsigned int dataSize, int flags) {
  return (unsigned int)(id) * (1u << 24) + (unsigned int)(flags) * (1u << 28) + dataSize;
}

void WriteTagFile::fail(int code) {
  if (!errorCode) errorCode = code ? code : EIO;
  failed = true;
}

bool WriteTagFile::put(const void* bytes, size_t n) {
  if (n > 0 && fwrite(bytes, 1, n, file) != n) fail(errno);
  if (n > 0) crc = crc32(crc, static_cast<const Bytef*>(bytes), static_cast<uInt>(n));
  return !failed;
}

bool WriteTagFile::writeCheck(int id) {
  unsigned char sum[4];
  ByteOrder::writeLE32(sum, static_cast<uint32_t>(crc));
  return writeTag(id, sum, 4, 0);
}

bool WriteTagFile::writeTag(int id, const unsigned char* data, unsigned int dataSize, int flags) {
  if (!file || failed) {
    if (!file) fail(EBADF);
    return false;
  }
  if (id < 0 || unsigned(id) > MaxId || flags != 0 || (dataSize > 0 && !data)) {
    fail(EINVAL);
    return false;
  }

  // Small tags are never worth a zlib stream; bigger ones are compressed only
  // when that makes them strictly shorter.
  unsigned char* packed = nullptr;
  uLongf packedSize = 0;
  if (dataSize >= MinCompressedSize) {
    uLong bound = compressBound(dataSize);
    packed = static_cast<unsigned char*>(malloc(bound));
    packedSize = bound;
    if (!packed || compress(packed, &packedSize, data, dataSize) != Z_OK) packedSize = dataSize;
  }
  bool compressed = packed && packedSize < dataSize;
  if (compressed) flags |= TagFile::FlagCompressed;

  unsigned long storedSize = compressed ? packedSize : dataSize;
  if (storedSize > MaxStoredSize) {
    free(packed);
    fail(EINVAL);
    return false;
  }

  unsigned char head[8];
  ByteOrder::writeLE32(head, getHeader(id, (unsigned int)(storedSize), flags));
  bool ok;
  if (compressed) {
    ByteOrder::writeLE32(head + 4, dataSize);
    ok = put(head, 8) && put(packed, storedSize);
  } else {
    ok = put(head, 4) && put(data, dataSize);
  }
  free(packed);
  return ok;
}

bool WriteTagFile::commit() {
  if (!file) {
    if (!errorCode) errorCode = EBADF;
    return false;
  }
  // Every step has to succeed before the old file may go: buffered data must
  // reach the kernel, the kernel must reach the disk, and the close must not
  // report a late error. The first failure's errno is the one kept.
  if (!failed && (fflush(file) != 0 || ferror(file))) fail(errno);
  if (!failed && fsync(fileno(file)) != 0) fail(errno);
  if (fclose(file) != 0 && !failed) fail(errno);
  file = nullptr;
  if (!failed && mode == Replace && rename(temporary.c_str(), target.c_str()) != 0) fail(errno);
  // A hard link is made only where no name is, so the complete file appears
  // at once or not at all; the temporary's own name then goes.
  if (!failed && mode == CreateNew && link(temporary.c_str(), target.c_str()) != 0) fail(errno);
  if (!failed && mode == CreateNew) unlink(temporary.c_str());
  if (!failed) {
    temporary.clear();
    // Make the rename itself durable: it lives in the directory.
    size_t slash = target.rfind('/');
    std::string dir = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
      fsync(dfd);
      close(dfd);
    }
    return true;
  }
  failed = true;
  discard();
  return false;
}

void WriteTagFile::discard() {
  if (file) {
    fclose(file);
    file = nullptr;
  }
  if (!temporary.empty()) {
    unlink(temporary.c_str());
    temporary.clear();
  }
}

namespace {

// Removes the stale temporaries in dir ("" for the working directory, else
// ending in '/') of the files whose names `owns` accepts.
template <typename Owns>
int removeStaleIn(const std::string& dir, Owns owns) {
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return 0;
  int removed = 0;
  while (const dirent* entry = readdir(d)) {
    const std::string leaf(entry->d_name);
    const size_t infix = leaf.rfind(TemporaryInfix);
    if (infix == std::string::npos || infix == 0) continue;
    const std::string base = leaf.substr(0, infix);
    if (!owns(base)) continue;
    const long pid = temporaryOwner(leaf, base);
    if (pid < 0 || processRuns(pid)) continue;
    const std::string path = dir + leaf;
    // Never through a link, never anything but a file.
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    if (unlink(path.c_str()) == 0) removed++;
  }
  closedir(d);
  return removed;
}

}  // namespace

int WriteTagFile::removeStaleTemporaries(const char* name) {
  if (!name || !name[0]) return 0;
  const std::string target(name);
  const size_t slash = target.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  if (base.empty()) return 0;
  return removeStaleIn(dir, [&base](const std::string& b) { return b == base; });
}

int WriteTagFile::removeStaleTemporaries(const char* dir, const char* prefix, const char* suffix) {
  if (!dir || !prefix || !suffix) return 0;
  std::string folder(dir);
  if (!folder.empty() && folder.back() != '/') folder += '/';
  const std::string head(prefix), tail(suffix);
  return removeStaleIn(folder, [&head, &tail](const std::string& b) {
    return b.size() >= head.size() + tail.size() && b.compare(0, head.size(), head) == 0 &&
           b.compare(b.size() - tail.size(), tail.size(), tail) == 0;
  });
}
