// The replay file, read as the game reads one given at start or saved from
// the race menu: whatever it accepts must hold together (steps in range,
// every log within them, names the game could list) and write back to a file
// that reads the same.
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "Replay.h"
#include "TagFile.h"

namespace {

bool sameLog(const StepLog& a, const StepLog& b) {
  if (a.getChanges().size() != b.getChanges().size()) return false;
  for (size_t i = 0; i < a.getChanges().size(); i++) {
    if (a.getChanges()[i].step != b.getChanges()[i].step || a.getChanges()[i].value != b.getChanges()[i].value)
      return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The replay's check is its tag 8.
  const std::vector<uint8_t> bytes = fuzz::withCheckHolding(data, size, 8);
  const std::string path = fuzz::writeFile("replay.tag", bytes.data(), bytes.size());
  Replay r;
  std::string error;
  if (!Replay::read(path.c_str(), r, error)) {
    if (error.empty()) abort();
    return 0;
  }
  if (r.steps > Replay::MaxSteps || r.cars.empty() || r.cars.size() > size_t(Replay::MaxCars)) abort();
  if (r.carChecks.size() != r.cars.size() || r.laps < 1 || r.difficulty < 0 || r.difficulty > 2) abort();
  if (r.track.empty() || r.track.find('/') != std::string::npos) abort();
  if (!r.inputs.empty() && r.inputs.lastStep() >= r.steps) abort();
  if (!r.clock.empty() && r.clock.lastStep() >= r.steps) abort();
  if (!r.pauses.empty() && r.pauses.lastStep() > r.steps) abort();
  const std::string again = fuzz::scratchDirectory() + "/again.tag";
  {
    WriteTagFile file(again.c_str());
    if (!r.write(file) || !file.commit()) abort();
  }
  Replay back;
  if (!Replay::read(again.c_str(), back, error)) abort();
  if (back.cars != r.cars || back.track != r.track || back.steps != r.steps || !sameLog(back.inputs, r.inputs) ||
      !sameLog(back.clock, r.clock) || !sameLog(back.pauses, r.pauses))
    abort();
  return 0;
}
