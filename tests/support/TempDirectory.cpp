/*
 * Creates a uniquely named directory on construction and deletes its tree on destruction. The one
 * piece of state is dirPath, which stays empty when creation fails, and the other methods check
 * for that before using it. Copying walks a source tree and leaves out entries by their bare
 * names.
 */
#include "TempDirectory.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

std::string currentTestName() {
  const ::testing::TestInfo* t = ::testing::UnitTest::GetInstance()->current_test_info();
  if (!t) return "run";
  return std::string(t->test_suite_name()) + "." + t->name();
}

}  // namespace

TempDirectory::TempDirectory(const std::string& label) {
  std::string name = label.empty() ? currentTestName() : label;
  // Parameterised tests carry '/' in their names; keep the directory flat.
  for (char& c : name)
    if (c == '/') c = '_';
  // gtest's choice of base honours TEST_TMPDIR and TMPDIR and ends in '/'.
  const std::string pattern = ::testing::TempDir() + "skimmer-" + name + "-XXXXXX";
  // mkdtemp writes the unique part over the six X's in place, so it needs a writable,
  // null-terminated buffer.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data())) {
    dirPath = buffer.data();
  } else {
    fprintf(stderr, "TempDirectory: cannot make %s: %s\n", pattern.c_str(), strerror(errno));
  }
}

TempDirectory::~TempDirectory() {
  if (dirPath.empty()) return;
  // The error_code overload reports failure without throwing a filesystem error out of the
  // destructor.
  std::error_code ignored;
  std::filesystem::remove_all(dirPath, ignored);
}

std::string TempDirectory::file(const std::string& name) const { return dirPath.empty() ? "" : dirPath + "/" + name; }

namespace {

// Sees the last path component only, so a name matches at any depth, as a file or a directory.
bool playerFile(const std::string& name) {
  auto starts = [&name](const char* prefix) { return name.rfind(prefix, 0) == 0; };
  return name.empty() || name[0] == '.' || name.find(".tmp.") != std::string::npos || name == "settings.tag" ||
         name == "controls.tag" || name == "difficulty.tag" || starts("replay-") || starts("ghost-") ||
         starts("challenge-") || name == "records" || name == "cache";
}

}  // namespace

bool TempDirectory::copyContent(const std::string& from) const {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::recursive_directory_iterator it(from, error), end;
  if (error || dirPath.empty()) return false;
  for (; it != end; it.increment(error)) {
    if (error) return false;
    const fs::path source = it->path();
    if (playerFile(source.filename().string())) {
      // Without this the walk would enter the skipped directory and copy cache/tracks/x/t, since
      // "t" alone matches nothing.
      if (it->is_directory(error)) it.disable_recursion_pending();
      continue;
    }
    const fs::path target = fs::path(dirPath) / fs::relative(source, from, error);
    if (it->is_directory(error)) {
      // A directory is visited before its entries, so the parent is made before files are copied
      // into it.
      fs::create_directories(target, error);
    } else {
      // A file another test removes meanwhile is not content either.
      fs::copy_file(source, target, fs::copy_options::overwrite_existing, error);
    }
  }
  return true;
}
