// The tagged container every binary data file of the game uses.
//
// A file is the four bytes "TAG1" followed by tags up to the end of the file:
// no count, no index, no end marker. Each tag is a little-endian header word
//   bits 0-23 size   bytes of data that follow (for a compressed tag, the
//                    length of the zlib stream)
//   bits 24-27 id    0-15, numbered by each file kind from 0
//   bits 28-31 flags bit 28 is FlagCompressed; the rest are written as 0
// then, for a compressed tag only, the uncompressed length as a 32-bit word,
// then the data. A tag is compressed exactly when it is longer than 16 bytes
// and zlib makes it strictly shorter.
//
// Reading: construct; repeat { readTag(); for an id you know, exactly one
// readData() of that tag } until readTag() returns an id you do not handle
// (-1 at the end). There is no skip: only readData() moves past a tag's data.
//
// Writing: construct; writeTag() per tag; done. The tags go to a temporary
// file beside the target, and only a complete file replaces the old one: it is
// flushed to disk and renamed over the target when the writer goes out of
// scope after writes that all succeeded, or earlier by commit(), which gives
// the result. A failed write, a failed commit, discard() or a crash removes
// (or, after a crash, leaves behind) only the temporary file: the old file
// stays exactly as it was.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class TagFile {
public:
  enum Flags { FlagCompressed = 1 };

  struct Header {
    uint8_t id;
    uint8_t flags;
    uint32_t size;              // data bytes stored in the file
    uint32_t uncompressedSize;  // meaningful only while FlagCompressed is set
  };

  // The limit of a reader that names none: far above any file the game
  // writes, far below what would stall it.
  static constexpr uint64_t MaxFileBytes = 64u << 20;
  // The limit of the player's own small files (settings, controls, records):
  // a few dozen bytes as the game writes them.
  static constexpr uint64_t MaxRecordFileBytes = 64u << 10;

  Header tag;
  FILE* file;  // null when missing, unreadable, refused or not a tag file

  // Opens name, a regular file of at most maxBytes (see DataFile; each
  // reader passes the limit of its kind of file); a file without the magic
  // is reported on standard error and then treated like a missing one.
  explicit TagFile(const char* name, uint64_t maxBytes = MaxFileBytes);
  // Reads a file already in memory; the bytes must outlive the reader.
  TagFile(const unsigned char* bytes, size_t size);
  ~TagFile();

  // A file that carries a check (WriteTagFile::writeCheck) ends with the
  // 8 bytes of tag `id`: its header for 4 bytes of data, then the CRC-32 of
  // every byte before that header. hasCheckTag: the header is there;
  // checkHolds: and the CRC matches, so no byte of the file was changed.
  static bool hasCheckTag(const unsigned char* bytes, size_t size, int id);
  static bool checkHolds(const unsigned char* bytes, size_t size, int id);

  TagFile(const TagFile&) = delete;
  TagFile& operator=(const TagFile&) = delete;

  // The next tag's id (0-15), or -1 at the end of the file, on a header cut
  // short, or when there is no file. At the end size and uncompressedSize
  // become 0; id and flags keep their last values.
  int readTag();

  // Whether the -1 of the last readTag() came from a header cut short: the
  // file ends inside a tag rather than between two.
  bool endedInsideATag() const { return cut; }

  // What readData() delivers for the current tag.
  unsigned int getDataSize() const;

  // Delivers the current tag's data into data, whose capacity is size bytes.
  // Returns 0 and reads nothing for an empty tag or when the capacity is below
  // getDataSize() (the stream then stays in front of the data). A stored tag
  // gives 1, a compressed one the number of bytes it unpacked to. A short
  // read or a damaged stream gives 0 and leaves data untouched; the stored
  // bytes are consumed either way, so the next readTag() finds the next header.
  unsigned int readData(unsigned char* data, unsigned int size);

  // Exactly size bytes of the current tag into data, or false: when the tag
  // delivers another amount (data is then not touched, and the stream stays
  // in front of the tag's data), or when its data could not be read or
  // unpacked whole.
  bool readWhole(unsigned char* data, unsigned int size);
  // The whole current tag into data, resized to fit; false (data emptied)
  // when the tag would deliver more than maxSize bytes or could not be read
  // whole. maxSize keeps a damaged length from asking for gigabytes.
  bool readWhole(std::vector<unsigned char>& data, unsigned int maxSize);

private:
  bool cut;
};

class WriteTagFile {
public:
  FILE* file;  // the temporary file; null when it could not be made, or once
               // committed or failed

  // Replace: the new file takes the place of whatever is at name.
  // CreateNew: it is put in place only where nothing is, not even a dangling
  // link; otherwise the commit fails with EEXIST and nothing changes.
  enum Mode { Replace, CreateNew };

  // Starts a new file that will replace name, and writes the magic.
  explicit WriteTagFile(const char* name, Mode mode = Replace);
  // Completes the save when every write succeeded and nothing has completed
  // or abandoned it yet; otherwise the old file stays as it was.
  ~WriteTagFile();

  WriteTagFile(const WriteTagFile&) = delete;
  WriteTagFile& operator=(const WriteTagFile&) = delete;

  static unsigned int getHeader(int id, unsigned int dataSize, int flags);

  // Appends one tag. Returns false, writes nothing and makes commit() fail
  // when there is no file, when a write fails, or when the format cannot hold
  // the tag: an id outside 0-15, a stored length of 2^24 bytes or more, a
  // flag passed in (compression is the writer's own decision), or no data
  // for a non-zero size.
  bool writeTag(int id, const unsigned char* data, unsigned int dataSize, int flags);

  // Appends tag id holding the CRC-32 of every byte written before it, the
  // magic included; the file's last tag (see TagFile::checkHolds).
  bool writeCheck(int id);

  // Flushes the file to disk and puts it in place of the target. True only
  // when every tag was written and the target now holds the new file.
  bool commit();

  // Abandons the new file: the old one stays as it was.
  void discard();

  // Removes the temporaries that writers of name left beside it when their
  // process was killed in the middle of a save ("name.tmp.PID.N", where no
  // process PID runs any more); returns how many went. Called before the game
  // first reads a file it saves, when this process has no save of that file
  // under way, so its own process id counts as gone too. Only regular files
  // of exactly that form are touched.
  static int removeStaleTemporaries(const char* name);
  // The same for every file in directory dir whose name starts with prefix
  // and ends with suffix (the numbered files a game saves, "replay-*.tag").
  static int removeStaleTemporaries(const char* dir, const char* prefix, const char* suffix);

  // The errno of the first failure (the temporary that could not be made, a
  // write, the flush, the rename); 0 while nothing has failed. A refused tag
  // counts as EINVAL.
  int error() const { return errorCode; }

private:
  std::string target;
  std::string temporary;
  Mode mode;
  unsigned long crc;  // of every byte written
  bool failed;
  int errorCode;

  void fail(int code);

  bool put(const void* bytes, size_t n);
};
