// RaceFramework: the host for races run without a window or audio. Files are
// looked up under a data directory; the clock is a step counter the runner
// advances, 128 ticks a second, one tick per fixed step. Images are not
// decoded: every image file that exists stands as a small blank surface, so a
// track keeps the cells whose tile images exist, as it does in the game.
// There are no sounds.
#pragma once

#include <string>

#include "engine/Engine.h"

class RaceFramework : public Game::Framework {
public:
  static constexpr unsigned int TicksPerSecond = 128;

  explicit RaceFramework(const std::string& dataDirectory);

  void exit() override {}
  unsigned int getTickCount() override { return ticks; }
  unsigned int getTicksPerSecond() override { return TicksPerSecond; }
  // dataDirectory/name; null when mustExist and there is no such file.
  const char* findResource(const char* name, bool mustExist) override;
  Game::Surface* loadImage(const char* name, Game::PixelFormat* pf) override;
  Game::SampleChunk* loadSample(const char*, Game::SampleFormat*) override { return nullptr; }

  void setTickCount(unsigned int t) { ticks = t; }
  void advance() { ticks++; }
  const std::string& getDataDirectory() const { return dataDirectory; }

private:
  std::string dataDirectory;
  std::string resolved;
  unsigned int ticks;
};
