// StepLog: a value that holds from one fixed race step until it changes,
// kept as the list of its changes. A race is the same race again when its
// cars start alike and every step sees the same player inputs and the same
// clock, so the game keeps one log of each to replay a race, a ghost's lap or
// a championship race step for step.
//
// Steps are counted from 0 and only grow; a value recorded at a step holds
// for it and every later step up to the next change. Before the first change
// the log reads `initial`.
//
// The packed form (what files store) is, for every change, the step's
// distance from the previous change's step and the value, both as unsigned
// LEB128 (7 bits a byte, low first, top bit set on all but the last byte).
// Read back, it is checked as it goes: steps that do not grow, a number
// running past 32 bits or past the end of the bytes, or more changes than the
// caller allows is a damaged log, refused whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class StepLog {
public:
  struct Change {
    uint32_t step;
    uint32_t value;
  };

  explicit StepLog(uint32_t initial = 0) : initial(initial) {}

  // Notes the value that holds from `step` on. A step before the last one
  // recorded is ignored (the log only goes forward); the same value again
  // adds nothing; a second value at the same step replaces the first.
  void record(uint32_t step, uint32_t value);
  // The value that holds at `step`.
  uint32_t at(uint32_t step) const;
  void clear() { changes.clear(); }
  // Drops every change from `step` on (a race restarted from a snapshot).
  void truncate(uint32_t step);

  uint32_t getInitial() const { return initial; }
  const std::vector<Change>& getChanges() const { return changes; }
  bool empty() const { return changes.empty(); }
  // The step of the last change; 0 when there is none.
  uint32_t lastStep() const { return changes.empty() ? 0 : changes.back().step; }

  // Appends the packed changes to out.
  void pack(std::vector<uint8_t>& out) const;
  // Replaces the changes with those packed in data; false (and the log left
  // empty) when the bytes are damaged or hold more than maxChanges changes.
  bool unpack(const uint8_t* data, size_t size, size_t maxChanges);

  // Reads a log forward in step order without searching from the start
  // each time: value(step) for steps that do not go back.
  class Cursor {
  public:
    explicit Cursor(const StepLog& log) : log(&log) {}
    uint32_t value(uint32_t step);
    void rewind() { next = 0; current = log->initial; }

  private:
    const StepLog* log;
    size_t next = 0;
    uint32_t current = log->initial;
  };

private:
  uint32_t initial;
  std::vector<Change> changes;
};
