// Makes a directory read-only for this process while the object lives: its
// mode loses the write bits and, since the mode does not stop a process
// running as root, the calling thread sets aside its right to override file
// modes (CAP_DAC_OVERRIDE) until the object goes. Tests of failed saves use it
// so that they fail in the same way for every user.
#pragma once

#include <string>

class ReadOnlyDirectory {
public:
  explicit ReadOnlyDirectory(const std::string& path);
  ~ReadOnlyDirectory();
  ReadOnlyDirectory(const ReadOnlyDirectory&) = delete;
  ReadOnlyDirectory& operator=(const ReadOnlyDirectory&) = delete;

  // Whether writing into the directory is now refused (checked by trying).
  bool active() const { return refused; }

private:
  std::string path;
  unsigned int oldMode;
  bool capabilityDropped;
  bool refused;
  unsigned int savedEffective[2];
};
