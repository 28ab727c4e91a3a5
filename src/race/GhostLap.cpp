/*
 * Turns a lap into the tags of a ghost file and back. Writing packs the header, the start state
 * and the inputs, then closes with the check. Reading goes from read, which loads the bytes,
 * through readBytes, which tests the check over them, to readTags, which parses them. The tags are
 * gathered in a separate lap that replaces this one after the last test, so a refused file leaves
 * no half-read lap. Packing and unpacking the start state both walk CarState::forEachField, whose
 * order is therefore the file's layout.
 */
#include "GhostLap.h"

#include <zlib.h>

#include <cstdio>
#include <type_traits>
#include <vector>

#include "ByteOrder.h"
#include "DataFile.h"
#include "TagFile.h"
#include "Track.h"

namespace {

// A car's coordinates, in car units: the map spans 256 cells of 2.0.
constexpr int32_t MaxCoordinate = 0x1000000;

bool within(int32_t v, int32_t low, int32_t high) {
  return v >= low && v <= high;
}

bool flag(int32_t v) {
  return v == 0 || v == 1;
}

// The words a state packs into: the file's tag holds exactly these.
constexpr int stateWords() {
  // Counts at compile time by visiting a zeroed state: a Vector takes three words, any other field
  // one.
  Car::State s{};
  int n = 0;
  CarState::forEachField(s, [&](const auto& v, bool) {
    n += std::is_same_v<std::decay_t<decltype(v)>, Vector> ? 3 : 1;
  });
  return n;
}
// A field added to the car's state or taken from it stops the build here until StateWords agrees.
// Swapping two fields of the same size keeps the count and passes, though it changes what the
// words of existing files mean.
static_assert(stateWords() == GhostLap::StateWords, "a ghost file's start state is every field of the car's state");

}  // namespace

void GhostLap::packState(const Car::State& s, int32_t* w) {
  int n = 0;
  CarState::forEachField(s, [&](const auto& v, bool) {
    if constexpr (std::is_same_v<std::decay_t<decltype(v)>, Vector>) {
      w[n++] = v.x;
      w[n++] = v.y;
      w[n++] = v.z;
    } else {
      // A bool becomes 0 or 1, the two values unpackState accepts for it.
      w[n++] = int32_t(v);
    }
  });
}

// Takes the words in the order packState wrote them, into a local state; s is assigned only when
// every test has passed, so a false return leaves it as it was.
bool GhostLap::unpackState(const int32_t* w, Car::State& s) {
  Car::State t{};
  int n = 0;
  bool flagsHold = true;
  CarState::forEachField(t, [&](auto& v, bool) {
    using Field = std::decay_t<decltype(v)>;
    if constexpr (std::is_same_v<Field, Vector>) {
      v.x = w[n++];
      v.y = w[n++];
      v.z = w[n++];
    } else if constexpr (std::is_same_v<Field, bool>) {
      const int32_t word = w[n++];
      // The word is tested before it becomes a bool, because afterwards a 2 could not be told from
      // a 1. A bad flag doesn't stop the walk; it is refused once all the fields are read.
      flagsHold = flagsHold && flag(word);
      v = word != 0;
    } else {
      v = w[n++];
    }
  });
  if (!flagsHold) return false;
  // Where the player's car can be, as a lap begins.
  const bool ok = within(t.origin.x, -MaxCoordinate, MaxCoordinate) && within(t.origin.z, -MaxCoordinate, MaxCoordinate) &&
                  within(t.origin.y, 0, MaxCoordinate) && within(t.velocity.x, -MaxCoordinate, MaxCoordinate) &&
                  within(t.velocity.y, -MaxCoordinate, MaxCoordinate) &&
                  within(t.velocity.z, -MaxCoordinate, MaxCoordinate) && within(t.angle, 0, TWO_PI) &&
                  t.speed >= 0 && within(t.steering, -1, 1) && within(t.steeringWheelPos, -32, 32) &&
                  within(t.thrustPos, 0, 8) && within(t.gateIndex, 0, Track::GateCount - 1) &&
                  within(t.lapsToFinish, 1, 1000) && within(t.lapCount, 0, t.lapsToFinish) && t.carNumber == 0 &&
                  within(t.energy, 0, Car::fullEnergy) && within(t.finishingRank, 1, 1000) &&
                  within(t.driver.reaction, 1, 1000) && within(t.driver.brakeReach, 0, 2) &&
                  within(t.aiWait, 0, 1000) && within(t.overtakeSteps, 0, 1000);
  // The bound on lapCount is the state's own lapsToFinish, itself held to 1 to 1000: with 3 laps
  // to finish, a lapCount of 0 to 3 passes and 4 is refused.
  if (!ok) return false;
  s = t;
  return true;
}

uint32_t GhostLap::dataCheck(const Car& car, const char* trackFile) {
  unsigned char bytes[4];
  uLong crc = crc32(0L, Z_NULL, 0);
  // Each number enters the CRC as four little-endian bytes, so the result does not depend on the
  // machine's byte order.
  auto add = [&](int32_t v) {
    ByteOrder::writeLE32(bytes, static_cast<uint32_t>(v));
    crc = crc32(crc, bytes, 4);
  };
  add(car.profileLength);
  // The second condition keeps the loop inside the array should profileLength exceed ProfileSize.
  for (int i = 0; i < car.profileLength && i < Car::ProfileSize; i++) {
    add(car.accProfile[i].threshold);
    add(car.accProfile[i].acc);
    add(car.accProfile[i].angleAcc);
  }
  std::vector<unsigned char> track;
  // A track that can't be read or is empty adds nothing, which leaves the check of the car's
  // profile alone.
  if (trackFile && DataFile::read(trackFile, Track::MaxFileBytes, track) && !track.empty()) {
    crc = crc32(crc, track.data(), static_cast<uInt>(track.size()));
  }
  return static_cast<uint32_t>(crc);
}

bool GhostLap::write(WriteTagFile& file, const std::string& track, const std::string& car, uint32_t check) const {
  unsigned char header[HeaderWords * 4] = {};
  // gateTime[0] has no word of its own: it equals the lap time, and readTags restores it from
  // there.
  const uint32_t words[HeaderWords] = {Version,
                                       static_cast<uint32_t>(lapTime),
                                       steps,
                                       check,
                                       static_cast<uint32_t>(gateTime[1]),
                                       static_cast<uint32_t>(gateTime[2]),
                                       static_cast<uint32_t>(gateTime[3]),
                                       0};
  for (int i = 0; i < HeaderWords; i++) ByteOrder::writeLE32(header + 4 * i, words[i]);
  int32_t state[StateWords];
  packState(start, state);
  unsigned char stateBytes[StateWords * 4];
  for (int i = 0; i < StateWords; i++) ByteOrder::writeLE32(stateBytes + 4 * i, static_cast<uint32_t>(state[i]));
  std::vector<uint8_t> packed;
  inputs.pack(packed);
  bool ok = file.writeTag(TagHeader, header, sizeof header, 0);
  // writeTag stands to the left of && so that it runs even after an earlier tag failed, while ok
  // still remembers the failure.
  ok = file.writeTag(TagTrack, reinterpret_cast<const unsigned char*>(track.data()),
                     static_cast<unsigned int>(track.size()), 0) && ok;
  ok = file.writeTag(TagCar, reinterpret_cast<const unsigned char*>(car.data()), static_cast<unsigned int>(car.size()),
                     0) && ok;
  ok = file.writeTag(TagStart, stateBytes, sizeof stateBytes, 0) && ok;
  ok = file.writeTag(TagInputs, packed.data(), static_cast<unsigned int>(packed.size()), 0) && ok;
  ok = file.writeCheck(TagCheck) && ok;
  return ok;
}

bool GhostLap::read(const char* path, const std::string& track, const std::string& car, uint32_t check) {
  clear();
  if (!path) return false;
  // A save cut short by a killed game left its temporary beside the file.
  WriteTagFile::removeStaleTemporaries(path);
  std::vector<unsigned char> bytes;
  if (!DataFile::read(path, MaxFileBytes, bytes)) return false;  // missing, or not a file the game reads
  const char* why = "not a ghost file";
  if (readBytes(bytes, track, car, check, why)) return true;
  clear();
  std::fprintf(stderr, "Ghost %s ignored: %s\n", path, why);
  return false;
}

bool GhostLap::readBytes(const std::vector<unsigned char>& bytes, const std::string& track, const std::string& car,
                         uint32_t check, const char*& why) {
  clear();
  // A file without a check tag is let through to readTags, which accepts that for UncheckedVersion
  // alone.
  const bool checked = TagFile::hasCheckTag(bytes.data(), bytes.size(), TagCheck);
  if (checked && !TagFile::checkHolds(bytes.data(), bytes.size(), TagCheck)) {
    why = "damaged";
    return false;
  }
  // The last 8 bytes, the check tag, are kept from the parser. Another TagCheck met among the tags
  // is then out of place, and readTags refuses it as damaged.
  TagFile file(bytes.data(), checked ? bytes.size() - 8 : bytes.size());
  why = "not a ghost file";
  if (!file.file || !readTags(file, checked, track, car, check, why)) {
    clear();
    return false;
  }
  return true;
}

bool GhostLap::readTags(TagFile& file, bool checked, const std::string& track, const std::string& car,
                        uint32_t check, const char*& why) {
  bool seen[5] = {};
  std::vector<unsigned char> data;
  GhostLap lap;
  for (;;) {
    const int id = file.readTag();
    // Besides refusing unknown tags, this keeps id within the five entries of seen.
    if (id >= 0 && id > TagInputs) {
      why = "damaged";
      return false;
    }
    if (id < TagHeader) break;
    if (seen[id]) {
      why = "a part appears twice";
      return false;
    }
    seen[id] = true;
    // 256 bytes is ample for the fixed parts: the header takes 8 * 4 = 32 and the start state 38 *
    // 4 = 152. The inputs grow with the lap, so they get the limit of the whole file.
    const unsigned int limit = id == TagInputs ? static_cast<unsigned int>(MaxFileBytes) : 256;
    if (!file.readWhole(data, limit)) {
      why = "damaged";
      return false;
    }
    switch (id) {
    case TagHeader: {
      if (data.size() != HeaderWords * 4) {
        why = "damaged";
        return false;
      }
      uint32_t w[HeaderWords];
      for (int i = 0; i < HeaderWords; i++) w[i] = ByteOrder::readLE32(data.data() + 4 * i);
      if (w[0] != Version && w[0] != UncheckedVersion) {
        why = "made by another version of the game";
        return false;
      }
      // Refuses both mismatches: a current version without its check, which would otherwise be
      // read unverified, and an old version that carries one.
      if (checked != (w[0] == Version)) {
        why = "damaged";
        return false;
      }
      if (w[3] != check) {
        why = "made with another version of the car or the track";
        return false;
      }
      lap.lapTime = static_cast<int32_t>(w[1]);
      lap.steps = w[2];
      lap.gateTime[0] = lap.lapTime;
      // Gates 1 to 3 come from words 4 to 6, just after the check in word 3.
      for (int g = 1; g < GateCount; g++) lap.gateTime[g] = static_cast<int32_t>(w[3 + g]);
      bool ok = lap.lapTime > 0 && lap.lapTime <= MaxLapTime && lap.steps > 0 && lap.steps <= MaxSteps && w[7] == 0;
      // The gates are passed in order within the lap.
      int before = 0;
      for (int g = 1; g <= GateCount && ok; g++) {
        // The index wraps so that gate 0, the finish, is tested last: g runs 1, 2, 3, 4 and reads
        // gates 1, 2, 3, 0. Times of 20000, 41000 and 60000 in a lap of 80000 pass; 41000 followed
        // by 20000 fails, as 20000 is below the time before it.
        const int t = lap.gateTime[g % GateCount];
        ok = t >= before && t <= lap.lapTime;
        before = t;
      }
      if (!ok) {
        why = "damaged";
        return false;
      }
      break;
    }
    case TagTrack:
    case TagCar:
      if (std::string(data.begin(), data.end()) != (id == TagTrack ? track : car)) {
        why = id == TagTrack ? "made on another track" : "made with another car";
        return false;
      }
      break;
    case TagStart: {
      if (data.size() != StateWords * 4) {
        why = "damaged";
        return false;
      }
      int32_t w[StateWords];
      for (int i = 0; i < StateWords; i++) w[i] = static_cast<int32_t>(ByteOrder::readLE32(data.data() + 4 * i));
      if (!unpackState(w, lap.start)) {
        why = "damaged";
        return false;
      }
      break;
    }
    case TagInputs:
      // Read once the header says how many steps there are (it comes first).
      if (!seen[TagHeader] || !lap.inputs.unpack(data.data(), data.size(), lap.steps)) {
        why = "damaged";
        return false;
      }
      break;
    }
  }
  for (bool s : seen) {
    if (!s) {
      // The loop above ends the same way at the end of the file and at a tag cut off midway, so
      // the reader is asked which it was.
      why = file.endedInsideATag() ? "cut short" : "incomplete";
      return false;
    }
  }
  // Only the player's controls, and none after the lap's end.
  for (const StepLog::Change& c : lap.inputs.getChanges()) {
    // Steps count from 0, so a lap of 100 steps may have its last change at step 99; one at step
    // 100 is refused.
    if (c.value >= 2 * Car::InputSelfDriving || c.step >= lap.steps) {
      why = "damaged";
      return false;
    }
  }
  if (lap.inputs.getInitial() != 0) {
    why = "damaged";
    return false;
  }
  *this = lap;
  return true;
}
