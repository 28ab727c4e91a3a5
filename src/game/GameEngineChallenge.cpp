// GameEngine: challenges and medals in the time trial. A challenge run is a
// time trial whose ghost is the sender's lap for every lap of the run; the
// player's own faster laps still go to the player's own ghost file, which
// the race menu offers to share as a challenge of the player's own.
#include <cstdio>
#include <cstring>

#include "BitmapFont.h"
#include "Car.h"
#include "Environment.h"
#include "GameEngine.h"
#include "Menu.h"
#include "Track.h"

GameEngine::State GameEngine::startChallenge() {
  const std::string path = startChallengePath;
  startChallengePath.clear();
  return raceChallenge(path) ? RaceLoadingState : MainMenuState;
}

bool GameEngine::raceChallenge(const std::string& path) {
  std::string why;
  if (!challengeRun.load(env, path, why)) {
    std::fprintf(stderr, "Challenge %s refused: %s\n", path.c_str(), why.c_str());
    challengeRun.noteRefusal(env, why);
    return false;
  }
  const Challenge& c = challengeRun.get();
  mode = TimeTrialMode;
  std::snprintf(selectedTrack, sizeof selectedTrack, "%s", c.track.c_str());
  std::snprintf(selectedCar, sizeof selectedCar, "%s", c.car.c_str());
  selectedTrackIndex = -1;
  return true;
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

void GameEngine::addChallengeTrackItems(Menu* menu) {
  firstChallengeEntry = -1;
  challengeFiles.clear();
  if (mode != TimeTrialMode) return;
  // The player's own "tracks" folder, where add-ons go.
  const char* resolved = framework->findResource("tracks", false);
  const std::string folder = resolved ? resolved : "";
  if (folder.empty()) return;
  firstChallengeEntry = menu->getItemCount();
  for (const std::string& name : TimeTrialChallenge::listFiles(folder)) {
    const size_t prefix = std::strlen(Challenge::FilePrefix), suffix = std::strlen(Challenge::FileSuffix);
    MenuItem* item = new MenuItem(("Challenge " + name.substr(prefix, name.size() - prefix - suffix)).c_str());
    menuItemList.add(item);
    menu->addItem(item);
    ChallengeFile file;
    file.path = folder + "/" + name;
    Challenge c;
    if (c.read(file.path.c_str(), file.why)) {
      file.track = c.track;
      file.car = c.car;
      file.lapTime = c.lap.lapTime;
    }
    challengeFiles.push_back(file);
  }
}

void GameEngine::renderChallengeEntry(Game::Surface* screen, int index) {
  const int entry = index - firstChallengeEntry;
  if (firstChallengeEntry < 0 || entry < 0 || size_t(entry) >= challengeFiles.size()) return;
  const ChallengeFile& file = challengeFiles[size_t(entry)];
  const int h = static_cast<int>(env->font->getHeight());
  const Game::Surface::Pixel emphasis = getEmphasisColor(screen);
  if (file.lapTime < 0) {
    env->font->renderText(screen, "Refused:", 4, 32, emphasis);
    env->font->renderText(screen, file.why.c_str(), 4, h + 34, 0xffff);
    return;
  }
  char time[FormattedTimeSize];
  formatTime(time, file.lapTime);
  const char* labels[] = {"Track:", "Car:", "Mark:"};
  const char* values[] = {file.track.c_str(), file.car.c_str(), time};
  for (int i = 0; i < 3; i++) {
    env->font->renderText(screen, labels[i], 4, 32 + i * (h + 2), emphasis);
    env->font->renderText(screen, values[i], 108, 32 + i * (h + 2), 0xffff);
  }
}

bool GameEngine::chooseChallengeTrackItem(Menu* menu) {
  const int entry = menu->getSelectionIndex() - firstChallengeEntry;
  if (firstChallengeEntry < 0 || entry < 0 || size_t(entry) >= challengeFiles.size()) return false;
  if (raceChallenge(challengeFiles[size_t(entry)].path)) {
    setState(RaceLoadingState);
  } else {
    menu->settle();
  }
  return true;
}

int GameEngine::renderTrialMedals(Game::Surface* screen, int y, int bestLap) {
  const int h = static_cast<int>(env->font->getHeight());
  char text[64], time[FormattedTimeSize];
  if (challengeRun.active()) {
    // Under the mark (the ghost's line), where a new ghost's key would be.
    const int mark = challengeRun.get().lap.lapTime;
    const bool beaten = bestLap > 0 && bestLap < mark && !raceResult.selfDriven;
    env->font->renderText(screen, beaten ? "Challenge beaten!" : "Challenge not beaten", 4, y - h - 4,
                          beaten ? getEmphasisColor(screen) : 0xffff);
  }
  const Medals::Entry* entry = Medals::find(medals, selectedTrack);
  if (!entry) return y;
  // One line: the medal won and the time of the next, "Gold, next Maker's:".
  // A self-driven run wins none.
  const Medals::Medal won = raceResult.selfDriven ? Medals::None : Medals::won(entry->times, bestLap);
  const Medals::Medal next = Medals::next(won);
  if (next == Medals::None) {
    std::snprintf(text, sizeof text, "%s medal!", Medals::name(won));
  } else {
    std::snprintf(text, sizeof text, "%s, next %s:", won == Medals::None ? "No medal" : Medals::name(won),
                  Medals::name(next));
    formatTime(time, entry->times[next]);
  }
  env->getMenu()->dimScreen(screen, y - 2, y + h + 2);
  env->font->renderText(screen, text, 4, y, won == Medals::None ? 0xffff : getEmphasisColor(screen));
  if (next != Medals::None) env->font->renderText(screen, time, 108, y, 0xffff);
  return y + h + 4;
}

void GameEngine::renderTrackMedal(Game::Surface* screen, Track* track, int index) {
  if (index < 0 || size_t(index) >= trackMenu.size()) return;
  const Medals::Entry* entry = Medals::find(medals, trackMenu[size_t(index)].name);
  if (!entry) return;
  const Medals::Medal won = Medals::won(entry->times, track->getBestLapTime(nullptr, 0));
  // Below the records' four rows, left of the turning map.
  const int h = static_cast<int>(env->font->getHeight());
  const int y = 4 * h + 40;
  env->font->renderText(screen, "Medal:", 4, y, getEmphasisColor(screen));
  env->font->renderText(screen, won == Medals::None ? "none yet" : Medals::name(won), 4, y + h + 1, 0xffff);
}

void GameEngine::renderChallengeIntro(Game::Surface* screen, int y) {
  if (!challengeRun.active() || mode != TimeTrialMode) return;
  char time[FormattedTimeSize], text[FormattedTimeSize + 32];
  formatTime(time, challengeRun.get().lap.lapTime);
  std::snprintf(text, sizeof text, "Challenge: beat %s", time);
  const int h = static_cast<int>(env->font->getHeight());
  env->getMenu()->dimScreen(screen, y - 2, y + h + 2);
  env->font->renderText(screen, text, screen->width / 2 - env->font->getTextWidth(text) / 2, y, 0xffff);
}
