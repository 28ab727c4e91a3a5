// HeadlessFramework: a Game::Framework of the game's own that needs no SDL,
// no window and no audio device, for tests and tools that drive the whole
// game. It plays the host's part the way the SDL host does, with everything
// the host would take from the machine put in the caller's hands:
//
//   screen   a memory surface of 16-bit 5:6:5 pixels (176 × 208 unless asked
//            otherwise), handed to the engine's configureVideo
//   clock    a tick counter the caller sets or advances (1000 ticks a second
//            unless asked otherwise); it never moves by itself
//   input    key and other events queued by the caller, delivered in order at
//            the start of the next frame, before renderVideo; typed text as
//            key presses that carry their characters
//   data     findResource(name) gives "DIR/name" in the data directory the
//            caller chose (no directory: "", which the game treats as missing)
//   loaders  PNG images through libpng, converted to the requested pixel
//            format channel by channel with the alpha ignored, as the host
//            does; WAV sounds through the host's own WaveReader
//   exit     exit() is recorded (counted), and frames stop being run
//   audio    optionally a 16-bit mono buffer of a chosen length, handed to
//            configureAudio; renderAudio() asks the engine to fill it on the
//            calling thread, renderDueAudio() fills as many buffers as the
//            clock has played since start(), the way a sound card asks: the
//            first at once, then one each time a buffer's length has passed
//
// Typical use:
//   HeadlessFramework host(dataDir);
//   host.start();                       // CreateEngine, configureVideo (and audio)
//   host.runFrames(10, 16);             // ten frames, 16 ticks apart
//   host.pressKey(13); host.frame();    // Return, then one frame
//   host.stop();                        // deletes the engine
//
// Loading a PNG image with a null format gives a 32-bit 8:8:8 surface.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "engine/Engine.h"

class HeadlessFramework : public Game::Framework {
public:
  struct Options {
    std::string dataDirectory;  // empty: no data directory
    int width = 176;
    int height = 208;
    bool video = true;   // false: the engine never gets a screen, as with -nv
    bool audio = false;  // true: configureAudio gets a buffer of audioFrames
    int audioRate = 22050;
    int audioFrames = 512;
    unsigned int ticksPerSecond = 1000;
    // false: findResource keeps no list of names. Long runs (the soak, the
    // fuzzers) look up the same names for ever and have no use for the list.
    bool recordLookups = true;
    // Threads the engine may draw a frame with (getRenderThreads).
    int renderThreads = 1;
    // The command line the engine is made with, after the program's name.
    std::vector<std::string> arguments;
  };

  Options options;
  Game::Surface* screen;      // owned; null without video
  Game::SampleChunk* audio;   // owned; null without audio
  Game::Engine* engine;       // owned once started
  unsigned int ticks;
  int exitCount;              // calls of exit()
  int framesRun;
  std::vector<std::string> lookups;  // every name findResource was asked for, if recorded

  explicit HeadlessFramework(const Options& options);
  explicit HeadlessFramework(const std::string& dataDirectory = std::string());
  ~HeadlessFramework() override;

  HeadlessFramework(const HeadlessFramework&) = delete;
  HeadlessFramework& operator=(const HeadlessFramework&) = delete;

  void exit() override { exitCount++; }
  unsigned int getTickCount() override { return ticks; }
  unsigned int getTicksPerSecond() override { return options.ticksPerSecond; }
  const char* findResource(const char* name, bool mustExist) override;
  Game::Surface* loadImage(const char* name, Game::PixelFormat* pf) override;
  Game::SampleChunk* loadSample(const char* name, Game::SampleFormat* sf) override;
  int getRenderThreads() override { return options.renderThreads; }

  // Creates the engine through CreateEngine and hands it the screen and the
  // audio buffer the options ask for. A second start first stops.
  Game::Engine* start();
  // Deletes the engine, as the host does when its loop ends.
  void stop();

  void setTicks(unsigned int t) { ticks = t; }
  void advanceTicks(unsigned int t) { ticks += t; }

  void pushEvent(const Game::Event& event) { events.push_back(event); }
  void pressKey(int code);
  void releaseKey(int code);
  void pressAndReleaseKey(int code);
  // Each byte of text typed on the keyboard: a press carrying the character
  // (Return, 13, and Backspace, 8, as well), then its release.
  void typeText(const std::string& text);
  size_t pendingEvents() const { return events.size(); }

  // Delivers the queued events, then lets the engine draw one frame. False,
  // running nothing, once exit() has been called or without an engine.
  bool frame();
  // Up to n frames, advancing the clock by ticksPerFrame before each; stops
  // at exit(). Returns the frames run.
  int runFrames(int n, unsigned int ticksPerFrame);
  // One audio buffer filled by the engine; the buffer, or null without audio.
  Game::SampleChunk* renderAudio();
  // The buffers the audio device would have asked for by now (at the host's
  // pace, a 2048-frame buffer is about 93 ms: one every few frames). Returns
  // how many were filled.
  int renderDueAudio();

  bool exited() const { return exitCount > 0; }

private:
  std::deque<Game::Event> events;
  std::string resourcePath;
  unsigned int audioStartTicks = 0;
  uint64_t audioBuffersRendered = 0;
};
