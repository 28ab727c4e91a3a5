// The game on the headless framework as a player hears it: frames 16 ticks
// apart on a millisecond clock, and after each frame the audio buffers the
// SDL host would have asked for by then (2048 frames at 22050 Hz: one every
// 93 ms, every fifth or sixth frame), kept in `heard`. Keys as a player
// presses them. Needs no test framework, so that skimmer_listen uses it too.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "MainMenuEntries.h"
#include "framework/headless/HeadlessFramework.h"

class GameEngine;
class Environment;

class HeadlessListener : public MainMenuEntries {
public:
  static constexpr unsigned int FrameTicks = 16;
  static constexpr int Rate = 22050;
  static constexpr int BufferFrames = 2048;

  HeadlessFramework host;
  std::vector<int16_t> heard;  // every buffer since start(), or since mark()

  explicit HeadlessListener(const std::string& dataDirectory);
  ~HeadlessListener();

  GameEngine* engine() const;
  Environment* env() const;

  // Starts the engine and runs its first frame (the main menu).
  void start();
  // One frame, then the buffers due by then. False once the game has ended.
  bool frame();
  void frames(int n);
  void seconds(double s);
  // Buffers rendered so far.
  uint64_t buffers() const { return buffersRendered; }
  // A key pressed and released, then `after` frames.
  void key(int code, int after = 14);
  // Down `downs` entries of the menu, then Return.
  void entry(int downs);
  // Moves the menu down to the entry whose text is `text`, then Return.
  // False (nothing chosen) when the menu has no such entry.
  bool entry(const char* text);
  // Sets the effects and music volumes in Settings by keys (0 to 64; -1
  // leaves one as it is), back to the main menu after.
  void setVolumes(int sfx, int music);
  // Forgets what was heard so far.
  void mark() { heard.clear(); }

  static bool writeWav(const std::string& file, const std::vector<int16_t>& frames);

private:
  unsigned int startTicks = 0;
  uint64_t buffersRendered = 0;
};
