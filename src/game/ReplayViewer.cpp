// ReplayViewer: watching the race again and saving its record. The race runs
// anew on fresh cars of the same field (ReplayRace) with a free camera,
// pause, speeds, single steps and jumps back.
//
// The viewer starts the race on fresh cars, the one start state the record
// is sure to match; a jump back goes to the replay's last snapshot before
// the step it aims at (taken as the race first ran past it) and runs on.
#include "ReplayViewer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

#include "BitmapFont.h"
#include "Car.h"
#include "Environment.h"
#include "ReplayRace.h"
#include "TagFile.h"
#include "Track.h"
#include "World.h"

namespace {

// Playing speeds in quarter steps per step: 1/4x to 4x.
constexpr int ReplaySpeeds[] = {1, 2, 4, 8, 16};
constexpr const char* ReplaySpeedNames[] = {"1/4x", "1/2x", "1x", "2x", "4x"};
static_assert(sizeof ReplaySpeeds / sizeof ReplaySpeeds[0] == ReplayViewer::SpeedCount);
// A jump back goes this many steps (five seconds).
constexpr uint32_t ReplayJumpSteps = 5 * uint32_t(RaceStepsPerSecond);
constexpr unsigned int ReplayNoticeMs = 5000;
constexpr int MaxReplayFiles = 999;

}  // namespace

ReplayViewer::ReplayViewer(Host& h, Game::Framework* f) : host(h), framework(f) {}

ReplayViewer::~ReplayViewer() = default;

void ReplayViewer::setSpeed(int index) {
  if (index >= 0 && index < SpeedCount) replaySpeed = index;
}

void ReplayViewer::addMenuItems(Menu* menu) {
  // Only a race that has run has something to watch.
  if (!host.raceHasRun()) return;
  menu->addItem(&menuItemWatchReplay);
  menu->addItem(&menuItemSaveReplay);
}

bool ReplayViewer::handleMenuItem(MenuItem* item) {
  if (item == &menuItemWatchReplay) {
    watchedRecord = host.raceReplay();
    // The pause goes on while the player watches; it ends when the race does.
    suspendTime = host.holdRacePause();
    host.replayScreen(Watching);
    return true;
  }
  if (item == &menuItemSaveReplay) {
    save();
    // The menu stays, its entries back in their places.
    host.getEnvironment()->getMenu()->settle();
    return true;
  }
  return false;
}

void ReplayViewer::keep(const Replay& record) { watchedRecord = record; }

void ReplayViewer::save() {
  const Replay record = host.raceReplay();
  Environment* env = host.getEnvironment();
  // The first free number: a replay saved before is never written over. A
  // name that is there in any form (a file the game cannot read, a dangling
  // link) is taken; the save itself only creates a name that is free, so a
  // file appearing meanwhile is not replaced either.
  char name[ContentName::BufferSize + 32];
  noticeTime = framework->getTickCount();
  // A file no game could read back is not written.
  if (record.steps > Replay::MaxSteps) {
    snprintf(notice, sizeof notice, "Too long to save");
    fprintf(stderr, "Replay not saved: the race ran more than the %u steps (%u minutes) a replay may hold\n",
            Replay::MaxSteps, Replay::MaxMinutes);
    return;
  }
  for (int number = 1; number <= MaxReplayFiles; number++) {
    snprintf(name, sizeof name, "replay-%.*s-%03d.tag", ContentName::MaxLength, record.track.c_str(), number);
    const char* target = framework->findResource(name, false);
    struct stat info;
    if (target && target[0] && lstat(target, &info) == 0) continue;
    const int error =
        env->saveNewFile(name, "Replay", [&record](WriteTagFile& file) { return record.write(file); });
    if (error == EEXIST) continue;
    if (error == 0) {
      snprintf(notice, sizeof notice, "Saved %s", name);
    } else {
      notice[0] = 0;  // the save-failure line says it
    }
    return;
  }
  snprintf(notice, sizeof notice, "No room: %d replays kept", MaxReplayFiles);
  fprintf(stderr, "Replay not saved: %d replays of this track are kept already\n", MaxReplayFiles);
}

bool ReplayViewer::openAtStart() {
  if (startPath.empty()) return false;
  const std::string path = startPath;
  startPath.clear();
  std::string error;
  if (!Replay::read(path.c_str(), watchedRecord, error) ||
      !ReplayRace::matchesInstalled(framework, watchedRecord, error)) {
    fprintf(stderr, "Replay %s refused: %s\n", path.c_str(), error.c_str());
    return false;
  }
  return loadWatchedTrack(path.c_str());
}

bool ReplayViewer::loadWatchedTrack(const char* from) {
  Environment* env = host.getEnvironment();
  if (!env->getTrack()->load(watchedRecord.track.c_str(), 4, false)) {
    fprintf(stderr, "Replay %s refused: the track \"%s\" does not load\n", from, watchedRecord.track.c_str());
    return false;
  }
  env->getWorld()->getRenderableSet().add(env->getTrack());
  env->getWorld()->getRenderableSet().add(&env->getMeshPool());
  host.watchedTrackLoaded(watchedRecord.track);
  return true;
}

void ReplayViewer::enter(Screen from) {
  returnState = from == RaceMenu || from == Standings ? from : MainMenu;
  host.getEnvironment()->getMenu()->clear();
  host.getEnvironment()->muteSoundEffects(false);
  replaySpeed = 2;
  credit = 0;
  replayPaused = false;
  replayCamera = 0;
  restart(0);
}

void ReplayViewer::restart(uint32_t step) {
  if (replayRace) replayRace->end();
  host.makeField(watchedRecord.cars);
  replayRace = std::make_unique<ReplayRace>(host.getEnvironment(), watchedRecord);
  replayRace->begin();
  replayRace->seek(step);
}

void ReplayViewer::leave() {
  if (replayRace) replayRace->end();
  replayRace.reset();
  host.getEnvironment()->muteSoundEffects(true);
}

void ReplayViewer::leaveReplay() {
  if (returnState == RaceMenu && replayRace) {
    // The race goes on where it stood: run to the end of the record, which
    // puts every car exactly where the race left it.
    while (!replayRace->atEnd()) replayRace->step();
    host.resumeRacePause(suspendTime);
  }
  host.replayScreen(returnState);
}

void ReplayViewer::step() {
  if (!replayRace || replayPaused) return;
  credit += ReplaySpeeds[replaySpeed];
  while (credit >= 4) {
    credit -= 4;
    replayRace->step();
  }
}

void ReplayViewer::handleEvent(Game::Event* event) {
  using enum Game::Event::Key;
  if (event->type != Game::Event::KeyPressEvent || !replayRace) return;
  const int cars = host.getEnvironment()->getCars().getCount();
  switch (event->key.code) {
  case KeyEscape:
    leaveReplay();
    break;
  case KeyLeft:
    if (cars > 0) replayCamera = (replayCamera + cars - 1) % cars;
    break;
  case KeyRight:
    if (cars > 0) replayCamera = (replayCamera + 1) % cars;
    break;
  case KeyUp:
    if (replaySpeed < SpeedCount - 1) replaySpeed++;
    break;
  case KeyDown:
    if (replaySpeed > 0) replaySpeed--;
    break;
  case KeyReturn:
    replayPaused = !replayPaused;
    credit = 0;
    break;
  case KeyA:
    replayPaused = true;
    replayRace->step();
    break;
  case KeyZ: {
    const uint32_t at = replayRace->getStep();
    replayRace->seek(at > ReplayJumpSteps ? at - ReplayJumpSteps : 0);
    break;
  }
  default:
    break;
  }
}

Car* ReplayViewer::viewedCar() const {
  Set<Car*>& cars = host.getEnvironment()->getCars();
  if (replayCamera >= 0 && replayCamera < cars.getCount()) return cars.getItem(replayCamera);
  return cars.getCount() > 0 ? cars.getItem(0) : nullptr;
}

void ReplayViewer::render(Game::Surface* screen) {
  Car* car = viewedCar();
  if (!car || !replayRace) {
    screen->clear(0);
    return;
  }
  host.renderReplayView(screen, car);

  Environment* env = host.getEnvironment();
  const int h = static_cast<int>(env->getFont()->getHeight());
  char text[96];
  const char* model = replayCamera < static_cast<int>(watchedRecord.cars.size())
                          ? watchedRecord.cars[static_cast<size_t>(replayCamera)].c_str()
                          : "";
  snprintf(text, sizeof text, "replay %s  %s (%s)", replayRace->atEnd() ? "end" : replayPaused ? "paused"
                                                                                     : ReplaySpeedNames[replaySpeed],
           host.seatName(replayCamera).c_str(), model);
  env->getFont()->renderText(screen, text, 4, 2 * h + 6, host.getEmphasisColor(screen));
  // The keys in words, on a dimmed band under the status line, clear of the
  // map and the speed at the foot of the picture.
  static const char* const keys[] = {"Left, Right: car  Up, Down: speed", "Return: pause  A: step  Z: back 5 s",
                                     "Escape: leave"};
  const int top = 3 * h + 8;
  env->getMenu()->dimScreen(screen, top - 1, top + 3 * (h + 1));
  for (int i = 0; i < 3; i++) env->getFont()->renderText(screen, keys[i], 4, top + i * (h + 1), 0xffff);
}

void ReplayViewer::renderNotice(Game::Surface* screen) {
  if (!notice[0]) return;
  Environment* env = host.getEnvironment();
  if (framework->getTickCount() - noticeTime > ReplayNoticeMs * framework->getTicksPerSecond() / 1000) {
    notice[0] = 0;
    return;
  }
  const int h = static_cast<int>(env->getFont()->getHeight());
  const int y = screen->height - 2 * h - 6;
  env->getFont()->renderText(screen, notice, screen->width / 2 - env->getFont()->getTextWidth(notice) / 2, y,
                        0xffff);
}
