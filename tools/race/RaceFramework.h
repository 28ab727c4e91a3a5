// RaceFramework: the host for races run without a window or audio, the
// game's own headless framework set up for racing. Files are looked up under
// a data directory and images decoded as the game decodes them; the clock is
// a step counter the runner advances, 128 ticks a second, one tick per fixed
// step. There are no sounds: a race run at full speed has nothing to play.
#pragma once

#include <string>

#include "framework/headless/HeadlessFramework.h"

class RaceFramework : public HeadlessFramework {
public:
  static constexpr unsigned int TicksPerSecond = 128;

  explicit RaceFramework(const std::string& dataDirectory);

  Game::SampleChunk* loadSample(const char*, Game::SampleFormat*) override { return nullptr; }

  void setTickCount(unsigned int t) { setTicks(t); }
  void advance() { advanceTicks(1); }
  const std::string& getDataDirectory() const { return options.dataDirectory; }
};
