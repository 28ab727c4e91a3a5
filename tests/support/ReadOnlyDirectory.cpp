/*
 * Takes away a directory's write bits and the thread's power to override them, then tries to
 * create a file to learn whether writing really fails. The destructor puts the capabilities back
 * first, then the mode.
 */
#include "ReadOnlyDirectory.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

bool capabilities(__user_cap_data_struct data[2]) {
  // Pid 0 in the header means the calling thread.
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  return syscall(SYS_capget, &header, data) == 0;
}

bool setCapabilities(__user_cap_data_struct data[2]) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  return syscall(SYS_capset, &header, data) == 0;
}

}  // namespace

ReadOnlyDirectory::ReadOnlyDirectory(const std::string& p)
    : path(p), oldMode(0755), capabilityDropped(false), refused(false), savedEffective{0, 0} {
  struct stat st;
  if (stat(path.c_str(), &st) == 0) oldMode = st.st_mode & 07777;
  // 0222 covers owner, group and others, so 0755 becomes 0555.
  chmod(path.c_str(), oldMode & ~0222u);
  __user_cap_data_struct data[2] = {};
  if (capabilities(data)) {
    savedEffective[0] = data[0].effective;
    savedEffective[1] = data[1].effective;
    // Both capability numbers are below 32, so only data[0] of the two words needs changing.
    const unsigned int bits = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
    if (data[0].effective & bits) {
      data[0].effective &= ~bits;
      capabilityDropped = setCapabilities(data);
    }
  }
  const std::string probe = path + "/.probe";
  const int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (fd >= 0) {
    close(fd);
    unlink(probe.c_str());
  } else {
    refused = true;
  }
}

ReadOnlyDirectory::~ReadOnlyDirectory() {
  // Only the effective set was lowered; the permitted set still holds the bits, which lets capset
  // raise them again.
  if (capabilityDropped) {
    __user_cap_data_struct data[2] = {};
    if (capabilities(data)) {
      data[0].effective = savedEffective[0];
      data[1].effective = savedEffective[1];
      setCapabilities(data);
    }
  }
  chmod(path.c_str(), oldMode);
}
