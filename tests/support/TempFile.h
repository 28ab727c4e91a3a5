// A file name for one test, in a directory of its own (see TempDirectory):
// the name is kept as given, so loaders that look at it see what the test
// chose, and the file goes away with the object whatever was written to it.
#pragma once

#include <string>
#include <vector>

#include "TempDirectory.h"

class TempFile {
public:
  explicit TempFile(const std::string& name);

  // Replaces the file's content; false (and the reason on stderr) when the
  // file cannot be written whole.
  bool write(const std::vector<unsigned char>& bytes) const;
  const std::string& path() const { return filePath; }
  const char* c_str() const { return filePath.c_str(); }

private:
  TempDirectory directory;
  std::string filePath;
};
