/*
 * Builds a unique directory name from the label or the running test, has mkdtemp create it, and
 * deletes the tree on destruction. An empty dirPath stands for failure throughout.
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
  // mkdtemp overwrites the six X's in place, so it needs a writable, null-terminated copy of the
  // pattern.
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
  // With an error_code, remove_all reports filesystem errors through it rather than throwing out
  // of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(dirPath, ignored);
}

std::string TempDirectory::file(const std::string& name) const { return dirPath.empty() ? "" : dirPath + "/" + name; }
