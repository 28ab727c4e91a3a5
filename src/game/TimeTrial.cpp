// The time trial: the player's car alone on the track for five laps, racing
// the ghost of the best lap so far. Each lap is recorded as the car's state
// at its start and the player's inputs at each of its steps; the best lap is
// driven again by a second car of the same model that lives outside the
// race's pool, so that no other car sees it, collides with it or counts it,
// and that stays silent. Being the same model with the same state and the
// same inputs, it drives the recorded lap bit for bit.
#include "TimeTrial.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "BitmapFont.h"
#include "Car.h"
#include "ContentName.h"
#include "Environment.h"
#include "Menu.h"
#include "Mesh.h"
#include "Rasterizer.h"
#include "TagFile.h"
#include "TimeFormat.h"
#include "Track.h"
#include "TrackPlace.h"
#include "DataFile.h"

void TimeTrial::prepare(OwningSet<Car*>& owner, const char* trackName, const char* carName) {
  track = trackName;
  car = carName;
  makeGhostCar(owner);
  loadGhost();
}

void TimeTrial::makeGhostCar(OwningSet<Car*>& owner) {
  Car* ghost = new Car(env);
  ghost->load(car.c_str());
  // Owned with the race's cars, but not one of them: not in env->getCars().
  owner.add(ghost);
  ghost->silent = true;
  if (Mesh* mesh = ghost->getMesh()) mesh->setFlags(mesh->flags | Rasterizer::FlagStipple);
  ghostCar = ghost;
}

void TimeTrial::startRun() {
  trialLaps.clear();
  lapRecording = false;
  lapUnderWay.clear();
  ghostGapShown = false;
  ghostImproved = false;
  ghostRunning = false;
  if (ghostCar) ghostCar->hide();
  // A ghost from an earlier run sets off with the player.
  if (ghostLap.valid()) startGhost();
}

void TimeTrial::startGhost() {
  if (!ghostCar || !ghostLap.valid()) return;
  ghostCar->restoreState(ghostLap.start);
  ghostCar->show();
  ghostInputs.rewind();
  ghostStep = 0;
  ghostRunning = true;
}

void TimeTrial::stepBefore(uint32_t raceStep) {
  if (env->getCars().getCount() == 0) return;
  Car* player = env->getCars().getItem(0);
  if (!lapRecording && !player->hasFinished()) {
    lapUnderWay.clear();
    lapUnderWay.start = player->saveState();
    lapFirstStep = raceStep;
    lapRecording = true;
  }
  if (lapRecording) lapUnderWay.inputs.record(raceStep - lapFirstStep, player->packInputs());
  lapsBefore = player->getLapCount();
  gateBefore = player->getGateIndex();
  lapStartBefore = player->lapStart;
  if (ghostRunning) ghostCar->applyInputs(ghostInputs.value(ghostStep));
}

void TimeTrial::stepAfter(uint32_t raceStep, bool lapSelfDriven) {
  if (ghostRunning) {
    ghostCar->update(env->getTrack());
    if (++ghostStep >= ghostLap.steps) {
      ghostRunning = false;
      ghostCar->hide();
    }
  }
  if (!lapRecording || env->getCars().getCount() == 0) return;
  Car* player = env->getCars().getItem(0);
  const int gate = player->getGateIndex();
  if (gate == gateBefore) return;
  if (player->getLapCount() != lapsBefore) {
    // The lap's end: its time is the clock from its start to this step's.
    lapUnderWay.steps = raceStep - lapFirstStep + 1;
    lapFinished(player, static_cast<int>(static_cast<uint32_t>(player->lapStart) - static_cast<uint32_t>(lapStartBefore)),
                lapSelfDriven);
    return;
  }
  const int split = player->getLapTime();
  lapUnderWay.gateTime[gate] = split;
  if (ghostLap.valid() && ghostLap.gateTime[gate] >= 0) showGap(split - ghostLap.gateTime[gate], env->getTimeInMs());
}

void TimeTrial::lapFinished(Car* player, int lapTime, bool lapSelfDriven) {
  lapRecording = false;
  trialLaps.push_back(lapTime);
  lapUnderWay.lapTime = lapUnderWay.gateTime[0] = lapTime;
  if (ghostLap.valid()) showGap(lapTime - ghostLap.lapTime, env->getTimeInMs());
  // A lap the computer drove, even in part, is not the player's to race.
  if (challengeRun.active()) {
    if (!lapSelfDriven) challengeLapFinished(lapTime);
  } else if (!lapSelfDriven && lapTime > 0 && lapTime <= GhostLap::MaxLapTime &&
             lapUnderWay.steps <= GhostLap::MaxSteps && (!ghostLap.valid() || lapTime < ghostLap.lapTime)) {
    ghostLap = lapUnderWay;
    ghostImproved = true;
    saveGhost(ghostLap);
  }
  // Every lap after this one has the best so far beside it.
  if (!player->hasFinished()) startGhost();
}

void TimeTrial::showGap(int gap, int takenMs) {
  ghostGap = gap;
  ghostGapShown = true;
  ghostGapTime = takenMs;
}

bool TimeTrial::isNextRunKey(const Game::Event* event) const {
  return ghostImproved && event->type == Game::Event::KeyPressEvent && event->key.code == NextRunKey;
}

void TimeTrial::renderGhostGap(Game::Surface* screen) const {
  if (!ghostGapShown) return;
  const int shown = static_cast<int>(static_cast<uint32_t>(env->getTimeInMs()) - static_cast<uint32_t>(ghostGapTime));
  if (shown < 0 || shown >= GhostGapShowMs) return;
  const Game::PixelFormat& f = screen->format;
  const auto full = [](int size, int shift) { return static_cast<unsigned>(((1u << size) - 1) << shift); };
  // Green ahead of the ghost (or level with it), red behind.
  const unsigned short color =
      static_cast<unsigned short>((ghostGap <= 0 ? full(f.gsize, f.gshift) : full(f.rsize, f.rshift)) & 0xffff);
  const unsigned magnitude = ghostGap < 0 ? 0u - static_cast<unsigned>(ghostGap) : static_cast<unsigned>(ghostGap);
  char text[32];
  std::snprintf(text, sizeof text, "%s%u.%02u", ghostGap < 0 ? "-" : ghostGap > 0 ? "+" : "", magnitude / 1000,
                (magnitude % 1000) / 10);
  BitmapFont* font = env->getBigFont();
  const int x = (screen->width - font->getTextWidth(text)) / 2;
  font->renderText(screen, text, x, static_cast<int>(env->getFont()->getHeight()) * 2 + 8, color);
}

void TimeTrial::renderResults(Game::Surface* screen, bool selfDriven, Game::Surface::Pixel emphasis) const {
  const int h = static_cast<int>(env->getFont()->getHeight());
  const int hb = static_cast<int>(env->getBigFont()->getHeight());
  const int top = hb + 6;
  const int pitch = h + 1;
  env->getMenu()->dimScreen(screen, top - 2, top + static_cast<int>(trialLaps.size()) * pitch + 1);
  int best = -1;
  for (int lap : trialLaps) {
    if (best < 0 || lap < best) best = lap;
  }
  for (size_t i = 0; i < trialLaps.size(); i++) {
    char label[16], time[TimeFormat::Size];
    snprintf(label, sizeof label, "Lap %d", int(i) + 1);
    TimeFormat::format(time, trialLaps[i]);
    const Game::Surface::Pixel colour = trialLaps[i] == best ? emphasis : 0xffff;
    const int y = top + static_cast<int>(i) * pitch;
    env->getFont()->renderText(screen, label, 4, y, colour);
    env->getFont()->renderText(screen, time, 108, y, colour);
  }
  int y = 2 * h + 74;
  if (selfDriven) {
    // Under the laps: why the run set no record and left no ghost.
    const int line = top + static_cast<int>(trialLaps.size()) * pitch + 2;
    env->getMenu()->dimScreen(screen, line - 1, line + h + 1);
    env->getFont()->renderText(screen, "Self-driven: no record", 4, line, 0xffff);
    y = std::max(y, line + h + 6);
  }
  if (!ghostLap.valid()) {
    renderMedals(screen, y, best, selfDriven, emphasis);
    return;
  }
  env->getMenu()->dimScreen(screen, y - 2, y + 2 * h + 4);
  char text[64];
  TimeFormat::format(text, ghostLap.lapTime);
  env->getFont()->renderText(screen, challengeRun.active() ? "Mark:" : "Ghost:", 4, y, 0xffff);
  env->getFont()->renderText(screen, text, 108, y, ghostImproved ? emphasis : 0xffff);
  y += h + 2;
  if (ghostImproved) env->getFont()->renderText(screen, "R: race the new ghost", 4, y, 0xffff);
  renderMedals(screen, y + h + 4, best, selfDriven, emphasis);
}

std::string TimeTrial::ghostFilePath() const {
  return TrackPlace::ghostFile(track.c_str(), env->getTrack()->getFileCheck(), car.c_str());
}

uint32_t TimeTrial::ghostDataCheck() const {
  const std::string path = TrackPlace::file(framework, track.c_str(), "track.trk");
  const char* resolved = framework->findResource(path.c_str(), true);
  const std::string trackFile = resolved ? resolved : "";
  return ghostCar ? GhostLap::dataCheck(*ghostCar, trackFile.empty() ? nullptr : trackFile.c_str()) : 0;
}

void TimeTrial::loadGhost() {
  const uint32_t check = ghostDataCheck();
  const char* resolved = framework->findResource(ghostFilePath().c_str(), true);
  std::string file = resolved ? resolved : "";
  // A ghost set before ghosts were kept by the track's version: its own
  // check says whether it was driven on this one.
  if (!DataFile::exists(file.c_str()) && TrackPlace::isShipped(framework, track.c_str())) {
    if (!file.empty()) WriteTagFile::removeStaleTemporaries(file.c_str());
    resolved = framework->findResource(TrackPlace::oldGhostFile(track.c_str(), car.c_str()).c_str(), true);
    file = resolved ? resolved : "";
  }
  ownGhostTime = -1;
  if (challengeRun.active()) {
    // The sender's lap is the ghost; the player's own is only kept aside
    // to be beaten.
    GhostLap own;
    if (own.read(file.empty() ? nullptr : file.c_str(), track, car, check)) ownGhostTime = own.lapTime;
    ghostLap = challengeRun.get().lap;
  } else {
    ghostLap.read(file.empty() ? nullptr : file.c_str(), track, car, check);
  }
  ghostInputs.rewind();
}

void TimeTrial::saveGhost(const GhostLap& lap) {
  const uint32_t check = ghostDataCheck();
  const std::string path = ghostFilePath();
  TrackPlace::makePlayerFolder(framework, TrackPlace::RecordsFolder);
  env->saveFile(path.c_str(), "Ghost", [this, &lap, check](WriteTagFile& file) {
    return lap.write(file, track, car, check);
  });
}

void TimeTrial::challengeLapFinished(int lapTime) {
  if (lapTime <= 0 || lapTime > GhostLap::MaxLapTime || lapUnderWay.steps > GhostLap::MaxSteps) return;
  if (ownGhostTime >= 0 && lapTime >= ownGhostTime) return;
  ownGhostTime = lapTime;
  saveGhost(lapUnderWay);
}
