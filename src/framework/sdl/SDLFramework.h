// The SDL 1.2 host: command line, window, audio device, joystick, the main
// loop that feeds input to the engine and flips its frames, and the file
// loaders the game reaches through Game::Framework. One class, a file a job:
// SDLFramework.cpp (start-up and tear-down), SDLCommandLine.cpp,
// SDLEvents.cpp (input and the main loop), SDLVideo.cpp, SDLAudio.cpp,
// SDLResources.cpp (files, images, sounds) and SDLNoData.cpp.
//
// The game draws straight into the window's own 16-bit pixel memory and fills
// SDL's audio buffers itself from the audio thread; the host takes no lock.
#pragma once

#include <SDL.h>

#include <string>
#include <vector>

#include "engine/Engine.h"
#include "framework/sdl/GameDirectories.h"

class SDLFramework : public Game::Framework {
public:
  SDL_Surface* screen;
  Game::Surface* gameScreen;
  Game::SampleChunk* gameAudio;
  Game::Engine* engine;
  std::string resourcePath;  // the last findResource answer
  // Where findResource looks; "../../data" until run() reads --data.
  GameDirectories directories;
  bool done;

  SDLFramework();
  ~SDLFramework() override;

  SDLFramework(const SDLFramework&) = delete;
  SDLFramework& operator=(const SDLFramework&) = delete;

  void exit() override;
  unsigned int getTickCount() override;
  unsigned int getTicksPerSecond() override;
  const char* findResource(const char* name, bool mustExist) override;
  Game::Surface* loadImage(const char* name, Game::PixelFormat* pf) override;
  Game::SampleChunk* loadSample(const char* name, Game::SampleFormat* sf) override;
  int getRenderThreads() override { return renderThreads; }
  // A decoded image in pf's format (the image's own when pf is null); null
  // for an image of no pixels or more than the game's int sizes can count.
  // The image stays the caller's.
  static Game::Surface* convertImage(SDL_Surface* image, Game::PixelFormat* pf);

  // Runs the whole program and returns its exit status.
  int run(int argc, char** argv);
  void printUsage();
  static void audioCallback(void* userdata, Uint8* stream, int len);

private:
  bool audioOpen;
  bool audioStopped;  // set under the audio lock: the callback only writes silence

  // Window size, full screen and frame limit. With none of them asked for
  // the game draws straight into the window as above; otherwise gameScreen
  // is a picture of the game's own size in memory, and after each frame the
  // host enlarges it into the window (or the full screen, centred on black).
  int gameWidth, gameHeight;
  int scaleOption;       // whole factor, or 0: the largest that fits the desktop
  bool fullscreen;
  bool scaled;           // gameScreen is the memory picture
  int factor, offsetX, offsetY;
  int desktopWidth, desktopHeight;
  int framesPerSecond;   // 0: no limit
  Uint32 limitBase;      // tick of the frame the limit counts from
  Uint32 limitFrames;    // frames shown since limitBase
  int renderThreads;     // threads the game draws a frame with

  // Sets the window or full-screen mode for the current options and gives
  // the engine its surface; false when SDL refuses the mode.
  bool openScaledScreen();
  bool setVideoMode(bool toFullscreen);
  void toggleFullscreen();
  void presentScaled();
  void limitFrameRate();

  // Sets the video mode and wraps the new screen for the engine; false when
  // SDL refuses the mode or hands back a screen the game cannot draw into.
  bool openScreen(int width, int height, Uint32 flags);
  // Opens the window; false, with a message, when none can be had.
  bool openVideo(int width, int height, int scale, bool startFullscreen);
  // The window's icon from the data, when there is one.
  void setWindowIcon();
  // A new screen after the window was resized; false when none could be set.
  bool resizeScreen(int width, int height);
  void openAudio(int rate);
  // Says where the game looked for its data (`places`, in the order looked
  // at) and how to get it, on standard error and, with video, in the window
  // until a key is pressed; the status.
  int showNoData(const std::vector<std::string>& places, bool video, int width, int height, int scale,
                 bool startFullscreen);
  void openJoystick(int index);
  // Feeds events to the engine and draws frames until the game ends; returns
  // the exit status.
  int mainLoop();
};
