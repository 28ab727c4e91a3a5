// A game stand-in for the window test: the real SDL host with an engine that
// reports on standard output what the host hands it, one line per fact, and
// draws a pattern in which every pixel differs from its neighbours so that a
// screenshot shows any shear or offset.
//
// Lines: "video WxH" (configureVideo), "frame" (first frame after each
// configureVideo), "audio N" (first audio buffer, N frames), "press C",
// "release C", "exit", "joystick ...", "render after exit" (a fault),
// "engine deleted".
#include <atomic>
#include <cstdio>
#include <cstring>

#include "framework/sdl/SDLFramework.h"

namespace {

void line(const char* fmt, int a = 0, int b = 0, int c = 0) {
  printf(fmt, a, b, c);
  fputc('\n', stdout);
  fflush(stdout);
}

class ReportingEngine : public Game::Engine {
public:
  explicit ReportingEngine(Game::Framework* f) : Game::Engine(f) {}
  ~ReportingEngine() override { line("engine deleted"); }

  void configureVideo(Game::Surface* screen) override {
    line("video %dx%d", screen->width, screen->height);
    firstFrame = true;
  }
  void configureAudio(Game::SampleChunk* sample) override { line("audio configured %d", sample->length); }

  void renderVideo(Game::Surface* screen) override {
    if (exited) line("render after exit");
    int length = audioLength.load();
    if (length && !audioReported) {
      line("audio %d", length);
      audioReported = true;
    }
    if (!firstFrame) return;
    // The colour of (x, y) is (x * 8, y * 4, (x + y) * 16) in 8 bits, so a
    // 5:6:5 screen keeps x mod 32, y mod 64 and (x + y) mod 16.
    for (int y = 0; y < screen->height; y++)
      for (int x = 0; x < screen->width; x++)
        screen->setPixel(x, y, screen->format.makePixel(uint8_t(x * 8), uint8_t(y * 4), uint8_t((x + y) * 16)));
    line("frame");
    firstFrame = false;
  }

  void renderAudio(Game::SampleChunk* sample) override {
    memset(sample->data, 0, size_t(sample->length) * size_t(sample->format.channels) * 2);
    audioLength.store(sample->length);
  }

  void handleEvent(Game::Event* event) override {
    switch (event->type) {
      case Game::Event::KeyPressEvent: line("press %d", event->key.code); break;
      case Game::Event::KeyReleaseEvent: line("release %d", event->key.code); break;
      case Game::Event::ExitEvent:
        line("exit");
        exited = true;
        break;
      case Game::Event::FocusLostEvent: line("focus lost"); break;
      case Game::Event::JoystickButtonEvent:
        line("joystick button %d %d %d", event->joyButton.which, event->joyButton.button, event->joyButton.state);
        break;
      case Game::Event::JoystickAxisEvent:
        line("joystick axis %d %d %d", event->joyAxis.which, event->joyAxis.axis, event->joyAxis.value);
        break;
      default: line("other event %d", event->type); break;
    }
  }

private:
  bool firstFrame = false;
  bool exited = false;
  bool audioReported = false;
  std::atomic<int> audioLength{0};
};

}  // namespace

extern "C" Game::Engine* CreateEngine(Game::Framework* framework, int, char**) { return new ReportingEngine(framework); }

int main(int argc, char** argv) {
  SDLFramework framework;
  return framework.run(argc, argv);
}
