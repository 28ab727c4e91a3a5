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
#include "CarRatings.h"
#include "Environment.h"
#include "FixedPointMath.h"
#include "Menu.h"
#include "Mesh.h"
#include "Rasterizer.h"
#include "ScreenText.h"
#include "TextLayout.h"
#include "Track.h"
#include "TrackPlace.h"
#include "View.h"
#include "World.h"

namespace {

using ScreenText::Line;

// Where a record's time would stand when the track has none.
constexpr const char* NoRecordText = "no record yet";
// The car choice's turning car: its size and how far it floats.
constexpr scalar CarPreviewScale = 0x60000;
constexpr scalar CarPreviewLift = 0x2000;
// The track choice's turning map: the camera's distance and its height.
constexpr scalar MapCameraDistance = 0x80000;
constexpr scalar MapLift = -0x20000;

// The angles here are made from a clock that keeps growing; bringing them within one turn first
// keeps the arguments of sine and cosine small.
scalar reduceAngle(scalar a) {
  return FPMod(a, TWO_PI);
}

}  // namespace

void GameEngine::renderSaveFailure(Game::Surface* screen) {
  const char* line = env->getSaveFailure();
  if (!line) return;
  // One line at the foot of whatever screen is showing, over a dimmed band.
  const int h = static_cast<int>(env->getFont()->getHeight());
  const int y = screen->height - h - 2;
  env->getMenu()->dimScreen(screen, y - 2, screen->height);
  env->getFont()->renderText(screen, line, screen->width / 2 - env->getFont()->getTextWidth(line) / 2, y, 0xffff);
}

void GameEngine::renderControls(Game::Surface* screen) {
  controlsScreen.render(screen, emphasisColor);
  renderTitle(screen, "Controls");
}

void GameEngine::renderRaceMenu(Game::Surface* screen) {
  renderRace(screen);
  env->getMenu()->render(env->getRenderContext());
  replayViewer.renderNotice(screen);
  timeTrial.challenge().renderNotice(env, screen);
}

// The highest red value of the screen's own pixel format: 5 bits at shift 11 give 31 << 11 =
// 0xF800.
Game::Surface::Pixel GameEngine::getEmphasisColor(Game::Surface* screen) const {
  const Game::PixelFormat& f = screen->format;
  return Game::Surface::Pixel((((1u << f.rsize) - 1) << f.rshift) & 0xFFFF);
}

void GameEngine::formatTime(char* out, int milliseconds) { TimeFormat::format(out, milliseconds); }

void GameEngine::renderTitle(Game::Surface* s, const char* title) {
  env->getBigFont()->renderText(s, title, 4, 2, 0xffff);
}

void GameEngine::renderMainMenu(Game::Surface* screen) {
  screen->clear(0);
  // The logo is optional. When there is one, its lower edge sits a third of the way down the
  // screen, whatever its height.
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
    // Dimmed twice: the red lines must stand out from the orange letters.
    env->getMenu()->dimScreen(screen, 0, screen->height);
    env->getMenu()->dimScreen(screen, 0, screen->height);
  }
  TextLayout::renderLines(env->getFont(), screen, ScreenText::Credits, ScreenText::CreditCount, 48, emphasisColor);
  renderTitle(screen, "Credits");
}







void GameEngine::renderHelp(Game::Surface* screen) {
  helpScreen.render(screen, emphasisColor);
  renderTitle(screen, helpScreen.pageTitle());
}

void GameEngine::renderSettings(Game::Surface* screen) {
  screen->clear(0);
  char text[64];
  snprintf(text, sizeof(text), "Effects Volume: %d%%", env->getSfxVolume() * 100 / 64);
  menuItems.sfxVolume.setText(text);
  snprintf(text, sizeof(text), "Music Volume: %d%%", env->getMusicVolume() * 100 / 64);
  menuItems.musicVolume.setText(text);
  snprintf(text, sizeof(text), "AI drivers: %d", env->getAiCount());
  menuItems.aiCount.setText(text);
  snprintf(text, sizeof(text), "Difficulty: %s", Car::difficultyName(choices.difficulty));
  menuItems.difficulty.setText(text);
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
    rotateAroundCar(car, 8);
    // The turning car sits a little smaller and lower than the screen's
    // middle, in the room between the bars and the list, so that its nose
    // never passes under the bars.
    Camera& camera = env->getView()->camera;
    const Vector lift(0, CarPreviewLift, 0);
    camera.target = camera.target + lift;
    camera.origin = camera.origin + lift;
    camera.update();
    Mesh* mesh = car->getMesh();
    if (mesh) {
      mesh->transformation.makeScaling(Vector(CarPreviewScale, CarPreviewScale, CarPreviewScale));
      mesh->render(env->getRenderContext());
    }
    MenuItem* item = menu->getSelection();
    // A car of the player's own says so after its name.
    std::string label = item ? item->getText() : "";
    if (item && !TrackPlace::isShippedCar(framework, label)) label += ", add-on";
    renderCarFacts(screen, car, item ? label.c_str() : nullptr);
  }
  renderTitle(screen, "Choose Car");
  menu->render(env->getRenderContext());
}

void GameEngine::renderCarFacts(Game::Surface* screen, Car* car, const char* name) {
  // Under the title, above the turning car and the list: the name, the line
  // about the car over at most two rows, and three bars a player can compare.
  BitmapFont* font = env->getFont();
  const int h = static_cast<int>(font->getHeight());
  const int W = screen->width;
  const int pitch = h + 1;
  const int top = static_cast<int>(env->getBigFont()->getHeight()) + 6;
  const Game::Surface::Pixel emphasis = getEmphasisColor(screen);
  int y = top;
  if (name) font->renderText(screen, name, 4, y, emphasis);
  y += pitch;
  char row[Car::MaxAboutLength + 1];
  const char* rest = car->about;
  for (int line = 0; line < 2 && *rest; line++, y += pitch) {
    rest = TextLayout::wrapLine(font, rest, W - 8, row, sizeof row);
    font->renderText(screen, row, 4, y, 0xffff);
  }
  y = top + 3 * pitch;
  const CarRatings r = CarRatings::of(*car);
  const int barX = 72;
  const int barW = W - barX - 4;
  const struct {
    const char* label;
    int length;
  } bars[] = {
      {"Top speed", CarRatings::bar(r.topSpeed, CarRatings::TopSpeedLow, CarRatings::TopSpeedHigh, barW)},
      {"Acceleration", CarRatings::bar(r.pickUp, CarRatings::PickUpLow, CarRatings::PickUpHigh, barW)},
      {"Handling", CarRatings::bar(r.turning, CarRatings::TurningLow, CarRatings::TurningHigh, barW)},
  };
  for (const auto& b : bars) {
    font->renderText(screen, b.label, 4, y, 0xffff);
    renderFactBar(screen, barX, y + 1, barW, h - 3, b.length);
    y += pitch;
  }
}


void GameEngine::renderFactBar(Game::Surface* screen, int x, int y, int w, int h, int length) {
  // Solid: the measure in the emphasis colour on a dark groove.
  const Game::PixelFormat& f = screen->format;
  // An eighth of full brightness in each channel: 5 bits give 31 >> 3 = 3.
  const Game::Surface::Pixel groove = static_cast<Game::Surface::Pixel>(
      (((1u << f.rsize) - 1) >> 3) << f.rshift | (((1u << f.gsize) - 1) >> 3) << f.gshift |
      (((1u << f.bsize) - 1) >> 3) << f.bshift);
  const Game::Surface::Pixel fill = getEmphasisColor(screen);
  for (int row = y; row < y + h; row++) {
    if (row < 0 || row >= screen->height) continue;
    for (int col = x; col < x + w; col++) {
      if (col < 0 || col >= screen->width) continue;
      // The loop is bounded by w, so a length beyond it just fills the bar, and 0 or less leaves
      // only the groove.
      screen->pixels[row * screen->width + col] = col < x + length ? fill : groove;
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
      renderTrackMapAside(track->getMap());
    }
    renderTrackRecords(screen, track);
    renderTrackMedal(screen, track, index);
    renderTrackFacts(screen, track, size_t(index) < choices.trackMenu.size() ? choices.trackMenu[size_t(index)].difficulty : "");
  }
  timeTrial.challenge().renderEntry(env, screen, index, getEmphasisColor(screen));
  renderTitle(screen, "Choose Track");
  menu->render(env->getRenderContext());
  timeTrial.challenge().renderNotice(env, screen);
}

int GameEngine::trackLengthMetres(const Track* track) {
  // On the race display's scale: a car moves in sixteenths of a world unit
  // and shows 1 km/h for every 1/16 of those a second, so a world unit is
  // 256 / 3.6 = 640/9 m.
  const int64_t units = track->getAiPathLapLength();
  return units > 0 ? static_cast<int>(units * 640 / 9 / 65536) : 0;
}

void GameEngine::renderTrackFacts(Game::Surface* screen, Track* track, const std::string& level) {
  // Under the title: the lap's length and how hard the track is.
  char text[64];
  const int metres = trackLengthMetres(track);
  if (metres > 0 && !level.empty()) {
    snprintf(text, sizeof text, "%d.%d km lap, %s", metres / 1000, (metres % 1000) / 100, level.c_str());
  } else if (metres > 0) {
    snprintf(text, sizeof text, "%d.%d km lap", metres / 1000, (metres % 1000) / 100);
  } else {
    snprintf(text, sizeof text, "%s", level.c_str());
  }
  env->getFont()->renderText(screen, text, 4, static_cast<int>(env->getBigFont()->getHeight()) + 4, 0xffff);
}

void GameEngine::renderTrackRecords(Game::Surface* screen, Track* track) {
  int h = static_cast<int>(env->getFont()->getHeight());
  unsigned short emphasis = getEmphasisColor(screen);
  char name[64 + 1];
  char text[FormattedTimeSize];

  env->getFont()->renderText(screen, "Best lap:", 4, 32, emphasis);
  name[64] = 0;
  int lap = track->getBestLapTime(name, 64);
  int y;
  if (lap != -1) {
    formatTime(text, lap);
    env->getFont()->renderText(screen, name, 108, h + 34, 0xffff);
    env->getFont()->renderText(screen, text, 108, 32, 0xffff);
    y = 2 * h + 36;
  } else {
    env->getFont()->renderText(screen, NoRecordText, 108, 32, 0xffff);
    y = h + 34;
  }

  env->getFont()->renderText(screen, "Best race:", 4, y, emphasis);
  int total = track->getBestTotalTime(name, 64);
  if (total != -1) {
    formatTime(text, total);
    env->getFont()->renderText(screen, name, 108, y + h + 2, 0xffff);
    env->getFont()->renderText(screen, text, 108, y, 0xffff);
  } else {
    env->getFont()->renderText(screen, NoRecordText, 108, y, 0xffff);
  }
}

void GameEngine::renderRaceLoading(Game::Surface* screen) {
  screen->clear(0);
  const char* text = "Loading...";
  int hb = static_cast<int>(env->getBigFont()->getHeight());
  env->getBigFont()->renderText(screen, text, screen->width / 2 - env->getBigFont()->getTextWidth(text) / 2,
                           screen->height / 2 - hb, 0xffff);
}

void GameEngine::renderRaceIntro(Game::Surface* screen) {
  rotateAroundPosition(env->getTrack()->getStartingPosition(0), 0x10000);
  env->getWorld()->render(env->getRenderContext());
  int hb = static_cast<int>(env->getBigFont()->getHeight());
  env->getMenu()->dimScreen(screen, 0, hb + 2);
  renderTitle(screen, choices.track);
  renderChallengeIntro(screen, hb + 4);
  // What starts the race, at the foot of the picture.
  char keys[40], line[64];
  describeStartKeys(keys, sizeof keys);
  snprintf(line, sizeof line, "%s: start", keys);
  const int h = static_cast<int>(env->getFont()->getHeight());
  const int y = screen->height - h - 4;
  env->getMenu()->dimScreen(screen, y - 2, y + h + 2);
  env->getFont()->renderText(screen, line, screen->width / 2 - env->getFont()->getTextWidth(line) / 2, y, 0xffff);
}

void GameEngine::lookAtCarFromBehind(Car* car) {
  // The cosine and sine of the car's angle, scaled to 0x6000 (0.375 units), give a short step in
  // the direction the car faces. Both the aim and the camera's place are made from it.
  scalar c = FPMul(FPCos(car->getAngle()), 0x6000);
  scalar s = FPMul(FPSin(car->getAngle()), 0x6000);
  Vector p = car->getOrigin();
  // A car below height 0 is followed as if it were at 0, so the camera does not sink with it.
  if (p.y < 0) {
    p.y = 0;
  }
  Camera& camera = env->getView()->camera;
  camera.target = p + Vector(c, 0, s);
  // The camera stands half a step behind the car (0.1875 units) and 0.375 above it, while it aims
  // a full step ahead, so the road in front fills the view.
  camera.origin = p + Vector(WrapNeg(c) >> 1, 0x6000, WrapNeg(s) >> 1);
  camera.update();
}

void GameEngine::rotateAroundCar(Car* car, int dist) {
  // Adding the car's own angle ties the start of the circle to the way the car faces.
  scalar a = reduceAngle(WrapAdd(time / 2, car->getAngle()));
  // dist is in whole units: radius dist/8, height 3 dist/16.
  scalar d = WrapShl(dist, 16);
  Vector p = car->getOrigin();
  Camera& camera = env->getView()->camera;
  camera.target = p;
  // A dist of 8 is 0x80000: the radius is 0x80000 / 8 = 1.0 and the height is 3 * 0x8000 = 1.5.
  camera.origin = p + Vector(FPMul(FPCos(a), d / 8), 3 * (d / 16), FPMul(FPSin(a), d / 8));
  camera.update();
}

void GameEngine::rotateAroundPosition(const Vector& pos, scalar scale) {
  // The height angle runs twice as fast as the turn, so the camera rises and sinks twice in each
  // full circle.
  scalar a1 = reduceAngle(time / 2);
  scalar a2 = reduceAngle(time);
  Camera& camera = env->getView()->camera;
  camera.target = pos;
  // The radius equals scale and the height swings by a quarter of it: a scale of 0x10000 gives
  // heights from 0.75 to 1.25 above the position.
  camera.origin = pos + Vector(FPMul(FPCos(a1), scale), WrapAdd(scale, FPMul(FPSin(a2), scale / 4)),
                               FPMul(FPSin(a1), scale));
  camera.update();
}

void GameEngine::renderTrackMapAside(Game::Surface* map) {
  // The map turns as before, but seen from farther off and from a camera
  // moved down along with its aim, so that it sits smaller and higher, in the
  // room between the records and the list at the foot of the screen.
  Camera& camera = env->getView()->camera;
  // This sets target and origin around the zero point. The shift has to come after it, or it would
  // be overwritten.
  rotateAroundPosition(Vector(0, 0, 0), MapCameraDistance);
  const Vector shift(0, MapLift, 0);
  camera.target = shift;
  // Target and origin move by the same amount, so the viewing direction stays the same and only
  // the map's place on the screen changes.
  camera.origin = camera.origin + shift;
  camera.update();
  renderRotatingQuadAt(env->getView(), map, Vector(0, -0x10000, 0));
}

// The quad lies straight above or below the camera's target, at the absolute height given by
// depth.
void GameEngine::renderRotatingQuad(View* view, Game::Surface* texture, scalar depth) {
  renderRotatingQuadAt(view, texture, Vector(view->camera.target.x, depth, view->camera.target.z));
}

void GameEngine::renderRotatingQuadAt(View* view, Game::Surface* texture, const Vector& centre) {
  scalar cx = centre.x;
  scalar cz = centre.z;
  scalar depth = centre.y;
  // Half a side is 4.0 units, so the quad measures 8 by 8 and lies flat: the height is the same at
  // all four corners.
  const scalar half = 0x40000;
  // The texture coordinates run from 0 to 128.0, whatever the size of the surface passed in.
  const scalar size = 0x800000;
  view->rasterizer->flags = Rasterizer::FlagPerspectiveCorrection;
  view->rasterizer->setTexture(texture);
  view->beginPolygon();
  // The texture coordinate is set before the vertex it belongs to. The corners go round the square
  // in order; swapping two neighbours would make its sides cross.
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
