// The browser host: the game compiled to WebAssembly, run by the page.
//
// The browser owns the loop: step() runs once per animation frame and never
// waits. The game draws into a 176 × 208 picture of its own, which step()
// hands to the page's canvas; the page shows it at the largest whole scale
// that fits or, where that wastes the screen (a phone held sideways), at the
// scale that fills it, with nearest-texel sampling. Sound is made on the
// page's thread a small buffer at a time and handed to an audio worklet. The data lies in the in-memory
// file system under /data (preloaded with the page); the player's files go to
// /saves, kept in the browser's IndexedDB and written back there after every
// frame in which the game asked where to save something.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "framework/headless/HeadlessFramework.h"
#include "framework/web/GamepadTracker.h"
#include "framework/web/TouchPointer.h"

class WebFramework : public Game::Framework {
public:
  static constexpr const char* DataDirectory = "/data";
  static constexpr const char* SaveDirectory = "/saves";

  WebFramework();
  ~WebFramework() override;

  WebFramework(const WebFramework&) = delete;
  WebFramework& operator=(const WebFramework&) = delete;

  void exit() override;
  unsigned int getTickCount() override;
  unsigned int getTicksPerSecond() override { return 1000; }
  const char* findResource(const char* name, bool mustExist) override;
  Game::Surface* loadImage(const char* name, Game::PixelFormat* pf) override;
  Game::SampleChunk* loadSample(const char* name, Game::SampleFormat* sf) override;

  // Mounts the save directory and starts reading it back from IndexedDB;
  // the engine is made once that is done.
  void begin();
  // One frame: the engine once the player's files are in, then input, the
  // picture and, when the game saved, the write-back.
  void step();
  // One sound buffer filled by the engine (silence before it exists); the
  // samples, 16-bit mono at audioRate.
  const int16_t* fillAudio();
  int audioFrames() const;

  // character: what the press typed (WebKeys::characterFor), 0 for none.
  void key(int code, bool down, int character = 0);
  void touch(int id, double x, double y, double width, double height, bool down);
  void button(int action, bool down);
  // A character from the phone's keyboard: the key of code pressed and
  // released, the press typing character (0 for Return and Backspace).
  void typed(int code, int character);
  // The page was hidden: the game hears of it at once.
  void focusLost();

  static constexpr int AudioRate = 22050;
  // Small buffers keep a game event close to its sound: the page keeps a
  // few of them queued ahead of the audio thread.
  static constexpr int AudioBufferFrames = 128;

private:
  Game::Engine* engine;
  Game::Surface* screen;
  Game::SampleChunk* audio;
  HeadlessFramework loaders;  // decodes images and sounds as the headless host does
  std::deque<Game::Event> events;
  GamepadTracker gamepad;
  std::string resourcePath;
  bool ended;
  bool saveAsked;
  // The page's ?clock=N: the clock moves N ticks a frame instead of with real
  // time, so the frames are those of a headless run at that pace (0: real).
  unsigned int fixedStep;
  unsigned int fixedTicks;
  unsigned int frameHash;  // of the last picture, for the page's checks
  int raceMs;              // the player's race time then (-1: no race)
  double frameMsTotal;
  int framesTimed;
  struct HeldTouch {
    int id;
    int key;
  };
  std::vector<HeldTouch> touches;
  TouchPointer pointer;  // a finger on a screen that takes the pointer

  void startEngine();
  // After the game's Quit: the engine deleted, its last saves written back.
  void finish();
  void present();
  void pollGamepad();
  void queueKey(int code, bool down, int character = 0);
};
