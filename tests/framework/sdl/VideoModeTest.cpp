// A window that cannot be made ends the game: this runner defines
// SDL_SetVideoMode, SDL_OpenAudio and the game's CreateEngine itself, so the
// host's calls land here and every mode is refused. Sound alone is no game:
// the host stops with status 1 and a message, before it opens the sound
// device, without handing the engine a screen.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "HostRunDirectory.h"
#include "framework/sdl/SDLFramework.h"

namespace {

int modesAsked = 0;
int audioOpens = 0;
int screensConfigured = 0;

struct RecordingEngine : Game::Engine {
  explicit RecordingEngine(Game::Framework* f) : Game::Engine(f) {}
  void configureVideo(Game::Surface*) override { screensConfigured++; }
};

}  // namespace

extern "C" {

SDL_Surface* SDL_SetVideoMode(int, int, int, Uint32) {
  modesAsked++;
  SDL_SetError("refused by the test");
  return nullptr;
}

int SDL_OpenAudio(SDL_AudioSpec*, SDL_AudioSpec*) {
  audioOpens++;
  return -1;
}

Game::Engine* CreateEngine(Game::Framework* framework, int, char**) { return new RecordingEngine(framework); }

}  // extern "C"

TEST(VideoModeTest, ARefusedModeEndsTheGameWithStatusOne) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  HostRunDirectory run("game");
  ASSERT_NO_FATAL_FAILURE(run.enter());
  const std::vector<std::vector<const char*>> cases = {{}, {"--scale", "2"}, {"--fullscreen"}, {"-ns"}};
  for (const std::vector<const char*>& args : cases) {
    SCOPED_TRACE(args.empty() ? "" : args[0]);
    modesAsked = audioOpens = screensConfigured = 0;
    std::vector<char*> argv = {const_cast<char*>("skimmer")};
    for (const char* a : args) argv.push_back(const_cast<char*>(a));
    argv.push_back(nullptr);
    int status;
    std::string err;
    {
      SDLFramework host;
      testing::internal::CaptureStderr();
      status = host.run(int(argv.size()) - 1, argv.data());
      err = testing::internal::GetCapturedStderr();
    }
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err, "SDLFramework: Unable to set video mode.\n");
    EXPECT_GE(modesAsked, 1);
    EXPECT_EQ(audioOpens, 0);
    EXPECT_EQ(screensConfigured, 0);
  }
}
