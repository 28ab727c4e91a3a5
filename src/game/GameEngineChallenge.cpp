// GameEngine: challenges and medals in the time trial. A challenge run is a
// time trial whose ghost is the sender's lap for every lap of the run; the
// player's own faster laps still go to the player's own ghost file, which
// the race menu offers to share as a challenge of the player's own.
#include <cstdio>

#include "BitmapFont.h"
#include "Car.h"
#include "Environment.h"
#include "GameEngine.h"
#include "Menu.h"
#include "Track.h"

GameEngine::State GameEngine::startChallenge() {
  const std::string path = startChallengePath;
  startChallengePath.clear();
  std::string why;
  if (!challengeRun.load(env, path, why)) {
    std::fprintf(stderr, "Challenge %s refused: %s\n", path.c_str(), why.c_str());
    return MainMenuState;
  }
  const Challenge& c = challengeRun.get();
  mode = TimeTrialMode;
  std::snprintf(selectedTrack, sizeof selectedTrack, "%s", c.track.c_str());
  std::snprintf(selectedCar, sizeof selectedCar, "%s", c.car.c_str());
  selectedTrackIndex = -1;
  return RaceLoadingState;
}

bool GameEngine::loadChallengeGhost() {
  ownGhostTime = -1;
  if (!challengeRun.active()) return false;
  const uint32_t check = ghostDataCheck();
  GhostLap own;
  const char* resolved = framework->findResource(ghostFilePath().c_str(), true);
  const std::string file = resolved ? resolved : "";
  if (own.read(file.empty() ? nullptr : file.c_str(), selectedTrack, selectedCar, check)) ownGhostTime = own.lapTime;
  ghostLap = challengeRun.get().lap;
  ghostInputs.rewind();
  return true;
}

void GameEngine::challengeLapFinished(int lapTime) {
  if (lapTime <= 0 || lapTime > GhostLap::MaxLapTime || lapUnderWay.steps > GhostLap::MaxSteps) return;
  if (ownGhostTime >= 0 && lapTime >= ownGhostTime) return;
  ownGhostTime = lapTime;
  saveGhost(lapUnderWay);
}

void GameEngine::addChallengeMenuItem(Menu* menu) {
  if (mode == TimeTrialMode && TimeTrialChallenge::canShare(env, ghostFilePath())) {
    menu->addItem(&challengeRun.menuItemShare);
  }
}

bool GameEngine::handleChallengeMenuItem(MenuItem* item) {
  if (item != &challengeRun.menuItemShare) return false;
  challengeRun.share(env, selectedTrack, selectedCar, ghostDataCheck(), ghostFilePath());
  env->getMenu()->settle();
  return true;
}

int GameEngine::renderTrialMedals(Game::Surface* screen, int y, int bestLap) {
  const int h = static_cast<int>(env->font->getHeight());
  char text[64], time[FormattedTimeSize];
  if (challengeRun.active()) {
    const int mark = challengeRun.get().lap.lapTime;
    env->getMenu()->dimScreen(screen, y - 2, y + h + 2);
    const bool beaten = bestLap > 0 && bestLap < mark && !raceResult.selfDriven;
    env->font->renderText(screen, beaten ? "Challenge beaten!" : "Challenge not beaten", 4, y,
                          beaten ? getEmphasisColor(screen) : 0xffff);
    y += h + 4;
  }
  const Medals::Entry* entry = Medals::find(medals, selectedTrack);
  if (!entry) return y;
  // A self-driven run wins no medal.
  const Medals::Medal won = raceResult.selfDriven ? Medals::None : Medals::won(entry->times, bestLap);
  const Medals::Medal next = Medals::next(won);
  env->getMenu()->dimScreen(screen, y - 2, y + (next == Medals::None ? h : 2 * h + 2) + 2);
  env->font->renderText(screen, "Medal:", 4, y, 0xffff);
  env->font->renderText(screen, won == Medals::None ? "none" : Medals::name(won), 108, y,
                        won == Medals::None ? 0xffff : getEmphasisColor(screen));
  y += h + 2;
  if (next != Medals::None) {
    formatTime(time, entry->times[next]);
    std::snprintf(text, sizeof text, "Next: %s", Medals::name(next));
    env->font->renderText(screen, text, 4, y, 0xffff);
    env->font->renderText(screen, time, 108, y, 0xffff);
    y += h + 2;
  }
  return y + 4;
}

void GameEngine::renderTrackMedal(Game::Surface* screen, Track* track, int index, int y) {
  if (index < 0 || size_t(index) >= trackMenu.size()) return;
  const Medals::Entry* entry = Medals::find(medals, trackMenu[size_t(index)].name);
  if (!entry) return;
  const Medals::Medal won = Medals::won(entry->times, track->getBestLapTime(nullptr, 0));
  env->font->renderText(screen, "Medal:", 4, y, getEmphasisColor(screen));
  env->font->renderText(screen, won == Medals::None ? "none yet" : Medals::name(won), 108, y, 0xffff);
}
