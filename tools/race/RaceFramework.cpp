#include "RaceFramework.h"

namespace {

HeadlessFramework::Options raceOptions(const std::string& dataDirectory) {
  HeadlessFramework::Options o;
  o.dataDirectory = dataDirectory;
  o.video = false;  // the runner's environment draws into a screen of its own
  o.ticksPerSecond = RaceFramework::TicksPerSecond;
  return o;
}

}  // namespace

RaceFramework::RaceFramework(const std::string& dataDirectory) : HeadlessFramework(raceOptions(dataDirectory)) {}
