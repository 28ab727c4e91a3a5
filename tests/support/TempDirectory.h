// A directory of its own for one test or benchmark run. Its name carries the
// running test's name and a part mkdtemp makes unique, so no two processes and
// no two tests ever share a file, however many `ctest -j` runs at once; it goes
// away with everything in it when the object does.
#pragma once

#include <string>

class TempDirectory {
public:
  // `label` names the owner in the directory's name; by default the running
  // test ("Suite.Name"), or "run" outside a test.
  explicit TempDirectory(const std::string& label = "");
  ~TempDirectory();

  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;

  // Empty when the directory could not be made (the reason went to stderr).
  const std::string& path() const { return dirPath; }
  bool isReady() const { return !dirPath.empty(); }
  // The path of `name` inside the directory (nothing is created); empty when
  // the directory is not there.
  std::string file(const std::string& name) const;
  // Copies the built content in `from` into the directory while other tests
  // may be writing their own files there: a player's file (a save, a replay,
  // a ghost, a challenge, a half-written temporary, records) is no content,
  // and a file that goes while the copy runs is skipped. False when `from`
  // cannot be read.
  bool copyContent(const std::string& from) const;

private:
  std::string dirPath;
};
