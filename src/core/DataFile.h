// Opening the game's data files.
//
// Every data file may have been replaced by something that is not a file at
// all: a FIFO or a device blocks open() and read() for as long as nobody
// writes to it, and a file grown to gigabytes keeps a reader busy for minutes
// before the first menu. So every reader opens through here: only a regular
// file (symbolic links are followed, players link their own cars and tracks
// in), opened without blocking, and only when its size is within the limit
// its reader gives for its kind. A missing file is quietly absent, as before;
// anything else refused costs one line on standard error.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

namespace DataFile {

// The file at path opened for reading ("rb"), or null: missing, not a regular
// file, or larger than maxBytes. The caller closes it.
FILE* open(const char* path, uint64_t maxBytes);

// The whole file at path in bytes; false (bytes emptied) when open() refuses
// it or it cannot be read whole.
bool read(const char* path, uint64_t maxBytes, std::vector<unsigned char>& bytes);

// Whether anything at all is at path (a file, a directory, a dangling link).
bool exists(const char* path);

}  // namespace DataFile
