// GameEngine: where challenges and medals meet the menus. The challenge run
// itself, its files and the share live in the time trial (TimeTrial.h,
// TimeTrialChallenge.h); here a challenge chosen (at start or in the track
// menu) selects its track and car, the race menu offers "Share Challenge",
// and the track menu and the intro show what the player is to beat.
#include <cstdio>

#include "BitmapFont.h"
#include "Environment.h"
#include "GameEngine.h"
#include "Menu.h"
#include "TimeFormat.h"
#include "Track.h"

GameEngine::State GameEngine::startChallenge() {
  return raceChallenge(timeTrial.challenge().takeStartPath()) ? RaceLoadingState : MainMenuState;
}

bool GameEngine::raceChallenge(const std::string& path) {
  TimeTrialChallenge& challenge = timeTrial.challenge();
  std::string why;
  if (!challenge.load(env, path, why)) {
    std::fprintf(stderr, "Challenge %s refused: %s\n", path.c_str(), why.c_str());
    challenge.noteRefusal(env, why);
    return false;
  }
  const Challenge& c = challenge.get();
  mode = TimeTrialMode;
  std::snprintf(choices.track, sizeof choices.track, "%s", c.track.c_str());
  std::snprintf(choices.car, sizeof choices.car, "%s", c.car.c_str());
  choices.trackIndex = -1;
  return true;
}

void GameEngine::addChallengeMenuItem(Menu* menu) {
  if (mode == TimeTrialMode && timeTrial.canShare()) menu->addItem(&timeTrial.challenge().menuItemShare);
}

bool GameEngine::handleChallengeMenuItem(MenuItem* item) {
  if (item != &timeTrial.challenge().menuItemShare) return false;
  timeTrial.share();
  env->getMenu()->settle();
  return true;
}

void GameEngine::addChallengeTrackItems(Menu* menu) {
  // The player's own "tracks" folder, where add-ons go.
  timeTrial.forgetAddOnMedals();
  const char* folder = mode == TimeTrialMode ? framework->findResource("tracks", false) : nullptr;
  timeTrial.challenge().addTrackItems(menu, folder ? folder : "");
}

bool GameEngine::chooseChallengeTrackItem(Menu* menu) {
  const std::string* path = timeTrial.challenge().entryPath(menu->getSelectionIndex());
  if (!path) return false;
  if (raceChallenge(*path)) {
    setState(RaceLoadingState);
  } else {
    menu->settle();
  }
  return true;
}

void GameEngine::renderTrackMedal(Game::Surface* screen, Track* track, int index) {
  if (index < 0 || size_t(index) >= choices.trackMenu.size()) return;
  const int best = track->getBestLapTime(nullptr, 0);
  const Medals::Entry* entry = timeTrial.medalsOf(choices.trackMenu[size_t(index)].name, best);
  if (!entry) return;
  const Medals::Medal won = Medals::won(entry->times, best);
  // Below the records' four rows, left of the turning map.
  const int h = static_cast<int>(env->getFont()->getHeight());
  const int y = 4 * h + 40;
  env->getFont()->renderText(screen, "Medal:", 4, y, getEmphasisColor(screen));
  env->getFont()->renderText(screen, won == Medals::None ? "none yet" : Medals::name(won), 4, y + h + 1, 0xffff);
}

void GameEngine::renderChallengeIntro(Game::Surface* screen, int y) {
  const TimeTrialChallenge& challenge = timeTrial.challenge();
  if (!challenge.active() || mode != TimeTrialMode) return;
  char time[TimeFormat::Size], text[TimeFormat::Size + 32];
  TimeFormat::format(time, challenge.get().lap.lapTime);
  std::snprintf(text, sizeof text, "Challenge: beat %s", time);
  const int h = static_cast<int>(env->getFont()->getHeight());
  env->getMenu()->dimScreen(screen, y - 2, y + h + 2);
  env->getFont()->renderText(screen, text, screen->width / 2 - env->getFont()->getTextWidth(text) / 2, y, 0xffff);
}
