// GameEngineProbe: the tests' look inside a GameEngine.
//
// The engine shows the host only its interface; its state, its menu entries
// and its per-state steps are private. A test that sets up a case or checks
// what a state decided reaches them through a probe, by their own names:
//   probe(engine).state() = GameEngine::RaceCountDownState;
//   EXPECT_TRUE(probe(engine).raceResult().finished);
// The probe holds nothing of its own; it is as short-lived as the engine
// pointer it was made from.
#pragma once

#include "GameEngine.h"
#include "ReplayRace.h"
#include "TrackEditor.h"

class GameEngineProbe {
public:
  explicit GameEngineProbe(GameEngine* engine) : e(engine) {}

  // The state machine and the clock.
  GameEngine::State& state() const { return e->state; }
  GameEngine::State& oldState() const { return e->oldState; }
  Game::Framework* framework() const { return e->framework; }
  scalar& time() const { return e->time; }
  scalar& lastTime() const { return e->lastTime; }
  int& stateChangeTime() const { return e->stateChangeTime; }
  void setState(GameEngine::State s) const { e->setState(s); }
  void step() const { e->step(); }
  void preventWarping() const { e->preventWarping(); }

  // The menus.
  MenuItem& menuItemPractice() const { return e->menuItemPractice; }
  MenuItem& menuItemTimeTrial() const { return e->menuItemTimeTrial; }
  MenuItem& menuItemChampionship() const { return e->menuItemChampionship; }
  MenuItem& menuItemTrackEditor() const { return e->menuItemTrackEditor; }
  MenuItem& menuItemSettings() const { return e->menuItemSettings; }
  MenuItem& menuItemQuit() const { return e->menuItemQuit; }
  MenuItem& menuItemHelp() const { return e->menuItemHelp; }
  MenuItem& menuItemCredits() const { return e->menuItemCredits; }
  MenuItem& menuItemRestart() const { return e->menuItemRestart; }
  MenuItem& menuItemMainMenu() const { return e->menuItemMainMenu; }
  MenuItem& menuItemSfxVolume() const { return e->menuItemSfxVolume; }
  MenuItem& menuItemMusicVolume() const { return e->menuItemMusicVolume; }
  MenuItem& menuItemAiCount() const { return e->menuItemAiCount; }
  MenuItem& menuItemDifficulty() const { return e->menuItemDifficulty; }
  MenuItem& menuItemControls() const { return e->menuItemControls; }
  Set<MenuItem*>& menuItemList() const { return e->menuItemList; }
  void copySelectedMenuItem(Menu* menu, char* out, unsigned int outSize) const {
    e->copySelectedMenuItem(menu, out, outSize);
  }
  Game::Surface*& logo() const { return e->logo; }

  // What was loaded and chosen.
  Set<Car*>& allCars() const { return e->allCars; }
  Set<Track*>& allTracks() const { return e->allTracks; }
  char* selectedCar() const { return e->selectedCar; }
  char* selectedTrack() const { return e->selectedTrack; }
  int& selectedTrackIndex() const { return e->selectedTrackIndex; }
  int& difficulty() const { return e->difficulty; }
  Controls& controls() const { return e->controls; }
  int& rebindAction() const { return e->rebindAction; }

  // The race, its results and the name entry.
  bool& raceLoaded() const { return e->raceLoaded; }
  GameEngine::Mode& mode() const { return e->mode; }
  uint32_t& raceStep() const { return e->raceStep; }
  StepLog& playerInputs() const { return e->playerInputs; }
  int& raceCountDown() const { return e->raceCountDown; }
  int& raceSuspendTime() const { return e->raceSuspendTime; }
  GameEngine::RaceResult& raceResult() const { return e->raceResult; }
  bool& madeRecord() const { return e->madeRecord; }
  int& playerNameIndex() const { return e->playerNameIndex; }
  int& playerNameCounter() const { return e->playerNameCounter; }
  bool& buttonUp() const { return e->buttonUp; }
  bool& buttonDown() const { return e->buttonDown; }
  void handleRaceEvent(Game::Event* event) const { e->handleRaceEvent(event); }
  std::vector<int> finishingOrder() const { return e->finishingOrder(); }
  std::string seatName(int seat) const { return e->seatName(seat); }
  std::vector<int>& trialLaps() const { return e->trialLaps; }

  // The championship.
  Championship& championship() const { return e->championship; }
  Championship::BestResults& championshipBest() const { return e->championshipBest; }
  std::vector<std::string> championshipNames() const { return e->championshipNames(); }
  void stepNameEntry() const { e->stepNameEntry(); }

  // Replays.
  Replay& raceRecord() const { return e->raceRecord; }
  Replay& watchedRecord() const { return e->watchedRecord; }
  ReplayRace* replayRace() const { return e->replayRace.get(); }
  int& replayCamera() const { return e->replayCamera; }
  int& replaySpeed() const { return e->replaySpeed; }
  bool& replayPaused() const { return e->replayPaused; }
  MenuItem& menuItemWatchReplay() const { return e->menuItemWatchReplay; }
  MenuItem& menuItemSaveReplay() const { return e->menuItemSaveReplay; }

  // The race display, drawn piece by piece, and its figures.
  static void formatTime(char* out, int milliseconds) { GameEngine::formatTime(out, milliseconds); }
  static int displayedSpeed(scalar speed) { return GameEngine::displayedSpeed(speed); }
  Game::Surface::Pixel getEmphasisColor(Game::Surface* screen) const { return e->getEmphasisColor(screen); }
  void renderRace(Game::Surface* screen) const { e->renderRace(screen); }
  void renderOSD(Game::Surface* screen) const { e->renderOSD(screen); }
  void renderEnergyBar(Game::Surface* screen, int energy, int x, int y, int h) const {
    e->renderEnergyBar(screen, energy, x, y, h);
  }
  void fillEnergyBar(Game::Surface* screen, int energy, int x, int y, int h) const {
    e->fillEnergyBar(screen, energy, x, y, h);
  }
  void renderStatic(Game::Surface* screen) const { e->renderStatic(screen); }
  void renderDamage(Game::Surface* screen) const { e->renderDamage(screen); }
  void renderLapTimes(Game::Surface* screen) const { e->renderLapTimes(screen); }
  void renderTextEntryDialog(Game::Surface* screen, const char* text, unsigned int len,
                             unsigned int selectedIndex) const {
    e->renderTextEntryDialog(screen, text, len, selectedIndex);
  }

  // The track editor, once opened.
  TrackEditor* trackEditor() const { return e->trackEditor.get(); }

  // The time trial and its ghost.
  Car*& ghostCar() const { return e->ghostCar; }
  GhostLap& ghostLap() const { return e->ghostLap; }
  bool& ghostRunning() const { return e->ghostRunning; }
  uint32_t& ghostStep() const { return e->ghostStep; }
  bool& ghostImproved() const { return e->ghostImproved; }
  int& ghostGap() const { return e->ghostGap; }
  bool& ghostGapShown() const { return e->ghostGapShown; }
  int& ghostGapTime() const { return e->ghostGapTime; }
  uint32_t ghostDataCheck() const { return e->ghostDataCheck(); }
  void renderGhostGap(Game::Surface* screen) const { e->renderGhostGap(screen); }

private:
  GameEngine* e;
};

inline GameEngineProbe probe(GameEngine* engine) { return GameEngineProbe(engine); }
