// GameEngine: the race view and its display. The camera for the player's car,
// the world, the speed, lap, times, energy bar, race position and mini-map, the countdown,
// the wreck static and the damage shake, the results and the name entry.
#include "GameEngine.h"

#include <cstdio>

#include "BitmapFont.h"
#include "Car.h"
#include "CarRatings.h"
#include "Environment.h"
#include "Menu.h"
#include "PseudoRandom.h"
#include "Track.h"
#include "World.h"

namespace {

typedef Game::Surface::Pixel Pixel;

// Per channel, the mask without its top bit: (pixel >> 1) & halfMask halves
// every channel of a pixel.
unsigned int halfMask(const Game::PixelFormat& f) {
  unsigned int r = static_cast<unsigned int>(f.rmask);
  unsigned int g = static_cast<unsigned int>(f.gmask);
  unsigned int b = static_cast<unsigned int>(f.bmask);
  return (r & (r >> 1)) + (g & (g >> 1)) + (b & (b >> 1));
}

unsigned int lowBits(int size) {
  return size > 1 ? (1u << (size - 1)) - 1u : 0u;
}

// The world position the cameras and the mini-map use, truncated to eight
// times the position in a signed 16-bit value.
int miniMapOffset(scalar v) {
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(v) >> 13));
}

}  // namespace

bool GameEngine::isWrecked(Car* car) {
  return (car->getEnergy() >> 16) <= 0;
}

void GameEngine::renderRace(Game::Surface* screen) {
  if (env->carPool.getCount() == 0) {
    screen->clear(0);
    return;
  }
  Car* car = env->carPool.getItem(0);
  bool wrecked = isWrecked(car);

  if (state == RaceOutroState || wrecked) {
    Vector p = car->getOrigin();
    rotateAroundPosition(p, 0x8000);
  } else {
    lookAtCarFromBehind(car);
  }
  env->getWorld()->render(env->getRenderContext());

  if (state == RaceState) {
    renderOSD(screen);
    if (mode == TimeTrialMode) renderGhostGap(screen);
  }

  int hb = static_cast<int>(env->bigFont->getHeight());
  if (wrecked) {
    renderStatic(screen);
    env->getMenu()->dimScreen(screen, 0, hb + 2);
    renderTitle(screen, "Wrecked!");
  } else if (car->isTakingDamage()) {
    renderDamage(screen);
  }

  if (state == RaceCountDownState || raceCountDown > 0) {
    renderCountDown(screen, updateCountDown());
  }

  if (state == RaceOutroState) {
    renderLapTimes(screen);
    if (mode == TimeTrialMode) renderTimeTrialResults(screen);
    if (madeRecord) {
      renderTextEntryDialog(screen, env->playerName, Environment::PlayerNameLength, playerNameIndex);
    }
  }
}

void GameEngine::renderOSD(Game::Surface* screen) {
  Car* car = viewedCar();
  int W = screen->width;
  int H = screen->height;
  int h = static_cast<int>(env->font->getHeight());

  Game::Surface* map = env->track->getMap();
  if (map) {
    int mapX = W - map->width - 2;
    int mapY = H - map->height - 2;
    screen->renderTransparentSurface(map, mapX, mapY, 0xffff);
    // 256 / map width scales the track's 256 cells down to the map; a map
    // wider than 256 pixels (or of width 0) gets a scale of 1.
    int d = map->width > 0 ? 256 / map->width : 1;
    if (d <= 0) {
      d = 1;
    }
    if (env->carDot && env->enemyCarDot) {
      for (int i = 0; i < env->carPool.getCount(); i++) {
        Vector p = env->carPool.getItem(i)->getOrigin();
        int x = mapX + map->width / 2 + miniMapOffset(p.x) / d - env->carDot->width / 2;
        int y = mapY + map->height / 2 + miniMapOffset(p.z) / d - env->carDot->height / 2;
        screen->renderTransparentSurface(env->carPool.getItem(i) == car ? env->carDot : env->enemyCarDot, x, y, 0xffff);
      }
    }
  }

  char text[64];
  snprintf(text, sizeof(text), "%3d km/h", displayedSpeed(car->getSpeed()));
  env->font->renderText(screen, text, 4, H - h - 2, 0xffff);

  snprintf(text, sizeof(text), "lap %d of %d", car->getLapCount() + 1, car->lapsToFinish);
  env->font->renderText(screen, text, 4, H - 2 * h, 0xffff);

  formatTime(text, car->getRaceTime());
  env->font->renderText(screen, text, 4, 4, 0xffff);
  renderTimerLabel(screen, "race", 4 + env->font->getTextWidth(text) + 4, 4);
  formatTime(text, car->getLapTime());
  env->font->renderText(screen, text, 4, h + 4, 0xffff);
  renderTimerLabel(screen, "lap", 4 + env->font->getTextWidth(text) + 4, h + 4);

  fillEnergyBar(screen, car->getEnergy() >> 16, W - 54, 4, 8);
  renderEnergyBar(screen, car->getEnergy() >> 16, W - 54, 4, 8);

  // The race position under the energy bar, by the distance along the road.
  snprintf(text, sizeof(text), "%d/%d", car->getPosition(), env->carPool.getCount());
  env->font->renderText(screen, text, W - 4 - env->font->getTextWidth(text), 16, 0xffff);
}

int GameEngine::displayedSpeed(scalar speed) { return CarRatings::shownSpeed(speed); }

void GameEngine::renderEnergyBar(Game::Surface* screen, int energy, int x, int y, int h) {
  const Game::PixelFormat& f = screen->format;
  unsigned int half = halfMask(f);
  unsigned int tint = (1u << (f.rsize - 1)) << f.rshift;
  int right = x + (energy >> 1) - 1;
  for (int row = y + 1; row <= y + h - 1; row++) {
    if (row < 0 || row >= screen->height) {
      continue;
    }
    Pixel* line = screen->pixels + row * screen->width;
    for (int col = x + 1; col <= right; col++) {
      if (col < 0 || col >= screen->width) {
        continue;
      }
      line[col] = static_cast<Pixel>(((line[col] >> 1) & half) + tint);
    }
  }
  for (int col = x; col <= x + 50; col++) {
    if (col >= 0 && col < screen->width) {
      if (y >= 0 && y < screen->height) {
        screen->pixels[y * screen->width + col] = 0;
      }
      if (y + h >= 0 && y + h < screen->height) {
        screen->pixels[(y + h) * screen->width + col] = 0;
      }
    }
  }
  for (int row = y; row <= y + h - 1; row++) {
    if (row < 0 || row >= screen->height) {
      continue;
    }
    if (x >= 0 && x < screen->width) {
      screen->pixels[row * screen->width + x] = 0;
    }
    if (x + 50 >= 0 && x + 50 < screen->width) {
      screen->pixels[row * screen->width + x + 50] = 0;
    }
  }
}

void GameEngine::renderTimerLabel(Game::Surface* screen, const char* label, int x, int y) {
  env->font->renderText(screen, label, x, y, getEmphasisColor(screen));
}

void GameEngine::fillEnergyBar(Game::Surface* screen, int energy, int x, int y, int h) {
  // The bar's inside is drawn over solid colours, not over the race view: the
  // energy in full red (which the bar's red tint keeps as it is), the spent
  // part dark, so the sky never shows through.
  const Game::PixelFormat& f = screen->format;
  const Pixel full = static_cast<Pixel>(((1u << f.rsize) - 1) << f.rshift);
  const Pixel spent = static_cast<Pixel>((lowBits(f.rsize) >> 2) << f.rshift | (lowBits(f.gsize) >> 2) << f.gshift |
                                         (lowBits(f.bsize) >> 2) << f.bshift);
  const int right = x + (energy >> 1) - 1;
  for (int row = y + 1; row <= y + h - 1; row++) {
    if (row < 0 || row >= screen->height) continue;
    Pixel* line = screen->pixels + row * screen->width;
    for (int col = x + 1; col < x + 50; col++) {
      if (col < 0 || col >= screen->width) continue;
      line[col] = col <= right ? full : spent;
    }
  }
}

void GameEngine::renderCountDown(Game::Surface* screen, const char* text) {
  // The title font at twice its size, centred on the screen: on a small
  // screen the title font alone is hard to read at a glance.
  BitmapFont* font = env->bigFont;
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
  const Game::PixelFormat& f = screen->format;
  unsigned int half = halfMask(f);
  unsigned int rbits = lowBits(f.rsize), gbits = lowBits(f.gsize), bbits = lowBits(f.bsize);
  uint32_t n = framework->getTickCount();
  int count = screen->width * screen->height;
  Pixel* p = screen->pixels;
  for (int i = 0; i < count; i++) {
    unsigned int noise = ((n & rbits) << f.rshift) + ((n & gbits) << f.gshift) + ((n & bbits) << f.bshift);
    p[i] = static_cast<Pixel>(((p[i] >> 1) & half) + noise);
    n = PseudoRandom::nextNoise(n);
  }
}

void GameEngine::renderDamage(Game::Surface* screen) {
  uint32_t n = framework->getTickCount();
  int W = screen->width;
  for (int row = 0; row < screen->height; row++) {
    int k = static_cast<int>(n & 7) - 4;
    Pixel* line = screen->pixels + row * W;
    if (k > 0 && k < W) {
      for (int i = 0; i < W - k; i++) {
        line[i] = line[i + k];
      }
    } else if (k < 0 && -k < W) {
      for (int i = W - 1; i >= -k; i--) {
        line[i] = line[i + k];
      }
    }
    n = PseudoRandom::nextShake(n);
  }
}

void GameEngine::renderLapTimes(Game::Surface* screen) {
  int h = static_cast<int>(env->font->getHeight());
  int hb = static_cast<int>(env->bigFont->getHeight());
  unsigned short recordColor = (time & 0x2000) ? getEmphasisColor(screen) : 0xffff;
  char text[64];

  env->getMenu()->dimScreen(screen, 62, 2 * h + 70 + (raceResult.selfDriven ? h + 2 : 0));

  env->font->renderText(screen, "Best lap:", 4, 64, 0xffff);
  int lap = raceResult.bestLap;
  if (lap != -1) {
    formatTime(text, lap);
    env->font->renderText(screen, text, 108, 64, raceResult.lapRecord ? recordColor : 0xffff);
  }

  env->font->renderText(screen, "Total:", 4, h + 66, 0xffff);
  int race = raceResult.raceTime;
  if (race != -1) {
    formatTime(text, race);
    env->font->renderText(screen, text, 108, h + 66, raceResult.totalRecord ? recordColor : 0xffff);
  }
  if (raceResult.selfDriven) env->font->renderText(screen, "Self-driven: no record", 4, 2 * h + 68, 0xffff);

  int rank = raceResult.rank;
  const char* suffix = rank == 1 ? "st!" : rank == 2 ? "nd!" : rank == 3 ? "rd!" : "th!";
  snprintf(text, sizeof(text), "Finished %d%s", rank, suffix);
  env->getMenu()->dimScreen(screen, 0, hb + 2);
  renderTitle(screen, text);
}

void GameEngine::renderTextEntryDialog(Game::Surface* screen, const char* text, unsigned int len,
                                       unsigned int selectedIndex) {
  int h = static_cast<int>(env->font->getHeight());
  int pitch = env->font->getTextWidth("M") + 1;
  int y = (2 * screen->height) / 3;
  int x0 = screen->width / 2 - (static_cast<int>(len) * pitch) / 2;
  unsigned short emphasis = getEmphasisColor(screen);

  env->getMenu()->dimScreen(screen, y - 2, y + 2 * h + 6);
  env->font->renderText(screen, "New Record! Enter name:", 2, y, 0xffff);
  for (unsigned int i = 0; i < len; i++) {
    // Every letter of the name entry's cycle ('.' to '~') is drawn as
    // itself; what the font has no glyph for shows as '.'.
    char letter[2] = {text[i], 0};
    if (letter[0] < '!' || letter[0] > '~') {
      letter[0] = '.';
    }
    env->font->renderText(screen, letter, x0 + static_cast<int>(i) * pitch, y + h + 2,
                          i == selectedIndex ? emphasis : 0xffff);
  }
}
