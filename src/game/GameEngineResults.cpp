// GameEngine: the results and who drove. Each seat on the grid has a driver
// name and a livery shade of its own, both a function of the seat and the
// car only (never of the draw), so two cars of one model read and look
// different and a replay or a restart gives every seat the same again. The
// results list the field in finishing order; a time trial's list its laps.
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <utility>

#include "BitmapFont.h"
#include "Car.h"
#include "Environment.h"
#include "GameEngine.h"
#include "Menu.h"

namespace {

// The computer drivers, seat 1 first. Short, so that a name and its car fit
// a line of the results beside the time.
constexpr const char* DriverNames[] = {"Ada", "Bram", "Cleo", "Dax", "Edda", "Finn", "Gia", "Hugo",
                                       "Ines", "Jory", "Kira", "Lev", "Mara", "Nils", "Oona", "Pim"};
constexpr int DriverNameCount = int(sizeof DriverNames / sizeof DriverNames[0]);

// The shades the seats after the first mix into their car's colours, a
// quarter of each: the first seat drives the car as it was made.
struct Shade {
  int r, g, b;  // 0..255
};
constexpr Shade LiveryShades[] = {{255, 48, 32}, {32, 96, 255}, {40, 220, 64}, {255, 220, 0},
                                  {200, 40, 255}, {0, 230, 230}, {255, 255, 255}, {24, 24, 24}};
constexpr int LiveryShadeCount = int(sizeof LiveryShades / sizeof LiveryShades[0]);

}  // namespace

std::string GameEngine::seatName(int seat) const {
  if (seat <= 0) {
    // The player's name from the settings, without its padding.
    std::string player(env->getPlayerName(), strnlen(env->getPlayerName(), Environment::PlayerNameLength));
    while (!player.empty() && player.back() == ' ') player.pop_back();
    return player.empty() ? "You" : player;
  }
  return DriverNames[(seat - 1) % DriverNameCount];
}

void GameEngine::paintLivery(Game::Surface* texture, int seat) {
  if (!texture || seat <= 0 || texture->format.bytesPerPixel != 2) return;
  const Shade& shade = LiveryShades[(seat - 1) % LiveryShadeCount];
  const Game::PixelFormat& f = texture->format;
  const int count = texture->width * texture->height;
  for (int i = 0; i < count; i++) {
    const Game::Surface::Pixel p = texture->pixels[i];
    if (p == 0) continue;  // transparent stays so
    Game::Pixel8 r, g, b;
    f.makeRGB(p, &r, &g, &b);
    const Game::Surface::Pixel q = f.makePixel(Game::Pixel8((3 * r + shade.r) / 4), Game::Pixel8((3 * g + shade.g) / 4),
                                               Game::Pixel8((3 * b + shade.b) / 4));
    if (q != 0) texture->pixels[i] = q;
  }
}

std::vector<int> GameEngine::finishingOrder() {
  // Finished cars by the place they crossed the line in, then the others by
  // how far they have come (their live position).
  std::vector<int> order;
  const int count = env->getCars().getCount();
  for (int i = 0; i < count; i++) order.push_back(i);
  auto key = [this](int seat) {
    Car* car = env->getCars().getItem(seat);
    return std::pair<int, int>(car->hasFinished() ? 0 : 1, car->hasFinished() ? car->getRank() : car->getPosition());
  };
  std::stable_sort(order.begin(), order.end(), [&key](int a, int b) { return key(a) < key(b); });
  return order;
}

void GameEngine::formatGap(char* out, int milliseconds) {
  const unsigned ms = milliseconds < 0 ? 0u : unsigned(milliseconds);
  if (ms >= 60000) {
    snprintf(out, FormattedTimeSize, "+%u:%02u.%02u", ms / 60000, (ms / 1000) % 60, (ms % 1000) / 10);
  } else {
    snprintf(out, FormattedTimeSize, "+%u.%02u", ms / 1000, (ms % 1000) / 10);
  }
}

int GameEngine::renderFinishingOrder(Game::Surface* screen, int top) {
  BitmapFont* font = env->getFont();
  const int h = static_cast<int>(font->getHeight());
  const int pitch = h + 1;
  const std::vector<int> order = finishingOrder();
  const int bottom = top + static_cast<int>(order.size()) * pitch;
  env->getMenu()->dimScreen(screen, top - 2, bottom + 1);
  const Game::Surface::Pixel emphasis = getEmphasisColor(screen);
  int winnerTime = -1;
  int y = top;
  for (size_t row = 0; row < order.size(); row++, y += pitch) {
    const int seat = order[row];
    Car* car = env->getCars().getItem(seat);
    // The player's line in the emphasis colour, with the times taken at the line.
    const Game::Surface::Pixel colour = seat == 0 ? emphasis : 0xffff;
    char text[FormattedTimeSize + 16];
    if (seat == 0) font->renderText(screen, ">", 0, y, colour);
    snprintf(text, sizeof text, "%d", int(row) + 1);
    font->renderText(screen, text, 6, y, colour);
    font->renderText(screen, seatName(seat).c_str(), 20, y, colour);
    font->renderText(screen, seat < static_cast<int>(race.record.cars.size()) ? race.record.cars[size_t(seat)].c_str() : "",
                     64, y, colour);
    const int time = seat == 0 && race.result.finished ? race.result.raceTime : car->hasFinished() ? car->getRaceTime() : -1;
    if (time < 0) {
      snprintf(text, sizeof text, "%s", isWrecked(car) ? "wrecked" : "racing");
    } else if (winnerTime < 0) {
      winnerTime = time;
      formatTime(text, time);
    } else {
      formatGap(text, time - winnerTime);
    }
    font->renderText(screen, text, screen->width - 4 - font->getTextWidth(text), y, colour);
  }
  return bottom;
}
