#include "StepLog.h"

#include <algorithm>

void StepLog::record(uint32_t step, uint32_t value) {
  if (!changes.empty()) {
    Change& last = changes.back();
    if (step < last.step) return;
    if (step == last.step) {
      last.value = value;
      // Back to what held before: the change is no change at all.
      const uint32_t before = changes.size() > 1 ? changes[changes.size() - 2].value : initial;
      if (value == before) changes.pop_back();
      return;
    }
    if (value == last.value) return;
  } else if (value == initial) {
    return;
  }
  changes.push_back({step, value});
}

uint32_t StepLog::at(uint32_t step) const {
  // The last change at or before the step.
  auto after = std::upper_bound(changes.begin(), changes.end(), step,
                                [](uint32_t s, const Change& c) { return s < c.step; });
  return after == changes.begin() ? initial : (after - 1)->value;
}

void StepLog::truncate(uint32_t step) {
  while (!changes.empty() && changes.back().step >= step) changes.pop_back();
}

namespace {

void putNumber(std::vector<uint8_t>& out, uint32_t n) {
  while (n >= 0x80) {
    out.push_back(static_cast<uint8_t>(n | 0x80));
    n >>= 7;
  }
  out.push_back(static_cast<uint8_t>(n));
}

// False when the number runs past the end or past 32 bits.
bool getNumber(const uint8_t* data, size_t size, size_t& pos, uint32_t& n) {
  uint64_t value = 0;
  for (int shift = 0; shift < 35; shift += 7) {
    if (pos >= size) return false;
    const uint8_t byte = data[pos++];
    value |= uint64_t(byte & 0x7f) << shift;
    if (!(byte & 0x80)) {
      if (value > 0xffffffffu) return false;
      n = static_cast<uint32_t>(value);
      return true;
    }
  }
  return false;
}

}  // namespace

void StepLog::pack(std::vector<uint8_t>& out) const {
  uint32_t previous = 0;
  for (const Change& c : changes) {
    putNumber(out, c.step - previous);
    putNumber(out, c.value);
    previous = c.step;
  }
}

bool StepLog::unpack(const uint8_t* data, size_t size, size_t maxChanges) {
  changes.clear();
  size_t pos = 0;
  uint64_t step = 0;
  while (pos < size) {
    uint32_t distance = 0, value = 0;
    if (changes.size() >= maxChanges || !getNumber(data, size, pos, distance) ||
        !getNumber(data, size, pos, value)) {
      changes.clear();
      return false;
    }
    step += distance;
    // Every change after the first moves on; the first may be at step 0.
    if (step > 0xffffffffu || (!changes.empty() && distance == 0)) {
      changes.clear();
      return false;
    }
    changes.push_back({static_cast<uint32_t>(step), value});
  }
  return true;
}

uint32_t StepLog::Cursor::value(uint32_t step) {
  const std::vector<Change>& c = log->changes;
  // A step behind the cursor starts the reading over.
  if (next > 0 && c[next - 1].step > step) rewind();
  while (next < c.size() && c[next].step <= step) current = c[next++].value;
  return current;
}
