/*
 * Packs a recorded ghost lap, the names of its track and car, a check of the track file and, if
 * given, the track's source into one tagged file, and takes such a file apart again. make() fills
 * the object from a ghost that write() then stores as tags; read() applies the file-system checks
 * and hands the bytes to readBytes(). Both make() and readBytes() build a separate object and move
 * it over this one only once everything has passed, so a failure leaves it as clear() made it.
 * matches() is a separate last step that compares the stored checks with what is installed.
 */
#include "Challenge.h"

#include <sys/stat.h>
#include <zlib.h>

#include "ByteOrder.h"
#include "Car.h"
#include "ContentName.h"
#include "DataFile.h"
#include "TagFile.h"
#include "Track.h"

namespace {

const unsigned char* bytesOf(const std::string& s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

// The check word of a ghost file's header, read before the ghost itself is:
// the ghost's reader wants to be told what it must hold.
bool ghostCheckWord(const std::vector<unsigned char>& ghost, uint32_t& check) {
  TagFile file(ghost.data(), ghost.size());
  if (!file.file || file.readTag() != GhostLap::TagHeader) return false;
  unsigned char header[GhostLap::HeaderWords * 4];
  if (!file.readWhole(header, sizeof header)) return false;
  // Byte 12 is the header's fourth word. It is the ghost's own claim, so reading the ghost with it
  // says nothing about the installed car; that comparison is left to matches().
  check = ByteOrder::readLE32(header + 12);
  return true;
}

bool printableName(const std::string& name) {
  if (name.empty() || name.size() > size_t(ContentName::MaxLength)) return false;
  // Works whether char is signed or not: a byte of 0x80 or more is either negative, and so below
  // the space, or above '~'. The space itself is refused too.
  for (char c : name) {
    // Names become paths: no separators, nothing outside printable ASCII.
    if (c <= ' ' || c > '~' || c == '/' || c == '\\') return false;
  }
  // Both pass the character test, but as path parts they mean directories.
  return name != "." && name != "..";
}

// The computer drove the car at some step: not a lap anyone drove.
bool selfDriven(const GhostLap& lap) {
  for (const StepLog::Change& c : lap.inputs.getChanges()) {
    if (c.value & Car::InputSelfDriving) return true;
  }
  return false;
}

}  // namespace

std::string Challenge::fileName(const std::string& track, const std::string& car) {
  return std::string(FilePrefix) + track + "-" + car + FileSuffix;
}

// Gives 0 for a null name, a failed read or an empty file; otherwise the CRC-32 of the whole file.
uint32_t Challenge::trackCheckOf(const char* trackFile) {
  std::vector<unsigned char> bytes;
  if (!trackFile || !DataFile::read(trackFile, Track::MaxFileBytes, bytes) || bytes.empty()) return 0;
  return static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), bytes.data(), static_cast<uInt>(bytes.size())));
}

bool Challenge::make(const std::vector<unsigned char>& ghostBytes, const std::string& trackName,
                     const std::string& carName, uint32_t check, uint32_t checkOfTrack,
                     const std::vector<unsigned char>& trackSource, const char*& why) {
  // Runs before the arguments are read, so they must not refer to this object's own members.
  clear();
  Challenge made;
  if (!made.lap.readBytes(ghostBytes, trackName, carName, check, why)) return false;
  // An old unchecked ghost could have been changed without a trace; only a
  // checked one goes to somebody else.
  if (!TagFile::hasCheckTag(ghostBytes.data(), ghostBytes.size(), GhostLap::TagCheck)) {
    why = "the ghost file is of an old version; drive a faster lap first";
    return false;
  }
  if (selfDriven(made.lap)) {
    why = "the computer drove part of the lap";
    return false;
  }
  if (trackSource.size() > MaxSourceBytes) {
    why = "the track's source is too big";
    return false;
  }
  made.track = trackName;
  made.car = carName;
  made.trackCheck = checkOfTrack;
  made.ghostFile = ghostBytes;
  made.source = trackSource;
  made.ghostCheck = check;
  *this = std::move(made);
  return true;
}

bool Challenge::write(WriteTagFile& file) const {
  unsigned char header[HeaderWords * 4] = {};
  // The order is the one readBytes() indexes by: 1 lap time, 2 steps, 3 track check, 4 source
  // size. The last word must stay 0, or the reader refuses the file.
  const uint32_t words[HeaderWords] = {Version, static_cast<uint32_t>(lap.lapTime), lap.steps, trackCheck,
                                       static_cast<uint32_t>(source.size()), 0};
  for (int i = 0; i < HeaderWords; i++) ByteOrder::writeLE32(header + 4 * i, words[i]);
  // The header has to go first, since the reader accepts no other tag before it. In the lines
  // below the write stands left of `&& ok`, so later tags are still written after a failure while
  // the result stays false.
  bool ok = file.writeTag(TagHeader, header, sizeof header, 0);
  ok = file.writeTag(TagTrack, bytesOf(track), static_cast<unsigned int>(track.size()), 0) && ok;
  ok = file.writeTag(TagCar, bytesOf(car), static_cast<unsigned int>(car.size()), 0) && ok;
  ok = file.writeTag(TagGhost, ghostFile.data(), static_cast<unsigned int>(ghostFile.size()), 0) && ok;
  // An empty source gets no tag at all: a source tag beside a size of 0 is refused on reading.
  if (!source.empty()) {
    ok = file.writeTag(TagSource, source.data(), static_cast<unsigned int>(source.size()), 0) && ok;
  }
  return file.writeCheck(TagCheck) && ok;
}

bool Challenge::read(const char* path, std::string& why) {
  clear();
  std::vector<unsigned char> bytes;
  // The size first: a file from someone else may be anything.
  struct stat st;
  if (!path || stat(path, &st) != 0) {
    why = "missing";
    return false;
  }
  // Turns away directories, pipes and devices before anything tries to read them.
  if (!S_ISREG(st.st_mode)) {
    why = "not a file";
    return false;
  }
  if (uint64_t(st.st_size) > MaxFileBytes) {
    why = "larger than a challenge can be";
    return false;
  }
  if (!DataFile::read(path, MaxFileBytes, bytes)) {
    why = "unreadable";
    return false;
  }
  const char* reason = "not a challenge";
  if (readBytes(bytes, reason)) return true;
  why = reason;
  return false;
}

bool Challenge::readBytes(const std::vector<unsigned char>& bytes, const char*& why) {
  clear();
  why = "not a challenge";
  if (bytes.size() > MaxFileBytes) {
    why = "too big";
    return false;
  }
  if (!TagFile::hasCheckTag(bytes.data(), bytes.size(), TagCheck)) return false;
  if (!TagFile::checkHolds(bytes.data(), bytes.size(), TagCheck)) {
    why = "damaged";
    return false;
  }
  // Leaves out the closing check tag, already verified above; the loop would take its id for
  // damage.
  TagFile file(bytes.data(), bytes.size() - 8);
  if (!file.file) return false;
  Challenge c;
  bool seen[TagCheck] = {};
  uint32_t words[HeaderWords] = {};
  std::vector<unsigned char> data;
  for (;;) {
    const int id = file.readTag();
    if (id < 0) break;
    // Also keeps `id` within `seen`, which has TagCheck entries.
    if (id >= TagCheck) {
      why = "damaged";
      return false;
    }
    if (seen[id]) {
      why = "a part appears twice";
      return false;
    }
    // The header comes first: it says how big the source may be.
    if (id != TagHeader && !seen[TagHeader]) {
      why = "damaged";
      return false;
    }
    seen[id] = true;
    // The source's limit comes from the header, which is why the header must come first and its
    // size word is held to MaxSourceBytes below.
    const unsigned int limit = id == TagGhost    ? static_cast<unsigned int>(GhostLap::MaxFileBytes)
                               : id == TagSource ? words[4]
                                                 : 256;
    if (!file.readWhole(data, limit)) {
      why = "damaged";
      return false;
    }
    switch (id) {
    case TagHeader:
      if (data.size() != HeaderWords * 4) {
        why = "damaged";
        return false;
      }
      for (int i = 0; i < HeaderWords; i++) words[i] = ByteOrder::readLE32(data.data() + 4 * i);
      if (words[0] != Version) {
        why = "made by another version of the game";
        return false;
      }
      if (words[4] > MaxSourceBytes || words[5] != 0) {
        why = "damaged";
        return false;
      }
      c.trackCheck = words[3];
      break;
    case TagTrack:
    case TagCar:
      (id == TagTrack ? c.track : c.car).assign(data.begin(), data.end());
      if (!printableName(id == TagTrack ? c.track : c.car)) {
        why = "damaged";
        return false;
      }
      break;
    case TagGhost:
      c.ghostFile = data;
      break;
    case TagSource:
      // The limit above only stops a longer source; this catches a shorter one.
      if (data.size() != words[4]) {
        why = "damaged";
        return false;
      }
      c.source = data;
      break;
    }
  }
  const bool sourceNeeded = words[4] != 0;
  if (!seen[TagHeader] || !seen[TagTrack] || !seen[TagCar] || !seen[TagGhost] || seen[TagSource] != sourceNeeded) {
    why = file.endedInsideATag() ? "cut short" : "incomplete";
    return false;
  }
  const char* ghostWhy = "damaged";
  // Waits until the loop is over because the names may follow the ghost in the file. The order of
  // the tests matters: the first fills in ghostCheck, which the last one uses.
  if (!ghostCheckWord(c.ghostFile, c.ghostCheck) ||
      !TagFile::hasCheckTag(c.ghostFile.data(), c.ghostFile.size(), GhostLap::TagCheck) ||
      !c.lap.readBytes(c.ghostFile, c.track, c.car, c.ghostCheck, ghostWhy)) {
    why = "its ghost lap is damaged";
    return false;
  }
  if (selfDriven(c.lap)) {
    why = "the computer drove part of its lap";
    return false;
  }
  // The header repeats the lap time and step count; the ghost's own values decide, and a header
  // that disagrees is refused.
  if (static_cast<uint32_t>(c.lap.lapTime) != words[1] || c.lap.steps != words[2]) {
    why = "its lap time is not its ghost's";
    return false;
  }
  *this = std::move(c);
  return true;
}

// `why` is set only on a mismatch, and the track is compared first, so when both differ the track
// is the reason given.
bool Challenge::matches(uint32_t installedTrackCheck, uint32_t installedGhostCheck, const char*& why) const {
  if (installedTrackCheck != trackCheck) {
    why = "made on another version of the track";
    return false;
  }
  if (installedGhostCheck != ghostCheck) {
    why = "made with another version of the car";
    return false;
  }
  return true;
}
