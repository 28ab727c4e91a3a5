// What each state draws, the last step of every frame: the menu screens with
// their texts, the car and track choice with their previews, loading and
// intro, and the cameras. The menu screens end with the menu drawing itself
// over what is behind it. The race view and its display are in
// GameEngineRaceDisplay.cpp.
#include "GameEngine.h"

#include <cstring>

#include <cstdio>

#include "BitmapFont.h"
#include "Car.h"
#include "Environment.h"
#include "FixedPointMath.h"
#include "Menu.h"
#include "Mesh.h"
#include "Rasterizer.h"
#include "Track.h"
#include "View.h"
#include "World.h"

namespace {

// A text screen's lines: a role or key name in white at x = 8, its detail in
// the emphasis colour at x = 16.
struct ScreenLine {
  const char* text;
  bool detail;
};

const ScreenLine creditLines[] = {
    {"Code, Graphics, Models", false},
    {"The Skimmer team", true},
    {"Tracks, Graphics", false},
    {"The Skimmer team", true},
    {"and its test drivers", true},
    {"Music", false},
    {"The Skimmer team", true},
};

// The keys of this game's keyboard, not those of a phone keypad.
const ScreenLine helpLines[] = {
    {"Steering", false},
    {"Left and right arrow", true},
    {"Acceleration", false},
    {"A", true},
    {"Brake", false},
    {"Z", true},
    {"Menu", false},
    {"Escape", true},
};

// Shown only when the screen has room for it below the required lines.
const ScreenLine helpSelfDriving[] = {
    {"Self-driving", false},
    {"R", true},
};

scalar reduceAngle(scalar a) {
  return FPMod(a, TWO_PI);
}

}  // namespace

void GameEngine::renderSaveFailure(Game::Surface* screen) {
  const char* line = env->getSaveFailure();
  if (!line) return;
  // One line at the foot of whatever screen is showing, over a dimmed band.
  const int h = static_cast<int>(env->font->getHeight());
  const int y = screen->height - h - 2;
  env->getMenu()->dimScreen(screen, y - 2, screen->height);
  env->font->renderText(screen, line, screen->width / 2 - env->font->getTextWidth(line) / 2, y, 0xffff);
}

void GameEngine::renderScreen(Game::Surface* screen) {
  switch (state) {
  case IdleState:
  case LoadingState:
  case QuitState:
    break;
  case MainMenuState:
    renderMainMenu(screen);
    break;
  case CreditsState:
    renderCredits(screen);
    break;
  case HelpState:
    renderHelp(screen);
    break;
  case SettingsMenuState:
    renderSettings(screen);
    break;
  case ControlsState:
    renderControls(screen);
    break;
  case ChooseCarState:
    renderChooseCar(screen);
    break;
  case ChooseTrackState:
    renderChooseTrack(screen);
    break;
  case RaceLoadingState:
    renderRaceLoading(screen);
    break;
  case RaceIntroState:
    renderRaceIntro(screen);
    break;
  case RaceCountDownState:
  case RaceMenuState:
  case RaceOutroState:
  case RaceState:
    renderRace(screen);
    if (state == RaceMenuState) {
      env->getMenu()->render(env->getRenderContext());
    }
    break;
  }
}

Game::Surface::Pixel GameEngine::getEmphasisColor(Game::Surface* screen) const {
  const Game::PixelFormat& f = screen->format;
  return Game::Surface::Pixel((((1u << f.rsize) - 1) << f.rshift) & 0xFFFF);
}

void GameEngine::formatTime(char* out, int milliseconds) {
  snprintf(out, FormattedTimeSize, "%02d:%02d'%02d", milliseconds / 60000, (milliseconds / 1000) % 60,
           (milliseconds / 10) % 100);
}

void GameEngine::renderTitle(Game::Surface* s, const char* title) {
  env->bigFont->renderText(s, title, 4, 2, 0xffff);
}

namespace {

void renderLines(BitmapFont* font, Game::Surface* s, const ScreenLine* lines, int count, int y,
                 unsigned short emphasis) {
  int h = static_cast<int>(font->getHeight());
  for (int i = 0; i < count; i++) {
    if (lines[i].detail) {
      font->renderText(s, lines[i].text, 16, y, emphasis);
    } else {
      font->renderText(s, lines[i].text, 8, y, 0xffff);
    }
    y += h + 2;
  }
}

}  // namespace

void GameEngine::renderMainMenu(Game::Surface* screen) {
  screen->clear(0);
  if (logo) {
    screen->renderTransparentSurface(logo, screen->width / 2 - logo->width / 2, screen->height / 3 - logo->height,
                                     0xffff);
  }
  env->getMenu()->render(env->getRenderContext());
}

void GameEngine::renderCredits(Game::Surface* screen) {
  screen->clear(0);
  if (logo) {
    rotateAroundPosition(Vector(0, 0, 0), 0x10000);
    scalar a = reduceAngle(WrapShl(time, 1));
    renderRotatingQuad(env->getView(), logo, WrapSub(FPCos(a), 0x10000));
    env->getMenu()->dimScreen(screen, 0, screen->height);
  }
  renderLines(env->font, screen, creditLines, static_cast<int>(sizeof(creditLines) / sizeof(creditLines[0])), 48,
              emphasisColor);
  renderTitle(screen, "Credits");
}

void GameEngine::renderHelp(Game::Surface* screen) {
  screen->clear(0);
  // The detail lines name the player's own keys; with the keys as shipped
  // they read as they always did.
  char keyText[5][40];
  ScreenLine lines[sizeof(helpLines) / sizeof(helpLines[0])];
  ScreenLine selfDriving[2] = {helpSelfDriving[0], helpSelfDriving[1]};
  memcpy(lines, helpLines, sizeof lines);
  if (controls.getKey(Controls::SteerLeft) != Controls::gameKey(Controls::SteerLeft) ||
      controls.getKey(Controls::SteerRight) != Controls::gameKey(Controls::SteerRight)) {
    char left[16], right[16];
    Controls::describeKey(controls.getKey(Controls::SteerLeft), left, sizeof left);
    Controls::describeKey(controls.getKey(Controls::SteerRight), right, sizeof right);
    snprintf(keyText[0], sizeof keyText[0], "%s and %s", left, right);
    lines[1].text = keyText[0];
  }
  const Controls::Action detailed[] = {Controls::Thrust, Controls::Brake, Controls::MenuAction};
  for (int i = 0; i < 3; i++) {
    Controls::describeKey(controls.getKey(detailed[i]), keyText[1 + i], sizeof keyText[1 + i]);
    lines[3 + 2 * i].text = keyText[1 + i];
  }
  Controls::describeKey(controls.getKey(Controls::SelfDriving), keyText[4], sizeof keyText[4]);
  selfDriving[1].text = keyText[4];
  int count = static_cast<int>(sizeof(lines) / sizeof(lines[0]));
  renderLines(env->font, screen, lines, count, 48, emphasisColor);
  int h = static_cast<int>(env->font->getHeight());
  int extraTop = 48 + count * (h + 2);
  if (extraTop + 2 * h + 2 <= screen->height) {
    renderLines(env->font, screen, selfDriving, 2, extraTop, emphasisColor);
  }
  renderTitle(screen, "Help");
}

void GameEngine::renderSettings(Game::Surface* screen) {
  screen->clear(0);
  char text[64];
  snprintf(text, sizeof(text), "Effects Volume: %d%%", env->getSfxVolume() * 100 / 64);
  menuItemSfxVolume.setText(text);
  snprintf(text, sizeof(text), "Music Volume: %d%%", env->getMusicVolume() * 100 / 64);
  menuItemMusicVolume.setText(text);
  snprintf(text, sizeof(text), "AI drivers: %d", env->getAiCount());
  menuItemAiCount.setText(text);
  snprintf(text, sizeof(text), "Difficulty: %s", Car::difficultyName(difficulty));
  menuItemDifficulty.setText(text);
  env->getMenu()->render(env->getRenderContext());
  renderTitle(screen, "Settings");
}

void GameEngine::renderChooseCar(Game::Surface* screen) {
  screen->clear(0);
  Menu* menu = env->getMenu();
  int index = menu->getSelectionIndex();
  // The menu and the car list are two listings of the same directory; should
  // it change in between, the preview simply shows nothing.
  if (index >= 0 && index < allCars.getCount()) {
    Car* car = allCars.getItem(index);
    renderAccelerationGraph(screen, car, menu->getSelectionRectangleError());
    rotateAroundCar(car, 8);
    Mesh* mesh = car->getMesh();
    if (mesh) {
      mesh->transformation.makeScaling(Vector(0x80000, 0x80000, 0x80000));
      mesh->render(env->getRenderContext());
    }
  }
  renderTitle(screen, "Choose Car");
  menu->render(env->getRenderContext());
}

void GameEngine::renderAccelerationGraph(Game::Surface* screen, Car* car, int selectionError) {
  const Game::PixelFormat& f = screen->format;
  int W = screen->width;
  int H = screen->height;
  int base = H / 3;
  int v = 0;
  for (int x = 4; x < W - 4; x++) {
    int t = base - v / 256 + 8 * selectionError;
    if (t > 0) {
      int r = (x % 8 == 0) ? 63 : 0;
      for (int row = base; row > t; row--) {
        r = r + 4 > 255 ? 255 : r + 4;
        int level = row % 8 == 0 ? (r + 63 > 255 ? 255 : r + 63) : r;
        unsigned int pixel = (static_cast<unsigned int>(level) >> (8 - f.rsize)) << f.rshift;
        if (row < H) {
          screen->setPixel(x, row, static_cast<Game::Surface::Pixel>(pixel));
        }
      }
    }
    for (int k = 0; k < 3; k++) {
      v = WrapAdd(v, car->getAcceleration(v));
    }
  }
}

void GameEngine::renderChooseTrack(Game::Surface* screen) {
  screen->clear(0);
  Menu* menu = env->getMenu();
  rotateAroundPosition(Vector(0, 0, 0), 0x30000);
  int index = menu->getSelectionIndex();
  if (index >= 0 && index < allTracks.getCount()) {
    Track* track = allTracks.getItem(index);
    if (track->getMap()) {
      renderRotatingQuad(env->getView(), track->getMap(), -0x10000);
    }
    renderTrackRecords(screen, track);
  }
  renderTitle(screen, "Choose Track");
  menu->render(env->getRenderContext());
}

void GameEngine::renderTrackRecords(Game::Surface* screen, Track* track) {
  int h = static_cast<int>(env->font->getHeight());
  unsigned short emphasis = getEmphasisColor(screen);
  char name[64 + 1];
  char text[FormattedTimeSize];

  env->font->renderText(screen, "Best lap:", 4, 32, emphasis);
  name[64] = 0;
  int lap = track->getBestLapTime(name, 64);
  int y;
  if (lap != -1) {
    formatTime(text, lap);
    env->font->renderText(screen, name, 108, h + 34, 0xffff);
    env->font->renderText(screen, text, 108, 32, 0xffff);
    y = 2 * h + 36;
  } else {
    y = h + 34;
  }

  env->font->renderText(screen, "Best race:", 4, y, emphasis);
  int total = track->getBestTotalTime(name, 64);
  if (total != -1) {
    formatTime(text, total);
    env->font->renderText(screen, name, 108, y + h + 2, 0xffff);
    env->font->renderText(screen, text, 108, y, 0xffff);
  }
}

void GameEngine::renderRaceLoading(Game::Surface* screen) {
  screen->clear(0);
  const char* text = "Loading...";
  int hb = static_cast<int>(env->bigFont->getHeight());
  env->bigFont->renderText(screen, text, screen->width / 2 - env->bigFont->getTextWidth(text) / 2,
                           screen->height / 2 - hb, 0xffff);
}

void GameEngine::renderRaceIntro(Game::Surface* screen) {
  rotateAroundPosition(env->track->getStartingPosition(0), 0x10000);
  env->getWorld()->render(env->getRenderContext());
  int hb = static_cast<int>(env->bigFont->getHeight());
  env->getMenu()->dimScreen(screen, 0, hb + 2);
  renderTitle(screen, selectedTrack);
}

void GameEngine::lookAtCarFromBehind(Car* car) {
  scalar c = FPMul(FPCos(car->getAngle()), 0x6000);
  scalar s = FPMul(FPSin(car->getAngle()), 0x6000);
  Vector p = car->getOrigin();
  if (p.y < 0) {
    p.y = 0;
  }
  Camera& camera = env->getView()->camera;
  camera.target = p + Vector(c, 0, s);
  camera.origin = p + Vector(WrapNeg(c) >> 1, 0x6000, WrapNeg(s) >> 1);
  camera.update();
}

void GameEngine::rotateAroundCar(Car* car, int dist) {
  scalar a = reduceAngle(WrapAdd(time / 2, car->getAngle()));
  // dist is in whole units: radius dist/8, height 3 dist/16.
  scalar d = WrapShl(dist, 16);
  Vector p = car->getOrigin();
  Camera& camera = env->getView()->camera;
  camera.target = p;
  camera.origin = p + Vector(FPMul(FPCos(a), d / 8), 3 * (d / 16), FPMul(FPSin(a), d / 8));
  camera.update();
}

void GameEngine::rotateAroundPosition(const Vector& pos, scalar scale) {
  scalar a1 = reduceAngle(time / 2);
  scalar a2 = reduceAngle(time);
  Camera& camera = env->getView()->camera;
  camera.target = pos;
  camera.origin = pos + Vector(FPMul(FPCos(a1), scale), WrapAdd(scale, FPMul(FPSin(a2), scale / 4)),
                               FPMul(FPSin(a1), scale));
  camera.update();
}

void GameEngine::renderRotatingQuad(View* view, Game::Surface* texture, scalar depth) {
  scalar cx = view->camera.target.x;
  scalar cz = view->camera.target.z;
  const scalar half = 0x40000;
  const scalar size = 0x800000;
  view->rasterizer->flags = Rasterizer::FlagPerspectiveCorrection;
  view->rasterizer->setTexture(texture);
  view->beginPolygon();
  view->setTexCoord(0, 0);
  view->addVertex(Vector(WrapSub(cx, half), depth, WrapSub(cz, half)));
  view->setTexCoord(size, 0);
  view->addVertex(Vector(WrapAdd(cx, half), depth, WrapSub(cz, half)));
  view->setTexCoord(size, size);
  view->addVertex(Vector(WrapAdd(cx, half), depth, WrapAdd(cz, half)));
  view->setTexCoord(0, size);
  view->addVertex(Vector(WrapSub(cx, half), depth, WrapAdd(cz, half)));
  view->endPolygon();
}
