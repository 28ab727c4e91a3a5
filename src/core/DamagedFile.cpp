/*
 * Keeps a damaged file by renaming it within its own directory, so no contents are copied, and
 * reports success or failure on standard error.
 */
#include "DamagedFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace DamagedFile {

std::string asideName(const char* path) { return std::string(path ? path : "") + ".damaged"; }

bool setAside(const char* path, const char* what) {
  if (!path || !path[0]) return false;
  // lstat looks at the link itself, so a symbolic link is refused even when its target is a
  // regular file.
  struct stat info;
  // A file the game may not read is not known to be damaged.
  if (lstat(path, &info) != 0 || !S_ISREG(info.st_mode) || access(path, R_OK) != 0) return false;
  const std::string aside = asideName(path);
  if (rename(path, aside.c_str()) != 0) {
    fprintf(stderr, "%s file damaged, the defaults are used (%s: it could not be kept aside: %s)\n", what, path,
            strerror(errno));
    return false;
  }
  fprintf(stderr, "%s file damaged, the defaults are used (it is kept as %s)\n", what, aside.c_str());
  return true;
}

}  // namespace DamagedFile
