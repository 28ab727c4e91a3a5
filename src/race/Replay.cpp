/*
 * Saves a race's record as eight tags and a check, and reads it back. Reading goes in stages that
 * lean on each other: the check over the whole file, the tags gathered into one buffer each, the
 * header's figures, then the names, car checks and step logs. The header's car count and steps,
 * once within their limits, decide how long the later parts may be. The result is filled in along
 * the way, so after a failure it may be partly set and only the error text is meaningful.
 */
#include "Replay.h"

#include <cstdio>
#include <cstring>

#include "ByteOrder.h"
#include "ContentName.h"
#include "DataFile.h"
#include "TagFile.h"

namespace {

// TagInputs, TagClock and TagPauses must stay in a row, since read finds the three logs at
// TagInputs + i. TagCount, 8, sizes the reading arrays and is also the check tag's number, so a
// tag added before it changes that number in the file.
enum Tag { TagHeader = 0, TagVersion, TagTrack, TagCars, TagChecks, TagInputs, TagClock, TagPauses, TagCount };
// Not among TagCount: a file of version 1 has none.
constexpr int TagCheck = TagCount;
constexpr int HeaderWords = 10;

// A name the game could have listed: printable, no path separators, short.
bool plainName(const std::string& name, size_t maxLength) {
  if (name.empty() || name.size() > maxLength || name == "." || name == "..") return false;
  for (char c : name) {
    // Bytes above 0x7f are refused whether char is signed or not: they compare either as negative,
    // below 0x20, or as more than 0x7e.
    if (c < 0x20 || c > 0x7e || c == '/' || c == '\\') return false;
  }
  return true;
}

bool writeLog(WriteTagFile& file, int tag, const StepLog& log) {
  std::vector<uint8_t> bytes;
  log.pack(bytes);
  return file.writeTag(tag, bytes.data(), static_cast<unsigned int>(bytes.size()), 0);
}

}  // namespace

bool Replay::write(WriteTagFile& file) const {
  unsigned char header[HeaderWords * 4];
  const uint32_t words[HeaderWords] = {FormatVersion,         steps,     driverSeed,
                                       uint32_t(difficulty), uint32_t(laps), clockBase,
                                       startClock,            started ? 1u : 0u, trackCheck,
                                       uint32_t(cars.size())};
  for (int i = 0; i < HeaderWords; i++) ByteOrder::writeLE32(header + 4 * i, words[i]);
  bool ok = file.writeTag(TagHeader, header, sizeof header, 0);
  // &= evaluates its right side even when ok is already false, so the remaining tags are still
  // attempted and one failure is enough to return false.
  ok &= file.writeTag(TagVersion, reinterpret_cast<const unsigned char*>(gameVersion.data()),
                      static_cast<unsigned int>(gameVersion.size()), 0);
  ok &= file.writeTag(TagTrack, reinterpret_cast<const unsigned char*>(track.data()),
                      static_cast<unsigned int>(track.size()), 0);
  std::vector<unsigned char> names;
  for (const std::string& car : cars) {
    names.insert(names.end(), car.begin(), car.end());
    // A zero ends each name, the last one too: cars "a" and "bc" give the five bytes a 0 b c 0.
    names.push_back(0);
  }
  ok &= file.writeTag(TagCars, names.data(), static_cast<unsigned int>(names.size()), 0);
  std::vector<unsigned char> checks(carChecks.size() * 4);
  for (size_t i = 0; i < carChecks.size(); i++) ByteOrder::writeLE32(&checks[4 * i], carChecks[i]);
  ok &= file.writeTag(TagChecks, checks.data(), static_cast<unsigned int>(checks.size()), 0);
  ok &= writeLog(file, TagInputs, inputs);
  ok &= writeLog(file, TagClock, clock);
  ok &= writeLog(file, TagPauses, pauses);
  ok &= file.writeCheck(TagCheck);
  return ok;
}

bool Replay::read(const char* path, Replay& out, std::string& error) {
  out = Replay();
  // The whole file is read once and judged from memory: checked, then
  // parsed from the very bytes that were checked.
  std::vector<unsigned char> bytes;
  if (!DataFile::read(path, MaxFileBytes, bytes)) {
    error = "cannot read it as a replay (missing, not a file, or too large)";
    return false;
  }
  if (bytes.size() < 4 || memcmp(bytes.data(), "TAG1", 4) != 0) {
    error = "not a replay file";
    return false;
  }
  // A file without the check tag goes on for now; once the header is read, its version decides
  // whether that is allowed.
  const bool checked = TagFile::hasCheckTag(bytes.data(), bytes.size(), TagCheck);
  if (checked && !TagFile::checkHolds(bytes.data(), bytes.size(), TagCheck)) {
    error = "damaged replay (its check does not match)";
    return false;
  }
  // The check tag is not parsed: the tags end before it.
  TagFile file(bytes.data(), checked ? bytes.size() - 8 : bytes.size());
  if (!file.file) {
    error = "cannot read it as a replay (not a tag file)";
    return false;
  }
  std::vector<unsigned char> data[TagCount];
  bool seen[TagCount] = {};
  // No tag of a replay is near the file's limit once unpacked; a larger one
  // is damage.
  constexpr unsigned int MaxTagBytes = 16u << 20;
  for (;;) {
    const int id = file.readTag();
    if (id < 0) break;
    // The range is tested first because id indexes both seen and data.
    if (id >= TagCount || seen[id]) {
      error = "damaged replay (unknown or repeated part)";
      return false;
    }
    seen[id] = true;
    // An empty tag is not an error here. It counts as seen with an empty buffer, and the stages
    // below refuse it where content is required.
    if (file.getDataSize() > 0 && !file.readWhole(data[id], MaxTagBytes)) {
      error = "damaged replay (a part cannot be read)";
      return false;
    }
  }
  // Asked before looking for missing parts, since a truncated file usually lacks some and would be
  // reported as incomplete instead of cut short.
  if (file.endedInsideATag()) {
    error = "damaged replay (cut short)";
    return false;
  }
  for (bool s : seen) {
    if (!s) {
      error = "damaged replay (a part is missing)";
      return false;
    }
  }
  if (data[TagHeader].size() != HeaderWords * 4) {
    error = "damaged replay (bad header)";
    return false;
  }
  uint32_t w[HeaderWords];
  for (int i = 0; i < HeaderWords; i++) w[i] = ByteOrder::readLE32(&data[TagHeader][4 * i]);
  if (w[0] != FormatVersion && w[0] != UncheckedVersion) {
    error = "replay of another format (version " + std::to_string(w[0]) + ", this game reads " +
            std::to_string(UncheckedVersion) + " and " + std::to_string(FormatVersion) + ")";
    return false;
  }
  if (checked != (w[0] == FormatVersion)) {
    error = "damaged replay (its check is missing or out of place)";
    return false;
  }
  const uint32_t carCount = w[9];
  // The figures are compared as unsigned words before any cast to int, so one with its top bit set
  // counts as too large, not as negative. The car count has to be bounded before it sizes the
  // lists below.
  if (w[1] > MaxSteps) {
    error = "a race of " + std::to_string(w[1]) + " steps, longer than the " + std::to_string(MaxSteps) +
            " (" + std::to_string(MaxMinutes) + " minutes) a replay may hold";
    return false;
  }
  if (carCount > uint32_t(MaxCars)) {
    error = std::to_string(carCount) + " cars, more than the " + std::to_string(MaxCars) + " a race can hold";
    return false;
  }
  if (w[3] > 2 || w[4] < 1 || w[4] > uint32_t(MaxLaps) || w[7] > 1 || carCount < 1) {
    error = "damaged replay (figures out of range)";
    return false;
  }
  out.steps = w[1];
  out.driverSeed = w[2];
  out.difficulty = int(w[3]);
  out.laps = int(w[4]);
  out.clockBase = w[5];
  out.startClock = w[6];
  out.started = w[7] == 1;
  out.trackCheck = w[8];

  out.gameVersion.assign(data[TagVersion].begin(), data[TagVersion].end());
  out.track.assign(data[TagTrack].begin(), data[TagTrack].end());
  if (!plainName(out.gameVersion, MaxVersionLength) || !plainName(out.track, ContentName::MaxLength)) {
    error = "damaged replay (bad version or track name)";
    return false;
  }
  const std::vector<unsigned char>& names = data[TagCars];
  size_t from = 0;
  for (size_t i = 0; i < names.size(); i++) {
    // from marks the start of the current name, and each zero closes it. For a 0 b c 0 the names
    // are bytes 0 to 0 and 2 to 3, and from ends at 5, the size.
    if (names[i] != 0) continue;
    out.cars.emplace_back(names.begin() + long(from), names.begin() + long(i));
    from = i + 1;
  }
  // from reaches the size only if the last byte was a zero, so a final name without its terminator
  // is refused. An empty name, from two zeros in a row, falls to plainName.
  bool namesOk = from == names.size() && out.cars.size() == carCount;
  for (const std::string& car : out.cars) namesOk = namesOk && plainName(car, ContentName::MaxLength);
  if (!namesOk) {
    error = "damaged replay (bad car names)";
    return false;
  }
  // Exactly four bytes a car, which keeps the reads in the loop below inside the buffer.
  if (data[TagChecks].size() != size_t(carCount) * 4) {
    error = "damaged replay (bad car checks)";
    return false;
  }
  for (uint32_t i = 0; i < carCount; i++) out.carChecks.push_back(ByteOrder::readLE32(&data[TagChecks][4 * i]));

  // A log holds at most a change a step; the pause shifts may fall at the
  // step after the last.
  StepLog* logs[] = {&out.inputs, &out.clock, &out.pauses};
  for (int i = 0; i < 3; i++) {
    const std::vector<unsigned char>& bytes = data[TagInputs + i];
    // In a race of 100 steps, inputs and clock may change up to step 99 and pauses up to step 100.
    // With no steps the limit is 0, because 0 - 1 would wrap to the largest unsigned value and
    // allow any step.
    const uint32_t limit = i == 2 ? out.steps : (out.steps > 0 ? out.steps - 1 : 0);
    // The log is unpacked first, and lastStep is asked only of a log that has changes; an empty
    // log is valid.
    if (!logs[i]->unpack(bytes.data(), bytes.size(), size_t(out.steps) + 1) ||
        (!logs[i]->empty() && logs[i]->lastStep() > limit)) {
      error = "damaged replay (bad step log)";
      return false;
    }
  }
  return true;
}
