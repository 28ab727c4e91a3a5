// GameEngine: the championship's host. ChampionshipPlay runs the mode; what
// it asks of the game (the screens, the race to load, the race's end) is
// answered here in the engine's terms.
#include <algorithm>
#include <cstdio>

#include "Environment.h"
#include "GameEngine.h"
#include "Track.h"
#include "World.h"

void GameEngine::goToScreen(ChampionshipPlay::Screen screen) {
  switch (screen) {
  case ChampionshipPlay::MainMenu:
    setState(MainMenuState);
    break;
  case ChampionshipPlay::ChooseCar:
    setState(ChooseCarState);
    break;
  case ChampionshipPlay::RaceLoading:
    setState(RaceLoadingState);
    break;
  case ChampionshipPlay::Standings:
    setState(ChampionshipStandingsState);
    break;
  case ChampionshipPlay::Podium:
    setState(ChampionshipPodiumState);
    break;
  case ChampionshipPlay::Replay:
    if (replayViewer.loadWatchedTrack("of the last race")) setState(ReplayState);
    break;
  }
}

void GameEngine::chooseRace(const std::string& car, const std::string& track) {
  snprintf(choices.car, sizeof choices.car, "%s", car.c_str());
  snprintf(choices.track, sizeof choices.track, "%s", track.c_str());
  // The records go to the track's entry in the track choice's list too.
  const auto at = std::find_if(choices.trackMenu.begin(), choices.trackMenu.end(),
                               [&track](const TrackOrder::Entry& e) { return e.name == track; });
  choices.trackIndex = at == choices.trackMenu.end() ? -1 : int(at - choices.trackMenu.begin());
}

bool GameEngine::keepRaceReplay() {
  if (race.step == 0 || race.record.cars.empty()) return false;
  replayViewer.keep(raceReplay());
  return true;
}

void GameEngine::endRace() {
  // As on the way to the main menu.
  env->getWorld()->getRenderableSet().clear();
  env->getTrack()->unload();
  env->stopSoundEffects();
  dropRaceCars();
}
