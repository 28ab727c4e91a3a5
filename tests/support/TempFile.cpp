/*
 * Writes a test's bytes into its private directory and reports success only if every byte was
 * accepted and the file closed without error.
 */
#include "TempFile.h"

#include <cstdio>

TempFile::TempFile(const std::string& name) : filePath(directory.file(name)) {}

bool TempFile::write(const std::vector<unsigned char>& bytes) const {
  FILE* f = directory.isReady() ? fopen(filePath.c_str(), "wb") : nullptr;
  if (!f) {
    fprintf(stderr, "TempFile: cannot write %s\n", filePath.c_str());
    return false;
  }
  const bool written = bytes.empty() || fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose flushes buffered bytes, so a full disk may show only here.
  const bool closed = fclose(f) == 0;
  if (!written || !closed) fprintf(stderr, "TempFile: short write to %s\n", filePath.c_str());
  return written && closed;
}
