/*
 * Checks a log that keeps a value as a list of changes, each with its step, and answers for the
 * steps between from the change before them. The tests record changes and read them back by step,
 * directly and through a cursor. They also pack the log to bytes, unpack those into a second log,
 * and hand unpack damaged bytes. The last test covers a car's inputs, which travel as one number
 * of bits.
 */
#include "StepLog.h"

#include <gtest/gtest.h>

#include <vector>

#include "Car.h"

namespace {

TEST(StepLog, HoldsEachValueUntilItChanges) {
  StepLog log(7);
  EXPECT_EQ(log.at(0), 7u);
  log.record(0, 7);   // the initial value again: no change
  log.record(3, 1);
  log.record(4, 1);   // unchanged: nothing added
  log.record(10, 2);
  log.record(10, 5);  // the same step again: replaced
  log.record(9, 9);   // behind the last change: ignored
  ASSERT_EQ(log.getChanges().size(), 2u);

  struct Case {
    uint32_t step, value;
  } cases[] = {{0, 7}, {2, 7}, {3, 1}, {9, 1}, {10, 5}, {100000, 5}};
  StepLog::Cursor cursor(log);
  for (const Case& c : cases) {
    EXPECT_EQ(log.at(c.step), c.value) << c.step;
    EXPECT_EQ(cursor.value(c.step), c.value) << c.step;
  }
  // Going back restarts the cursor rather than answering from ahead.
  EXPECT_EQ(cursor.value(5), 1u);
  EXPECT_EQ(cursor.value(1), 7u);
}

TEST(StepLog, ASameStepChangeBackToTheOldValueVanishes) {
  StepLog log;
  log.record(5, 1);
  log.record(8, 2);
  log.record(8, 1);
  ASSERT_EQ(log.getChanges().size(), 1u);
  EXPECT_EQ(log.at(9), 1u);
  // The cut takes the change at step 5 itself, the one change left, so the log ends empty.
  log.truncate(5);
  EXPECT_TRUE(log.empty());
}

TEST(StepLog, PacksAndUnpacksEveryKindOfNumber) {
  StepLog log;
  const uint32_t values[] = {1, 0x7f, 0x80, 0x3fff, 0x4000, 0xffffffffu, 0};
  uint32_t step = 0;
  for (uint32_t v : values) {
    log.record(step, v);
    // Steps run 0, 1, 5, 21, 85, 341, 1365, so the gaps between changes grow as well as the
    // values.
    step += 1 + step * 3;
  }
  log.record(0xffffffffu, 12);
  std::vector<uint8_t> bytes;
  log.pack(bytes);

  StepLog back;
  ASSERT_TRUE(back.unpack(bytes.data(), bytes.size(), 100));
  ASSERT_EQ(back.getChanges().size(), log.getChanges().size());
  for (size_t i = 0; i < log.getChanges().size(); i++) {
    EXPECT_EQ(back.getChanges()[i].step, log.getChanges()[i].step);
    EXPECT_EQ(back.getChanges()[i].value, log.getChanges()[i].value);
  }
}

TEST(StepLog, RefusesDamagedBytesWhole) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    size_t maxChanges;
  } cases[] = {
      {"a value cut short", {0x00, 0x81}, 10},
      {"a step with no value", {0x05}, 10},
      {"a number past 32 bits", {0x00, 0xff, 0xff, 0xff, 0xff, 0x1f}, 10},
      {"a number of six bytes", {0x00, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00}, 10},
      {"a second change at the same step", {0x02, 0x01, 0x00, 0x02}, 10},
      {"steps running past 32 bits", {0xff, 0xff, 0xff, 0xff, 0x0f, 0x01, 0x01, 0x02}, 10},
      {"more changes than allowed", {0x01, 0x01, 0x01, 0x02, 0x01, 0x03}, 2},
  };
  for (const Case& c : cases) {
    StepLog log;
    // The log holds a change beforehand, so the empty check below shows that a refused unpack also
    // drops the old contents.
    log.record(1, 1);
    EXPECT_FALSE(log.unpack(c.bytes.data(), c.bytes.size(), c.maxChanges)) << c.what;
    EXPECT_TRUE(log.empty()) << c.what;
  }
  StepLog empty;
  // No bytes at all are a valid log without changes, even with null data and a limit of 0.
  EXPECT_TRUE(empty.unpack(nullptr, 0, 0));
}

TEST(StepLog, CarInputsPackAndApplyBothWays) {
  // Every combination the game can hold survives the round trip, and handing
  // the car back to the player clears what the driver left set.
  Car car(nullptr);
  for (uint32_t bits = 0; bits < 32; bits++) {
    if ((bits & Car::InputLeft) && (bits & Car::InputRight)) continue;
    car.applyInputs(bits);
    EXPECT_EQ(car.packInputs(), bits) << bits;
  }
  // Sets bits first, so that applying 0 has something to clear.
  car.applyInputs(Car::InputSelfDriving | Car::InputThrust | Car::InputLeft);
  car.applyInputs(0);
  EXPECT_FALSE(car.aiEnabled);
  EXPECT_EQ(car.packInputs(), 0u);
}

}  // namespace
