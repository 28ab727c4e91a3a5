// The screen and the message shown when no data directory is found.
#include <unistd.h>

#include <string>
#include <vector>

#include "framework/sdl/NoDataScreen.h"
#include "framework/sdl/SDLFramework.h"
#include "framework/sdl/SDLHostOutput.h"

using SDLHost::catchInterrupts;
using SDLHost::complain;
using SDLHost::interrupted;

namespace {

// A place as the player can find it: relative ones from the working
// directory, with "." and ".." worked out (the place itself need not exist).
std::string describePlace(const std::string& place) {
  std::string full = place;
  if (place.empty() || place[0] != '/') {
    char cwd[4096];
    // When the working directory can't be read or its path doesn't fit the buffer, the place is
    // shown just as it was given.
    if (!getcwd(cwd, sizeof cwd)) return place;
    full = std::string(cwd) + "/" + place;
  }
  std::vector<std::string> parts;
  size_t at = 0;
  // With "/home/u/game" as working directory, "../../data" is split from
  // "/home/u/game/../../data": home, u and game go in, the two ".." take game and u out again, and
  // "/home/data" is left. The last part has no slash after it, so the end of the string stands in
  // for one and moves `at` past the size, which ends the loop.
  while (at <= full.size()) {
    size_t slash = full.find('/', at);
    if (slash == std::string::npos) slash = full.size();
    const std::string part = full.substr(at, slash - at);
    at = slash + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // A ".." at the root stays at the root.
      if (!parts.empty()) parts.pop_back();
    } else {
      parts.push_back(part);
    }
  }
  std::string result;
  for (const std::string& part : parts) result += "/" + part;
  return result.empty() ? "/" : result;
}

}  // namespace

int SDLFramework::showNoData(const std::vector<std::string>& places, bool video, int width, int height, int scale,
                             bool startFullscreen) {
  std::string where;
  for (size_t i = 0; i < places.size(); i++) {
    // Three places read "a, b and c".
    if (i) where += i + 1 == places.size() ? " and " : ", ";
    where += places[i];
    const std::string full = describePlace(places[i]);
    if (full != places[i]) where += " (" + full + ")";
  }
  complain("No game data: looked for it in %s. scripts/play.sh in the game's sources builds it and starts the "
           "game.\n",
           where.c_str());
  // The message is already on standard error, so without a window there is nothing left to do but
  // report failure.
  if (!video || !openVideo(width, height, scale, startFullscreen)) return 1;
  catchInterrupts();
  std::vector<std::string> paragraphs = {"No game data", "", "The game looked for its data in"};
  for (const std::string& place : places) {
    paragraphs.push_back(place);
    const std::string full = describePlace(place);
    if (full != place) paragraphs.push_back("(" + full + ")");
  }
  paragraphs.insert(paragraphs.end(), {"", "scripts/play.sh in the game's sources builds it and starts the game.",
                                       "", "Press any key."});
  // Lines are broken to the width of the surface they are drawn on, which in scaled mode is
  // smaller than the window.
  const NoDataScreen message(paragraphs, gameScreen->width);
  // Drawn once; the window keeps it until a key, a closed window or a signal.
  bool drawn = false;
  while (!interrupted) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      if (e.type == SDL_KEYDOWN || e.type == SDL_JOYBUTTONDOWN || e.type == SDL_QUIT) return 1;
      // Uncovered window contents may be lost, so the next pass draws them again.
      if (e.type == SDL_VIDEOEXPOSE) drawn = false;
    }
    if (!drawn) {
      message.draw(gameScreen);
      if (scaled) presentScaled();
      SDL_Flip(screen);
      drawn = true;
    }
    SDL_Delay(20);
  }
  return 1;
}
