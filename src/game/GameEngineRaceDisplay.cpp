// GameEngine: the race view and its display. The camera for the player's car,
// the world, the speed, lap, times, energy bar, race position and mini-map, the countdown,
// the wreck static and the damage shake, the results and the name entry.
#include "GameEngine.h"

#include <cstdio>
#include <cstring>

#include "BitmapFont.h"
#include "Car.h"
#include "CarRatings.h"
#include "Environment.h"
#include "HudPixels.h"
#include "Menu.h"
#include "Overlay.h"
#include "PseudoRandom.h"
#include "Track.h"
#include "World.h"

namespace {

typedef Game::Surface::Pixel Pixel;

// Below this much energy (of 100) the display warns; at 0 the car is wrecked.
constexpr int LowEnergy = 25;

using HudPixels::halfMask;

// Darkens the box to a quarter of its brightness, clipped to the screen; on
// the 2D layer, the frame's pixels under it at their full resolution.
void shadeBox(Overlay& overlay, Game::Surface* screen, int x, int y, int w, int h) {
  screen = overlay.effectTarget(screen, x, y, w, h);
  const unsigned int half = halfMask(screen->format);
  const unsigned int quarter = half & (half >> 1);
  // The columns worked out once; eight pixels at a time, each in a 16-bit
  // lane of a vector (GCC and Clang vector extension).
  typedef Pixel EightPixels __attribute__((vector_size(16)));
  const int first = x < 0 ? 0 : x, end = x + w < screen->width ? x + w : screen->width;
  const Pixel mask = static_cast<Pixel>(quarter);
  const EightPixels mask8 = EightPixels{} + mask;
  for (int row = y < 0 ? 0 : y; row < y + h && row < screen->height; row++) {
    Pixel* line = screen->pixels + row * screen->width;
    int col = first;
    for (; col + 8 <= end; col += 8) {
      EightPixels eight;
      std::memcpy(&eight, line + col, sizeof eight);
      eight = (eight >> 2) & mask8;
      std::memcpy(line + col, &eight, sizeof eight);
    }
    for (; col < end; col++) line[col] = static_cast<Pixel>((line[col] >> 2) & mask);
  }
}

// The world position the cameras and the mini-map use, truncated to eight
// times the position in a signed 16-bit value.
int miniMapOffset(scalar v) {
  // The value has 16 fraction bits, so shifting by 13 instead of 16 leaves eight times the
  // position: 0x10000 gives 8. The shift is unsigned, and the sign comes back only from the low 16
  // bits: -0x10000 becomes 0x7FFF8, cut to 0xFFF8, which is -8.
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(v) >> 13));
}

}  // namespace

// The fraction is dropped first, so a car with less than one whole unit of energy left (0xFFFF,
// say) already counts as wrecked.
bool GameEngine::isWrecked(Car* car) {
  return (car->getEnergy() >> 16) <= 0;
}

void GameEngine::renderRace(Game::Surface* screen) {
  if (env->getCars().getCount() == 0) {
    screen->clear(0);
    return;
  }
  Car* car = env->getCars().getItem(0);
  bool wrecked = isWrecked(car);

  if (state == RaceOutroState || wrecked) {
    Vector p = car->getOrigin();
    rotateAroundPosition(p, 0x8000);
  } else {
    lookAtCarFromBehind(car);
  }
  env->getWorld()->render(env->getRenderContext());
  // The world shakes and crackles; the display drawn over it stays still, so
  // that the times, the energy and the position can be read on the border.
  if (wrecked) {
    renderStatic(screen);
  } else if (car->isTakingDamage()) {
    renderDamage(screen);
  }

  if (state == RaceState) {
    renderOSD(screen);
    if (mode == TimeTrialMode) timeTrial.renderGhostGap(screen);
  }

  if (wrecked) {
    renderWreckPrompt(screen);
  } else if (state == RaceState && (car->getEnergy() >> 16) <= LowEnergy) {
    renderLowEnergy(screen);
  }

  if (state == RaceCountDownState || race.countDown > 0) {
    renderCountDown(screen, updateCountDown());
  }

  if (state == RaceOutroState) {
    // A time trial has nobody to finish against: its laps and its ghost.
    if (mode == TimeTrialMode) {
      env->getMenu()->dimScreen(screen, 0, static_cast<int>(env->getBigFont()->getHeight()) + 2);
      renderTitle(screen, "Time Trial");
      timeTrial.renderResults(screen, race.result.selfDriven, getEmphasisColor(screen));
    } else {
      renderLapTimes(screen);
    }
    if (race.madeRecord) {
      nameEntry.render(screen, env->getFont(), env->getMenu(), getEmphasisColor(screen));
    }
  }
}

void GameEngine::describeStartKeys(char* out, size_t size) const {
  // Return always goes on; the thrust key as well, the player's own.
  char key[16];
  Controls::describeKey(controls.getKey(Controls::Thrust), key, sizeof key);
  if (controls.getKey(Controls::Thrust) == KeyReturn) {
    snprintf(out, size, "Return");
  } else {
    snprintf(out, size, "Return or %s", key);
  }
}

void GameEngine::renderWreckPrompt(Game::Surface* screen) {
  // In the middle of the picture, over a band of its own: the timers, the
  // energy and the position at the top stay as they are.
  const int hb = static_cast<int>(env->getBigFont()->getHeight());
  const int h = static_cast<int>(env->getFont()->getHeight());
  char keys[40], line[64];
  describeStartKeys(keys, sizeof keys);
  snprintf(line, sizeof line, "%s: race again", keys);
  char menuKey[16], menuLine[40];
  Controls::describeKey(controls.getKey(Controls::MenuAction), menuKey, sizeof menuKey);
  snprintf(menuLine, sizeof menuLine, "%s: menu", menuKey);
  const int y = screen->height / 2 - h - 2;
  env->getMenu()->dimScreen(screen, y - hb - 5, y + 2 * h + 5);
  const char* title = "Wrecked!";
  env->getBigFont()->renderText(screen, title, screen->width / 2 - env->getBigFont()->getTextWidth(title) / 2, y - hb - 3,
                           0xffff);
  env->getFont()->renderText(screen, line, screen->width / 2 - env->getFont()->getTextWidth(line) / 2, y, 0xffff);
  env->getFont()->renderText(screen, menuLine, screen->width / 2 - env->getFont()->getTextWidth(menuLine) / 2, y + h + 2,
                        0xffff);
}

void GameEngine::renderLowEnergy(Game::Surface* screen) {
  // Blinks twice a second under the energy bar's line, over a band of its own.
  if (time & 0x4000) return;
  const char* text = "Energy low!";
  const int h = static_cast<int>(env->getFont()->getHeight());
  const int y = 2 * h + 10;
  const int x = screen->width / 2 - env->getFont()->getTextWidth(text) / 2;
  env->getMenu()->dimScreen(screen, y - 1, y + h + 1);
  env->getFont()->renderText(screen, text, x, y, getEmphasisColor(screen));
}

void GameEngine::renderOSD(Game::Surface* screen) {
  Car* car = viewedCar();
  int W = screen->width;
  int H = screen->height;
  int h = static_cast<int>(env->getFont()->getHeight());

  Game::Surface* map = env->getTrack()->getMap();
  if (map) {
    int mapX = W - map->width - 2;
    int mapY = H - map->height - 2;
    // On a dark ground of its own, so that the road stays clear over white
    // border tiles and bright sky alike.
    shadeBox(env->getOverlay(), screen, mapX - 1, mapY - 1, map->width + 2, map->height + 2);
    screen->renderTransparentSurface(map, mapX, mapY, 0xffff);
    // 256 / map width scales the track's 256 cells down to the map; a map
    // wider than 256 pixels (or of width 0) gets a scale of 1.
    int d = map->width > 0 ? 256 / map->width : 1;
    if (d <= 0) {
      d = 1;
    }
    if (env->getCarDot() && env->getEnemyCarDot()) {
      for (int i = 0; i < env->getCars().getCount(); i++) {
        Vector p = env->getCars().getItem(i)->getOrigin();
        int x = mapX + map->width / 2 + miniMapOffset(p.x) / d - env->getCarDot()->width / 2;
        int y = mapY + map->height / 2 + miniMapOffset(p.z) / d - env->getCarDot()->height / 2;
        screen->renderTransparentSurface(env->getCars().getItem(i) == car ? env->getCarDot() : env->getEnemyCarDot(), x, y, 0xffff);
      }
    }
  }

  char text[64];
  // A wrecked car stands: whatever speed it kept on the way, it shows none.
  snprintf(text, sizeof(text), "%3d km/h", isWrecked(car) ? 0 : displayedSpeed(car->getSpeed()));
  env->getFont()->renderText(screen, text, 4, H - h - 2, 0xffff);

  // A finished car drives on under the computer: its count stops at the
  // last lap, and the lap timer gives way to its best lap.
  const bool finished = car->hasFinished();
  const int lap = car->getLapCount() + 1;
  snprintf(text, sizeof(text), "lap %d of %d", lap > car->lapsToFinish ? car->lapsToFinish : lap, car->lapsToFinish);
  env->getFont()->renderText(screen, text, 4, H - 2 * h, 0xffff);

  formatTime(text, car->getRaceTime());
  env->getFont()->renderText(screen, text, 4, 4, 0xffff);
  renderTimerLabel(screen, "race", 4 + env->getFont()->getTextWidth(text) + 4, 4);
  formatTime(text, finished ? car->getBestLapTime() : car->getLapTime());
  env->getFont()->renderText(screen, text, 4, h + 4, 0xffff);
  renderTimerLabel(screen, finished ? "best" : "lap", 4 + env->getFont()->getTextWidth(text) + 4, h + 4);

  HudPixels::fillEnergyBar(screen, car->getEnergy() >> 16, W - 54, 4, 8);
  HudPixels::frameEnergyBar(screen, car->getEnergy() >> 16, W - 54, 4, 8);

  // The race position under the energy bar, by the distance along the road;
  // a car alone on the track (a time trial's) has none.
  if (env->getCars().getCount() > 1) {
    snprintf(text, sizeof(text), "%d/%d", car->getPosition(), env->getCars().getCount());
    env->getFont()->renderText(screen, text, W - 4 - env->getFont()->getTextWidth(text), 16, 0xffff);
  }
}

int GameEngine::displayedSpeed(scalar speed) { return CarRatings::shownSpeed(speed); }

void GameEngine::renderTimerLabel(Game::Surface* screen, const char* label, int x, int y) {
  env->getFont()->renderText(screen, label, x, y, getEmphasisColor(screen));
}

void GameEngine::renderCountDown(Game::Surface* screen, const char* text) {
  // The title font at twice its size, centred on the screen: on a small
  // screen the title font alone is hard to read at a glance.
  BitmapFont* font = env->getBigFont();
  const int w = font->getTextWidth(text);
  const int hb = static_cast<int>(font->getHeight());
  if (w <= 0 || hb <= 0) return;
  Game::Surface drawn(&screen->format, w, hb);
  drawn.clear(0);
  font->renderText(&drawn, text, 0, 0, 0xffff);
  const int x0 = screen->width / 2 - w, y0 = screen->height / 2 - hb;
  for (int y = 0; y < 2 * hb; y++) {
    const int row = y0 + y;
    if (row < 0 || row >= screen->height) continue;
    for (int x = 0; x < 2 * w; x++) {
      const int col = x0 + x;
      const Pixel p = drawn.pixels[(y / 2) * w + x / 2];
      if (p && col >= 0 && col < screen->width) screen->pixels[row * screen->width + col] = p;
    }
  }
}

void GameEngine::renderStatic(Game::Surface* screen) {
  // The noise falls on the whole frame at its own resolution.
  HudPixels::addStatic(env->getOverlay().effectTarget(screen), framework->getTickCount());
}

void GameEngine::renderDamage(Game::Surface* screen) {
  // The shake moves the whole frame's rows, and by the frame's pixels.
  HudPixels::shakeRows(env->getOverlay().effectTarget(screen), framework->getTickCount());
}

void GameEngine::renderLapTimes(Game::Surface* screen) {
  int h = static_cast<int>(env->getFont()->getHeight());
  int hb = static_cast<int>(env->getBigFont()->getHeight());
  unsigned short recordColor = (time & 0x2000) ? getEmphasisColor(screen) : 0xffff;
  char text[64];

  // The field in finishing order, then the player's own times.
  const int top = renderFinishingOrder(screen, hb + 6) + 4;
  env->getMenu()->dimScreen(screen, top - 2, top + 2 * h + 4 + (race.result.selfDriven ? h + 2 : 0));

  env->getFont()->renderText(screen, "Best lap:", 4, top, 0xffff);
  int lap = race.result.bestLap;
  if (lap != -1) {
    formatTime(text, lap);
    env->getFont()->renderText(screen, text, 108, top, race.result.lapRecord ? recordColor : 0xffff);
  }

  env->getFont()->renderText(screen, "Total:", 4, top + h + 2, 0xffff);
  int total = race.result.raceTime;
  if (total != -1) {
    formatTime(text, total);
    env->getFont()->renderText(screen, text, 108, top + h + 2, race.result.totalRecord ? recordColor : 0xffff);
  }
  if (race.result.selfDriven) env->getFont()->renderText(screen, "Self-driven: no record", 4, top + 2 * h + 4, 0xffff);

  int rank = race.result.rank;
  const char* suffix = rank == 1 ? "st!" : rank == 2 ? "nd!" : rank == 3 ? "rd!" : "th!";
  snprintf(text, sizeof(text), "Finished %d%s", rank, suffix);
  env->getMenu()->dimScreen(screen, 0, hb + 2);
  renderTitle(screen, text);
}
