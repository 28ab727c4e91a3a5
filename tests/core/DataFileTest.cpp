// Opening data files: only regular files within their kind's limit, never
// blocking on a FIFO, each refusal one line on standard error.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "DataFile.h"
#include "TempDirectory.h"

namespace {

void writeBytes(const std::string& path, size_t n) {
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  const std::vector<unsigned char> bytes(n, 'x');
  if (n) fwrite(bytes.data(), 1, n, f);
  fclose(f);
}

}  // namespace

TEST(DataFileTest, OpensOnlyRegularFilesWithinTheLimit) {
  TempDirectory dir;
  ASSERT_TRUE(dir.isReady());
  const std::string small = dir.file("small"), exact = dir.file("exact"), big = dir.file("big"),
                    empty = dir.file("empty"), fifo = dir.file("fifo"), sub = dir.file("sub"),
                    linked = dir.file("linked"), linkedFifo = dir.file("linked-fifo"),
                    dangling = dir.file("dangling");
  writeBytes(small, 10);
  writeBytes(exact, 100);
  writeBytes(big, 101);
  writeBytes(empty, 0);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
  ASSERT_EQ(symlink(small.c_str(), linked.c_str()), 0);
  ASSERT_EQ(symlink(fifo.c_str(), linkedFifo.c_str()), 0);
  ASSERT_EQ(symlink(dir.file("nothing").c_str(), dangling.c_str()), 0);

  const struct Case {
    std::string path;
    size_t bytes;  // what read() delivers
    bool opens;
    std::string complaint;  // on standard error
  } cases[] = {
      {small, 10, true, ""},
      {exact, 100, true, ""},
      {empty, 0, true, ""},
      // Players link their own cars and tracks in.
      {linked, 10, true, ""},
      {big, 0, false, "Skipped " + big + ": 101 bytes, more than the 100 its kind may have.\n"},
      // A FIFO would block open() until someone writes to it.
      {fifo, 0, false, "Skipped " + fifo + ": not a regular file.\n"},
      {linkedFifo, 0, false, "Skipped " + linkedFifo + ": not a regular file.\n"},
      {sub, 0, false, "Skipped " + sub + ": not a regular file.\n"},
      {"/dev/zero", 0, false, "Skipped /dev/zero: not a regular file.\n"},
      // Missing files are a normal part of the data directory: no word.
      {dir.file("missing"), 0, false, ""},
      {dangling, 0, false, ""},
      {"", 0, false, ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.path);
    testing::internal::CaptureStderr();
    FILE* f = DataFile::open(k.path.c_str(), 100);
    EXPECT_EQ(f != nullptr, k.opens);
    if (f) fclose(f);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), k.complaint);

    std::vector<unsigned char> bytes(3, 'y');
    testing::internal::CaptureStderr();
    EXPECT_EQ(DataFile::read(k.path.c_str(), 100, bytes), k.opens);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(bytes.size(), k.bytes);
  }
  EXPECT_EQ(DataFile::open(nullptr, 100), nullptr);
}

// A gigabyte of sparse zeros costs nothing to make and is refused before a
// byte of it is read.
TEST(DataFileTest, HugeSparseFileIsRefusedUnread) {
  TempDirectory dir;
  ASSERT_TRUE(dir.isReady());
  const std::string huge = dir.file("huge");
  const int fd = ::open(huge.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, off_t(1) << 30), 0);
  close(fd);
  std::vector<unsigned char> bytes;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(DataFile::read(huge.c_str(), 64u << 20, bytes));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Skipped " + huge + ": 1073741824 bytes, more than the 67108864 its kind may have.\n");
  EXPECT_TRUE(bytes.empty());
}
