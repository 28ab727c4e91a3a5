#include "DataFile.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace DataFile {

FILE* open(const char* path, uint64_t maxBytes) {
  if (!path || !path[0]) return nullptr;
  // Looked at before opening, so that a FIFO is never opened at all; the
  // descriptor is checked again below in case the name changed in between.
  struct stat info;
  if (stat(path, &info) != 0) return nullptr;
  if (!S_ISREG(info.st_mode)) {
    fprintf(stderr, "Skipped %s: not a regular file.\n", path);
    return nullptr;
  }
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    fprintf(stderr, "Skipped %s: not a regular file.\n", path);
    close(fd);
    return nullptr;
  }
  if (info.st_size < 0 || uint64_t(info.st_size) > maxBytes) {
    fprintf(stderr, "Skipped %s: %lld bytes, more than the %llu its kind may have.\n", path,
            static_cast<long long>(info.st_size), static_cast<unsigned long long>(maxBytes));
    close(fd);
    return nullptr;
  }
  FILE* file = fdopen(fd, "rb");
  if (!file) close(fd);
  return file;
}

bool read(const char* path, uint64_t maxBytes, std::vector<unsigned char>& bytes) {
  bytes.clear();
  FILE* file = open(path, maxBytes);
  if (!file) return false;
  // The size was checked, but the file may still grow while it is read: the
  // limit holds for what is read, not only for what was announced.
  unsigned char block[65536];
  size_t n;
  bool fits = true;
  while ((n = fread(block, 1, sizeof block, file)) > 0) {
    if (bytes.size() + n > maxBytes) {
      fits = false;
      break;
    }
    bytes.insert(bytes.end(), block, block + n);
  }
  const bool whole = fits && !ferror(file);
  fclose(file);
  if (!whole) bytes.clear();
  return whole;
}

bool exists(const char* path) {
  struct stat info;
  return path && path[0] && lstat(path, &info) == 0;
}

}  // namespace DataFile
