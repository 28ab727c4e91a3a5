// The state machine: the table of the states, with each state's entering and
// leaving, its work in a fixed step and in a frame, its keys, its menu's
// choices and its drawing; then the work of the states whose own it is, in
// their declared order. The race's own work (spawning, its keys, its steps,
// records) is in GameEngineRace.cpp; what each state draws is in
// GameEngineScreens.cpp and GameEngineRaceDisplay.cpp; the modes and screens
// of their own (the time trial, the controls) are objects the rows hand to.
#include "GameEngine.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "AddOns.h"
#include "Car.h"
#include "Environment.h"
#include "Menu.h"
#include "Track.h"
#include "TrackPlace.h"
#include "World.h"

namespace {

bool isKeyPress(const Game::Event* event, int32_t code) {
  return event->type == Game::Event::KeyPressEvent && event->key.code == code;
}

}  // namespace

void GameEngine::setState(State newState) {
  if (newState == state) return;
  oldState = state;
  leaveState(state);
  stateChangeTime = static_cast<int>(framework->getTickCount());
  state = newState;
  // May change the state again; the inner change sees newState as its old one.
  enterState(newState);
}

// One row a state, in the order the states are declared: what entering and
// leaving it does, its work in each fixed step and in each frame (by the
// host's clock, before the frame is drawn), its keys, its menu's choices and
// its drawing. An empty entry: nothing. A new state is one more row here and
// the methods it names.
const GameEngine::StateRow& GameEngine::stateRow(State s) {
  using E = GameEngine;
  static constexpr StateRow rows[] = {
      {.state = IdleState, .event = &E::handleIdleEvent},
      {.state = LoadingState, .enter = &E::enterLoadingState},
      {.state = MainMenuState,
       .enter = &E::enterMainMenuState,
       .leave = &E::leaveMainMenuState,
       .menuAction = &E::handleMainMenuAction,
       .render = &E::renderMainMenu},
      {.state = CreditsState,
       .enter = &E::enterCreditsState,
       .leave = &E::leaveCreditsState,
       .event = &E::handleBackKeys,
       .render = &E::renderCredits},
      {.state = HelpState,
       .enter = &E::enterHelpState,
       .leave = &E::leaveHelpState,
       .event = &E::handleHelpEvent,
       .render = &E::renderHelp},
      {.state = SettingsMenuState,
       .enter = &E::enterSettingsMenuState,
       .leave = &E::leaveSettingsMenuState,
       .menuAction = &E::handleSettingsAction,
       .render = &E::renderSettings},
      {.state = ChooseCarState,
       .enter = &E::enterChooseCarState,
       .menuAction = &E::handleChooseCarAction,
       .render = &E::renderChooseCar},
      {.state = ChooseTrackState,
       .enter = &E::enterChooseTrackState,
       .menuAction = &E::handleChooseTrackAction,
       .render = &E::renderChooseTrack},
      {.state = RaceLoadingState,
       .enter = &E::enterRaceLoadingState,
       .frame = &E::frameRaceLoading,
       .render = &E::renderRaceLoading},
      {.state = RaceIntroState,
       .enter = &E::enterRaceIntroState,
       .event = &E::handleRaceIntroEvent,
       .render = &E::renderRaceIntro},
      {.state = RaceCountDownState,
       .enter = &E::enterRaceCountDownState,
       .step = &E::stepCountDown,
       .event = &E::handleRaceEvent,
       .render = &E::renderRace},
      {.state = RaceMenuState,
       .enter = &E::enterRaceMenuState,
       .leave = &E::leaveRaceMenuState,
       .menuAction = &E::handleRaceMenuAction,
       .render = &E::renderRaceMenu},
      {.state = RaceOutroState,
       .enter = &E::enterRaceOutroState,
       .step = &E::stepRaceOutro,
       .event = &E::handleRaceOutroEvent,
       .render = &E::renderRace},
      {.state = RaceState, .step = &E::stepRace, .event = &E::handleRaceEvent, .render = &E::renderRace},
      {.state = QuitState, .enter = &E::enterQuitState},
      {.state = ControlsState,
       .enter = &E::enterControlsState,
       .menuAction = &E::handleControlsAction,
       .render = &E::renderControls},
      {.state = ChampionshipStandingsState,
       .enter = &E::enterChampionshipStandings,
       .menuAction = &E::handleChampionshipAction,
       .render = &E::renderChampionshipStandings},
      {.state = ChampionshipPodiumState, .event = &E::handleBackKeys, .render = &E::renderChampionshipPodium},
      {.state = ReplayState,
       .enter = &E::enterReplayState,
       .leave = &E::leaveReplayState,
       .step = &E::stepReplay,
       .event = &E::handleReplayEvent,
       .render = &E::renderReplay},
      {.state = TrackEditorState,
       .enter = &E::enterTrackEditor,
       .step = &E::stepTrackEditor,
       .event = &E::handleTrackEditorEvent,
       .menuAction = &E::handleTrackEditorAction,
       .render = &E::renderTrackEditor},
  };
  static_assert(std::size(rows) == StateCount, "one row for every state");
  static_assert(
      [] {
        for (int i = 0; i < StateCount; i++) {
          if (rows[i].state != i) return false;
        }
        return true;
      }(),
      "the rows in the order of the states");
  return rows[s];
}

void GameEngine::leaveState(State leaving) {
  if (const auto leave = stateRow(leaving).leave) (this->*leave)();
}

void GameEngine::enterState(State entered) {
  if (const auto enter = stateRow(entered).enter) (this->*enter)();
}

void GameEngine::atomicStep() {
  if (const auto step = stateRow(state).step) (this->*step)();
}

void GameEngine::updateFrameState() {
  if (const auto frame = stateRow(state).frame) (this->*frame)();
}

void GameEngine::handleStateEvent(Game::Event* event) {
  if (const auto handle = stateRow(state).event) (this->*handle)(event);
}

void GameEngine::handleMenuAction(Menu::Action action) {
  if (const auto handle = stateRow(state).menuAction) (this->*handle)(action, env->getMenu()->getSelection());
}

void GameEngine::renderScreen(Game::Surface* screen) {
  if (const auto render = stateRow(state).render) (this->*render)(screen);
}

// Each state's own work, in the order of the states.

void GameEngine::handleIdleEvent(Game::Event* event) {
  if (isKeyPress(event, KeyEscape)) framework->exit();
}

void GameEngine::enterLoadingState() {
  env->getMenu()->clear();
  // The car choice's list, the player's add-ons built on the way.
  allCars.clear();
  for (const std::string& name : AddOns::carMenu(framework, true)) {
    Car* car = new Car(env);
    car->load(name.c_str());
    allCars.add(car);
  }

  choices.trackMenu = AddOns::trackMenu(framework, true);
  loadAllTracks();

  timeTrial.readMedals(framework->findResource("tracks", true));
  if (timeTrial.challenge().hasStartPath()) {
    setState(startChallenge());
  } else {
    setState(replayViewer.openAtStart() ? ReplayState : MainMenuState);
  }
}

void GameEngine::loadAllTracks() {
  allTracks.clear();
  for (const TrackOrder::Entry& entry : choices.trackMenu) {
    Track* track = new Track(this, env);
    track->load(entry.name.c_str(), 1, true);
    allTracks.add(track);
  }
}

void GameEngine::enterMainMenuState() {
  timeTrial.challenge().drop();
  Menu* menu = env->getMenu();
  menu->clear();
  menu->addItem(&menuItems.practice);
  menu->addItem(&menuItems.timeTrial);
  menu->addItem(&menuItems.championship);
  menu->addItem(&menuItems.trackEditor);
  menu->addItem(&menuItems.settings);
  menu->addItem(&menuItems.help);
  menu->addItem(&menuItems.credits);
  menu->addItem(&menuItems.quit);
  menu->setTopLevelMenu(true);
  menu->setTopClipping(env->getLayoutHeight() - 128);
  if (oldState == CreditsState || oldState == HelpState || oldState == SettingsMenuState ||
      oldState == ChooseCarState || oldState == TrackEditorState) {
    menu->select(choices.mainMenuSelection);
  }

  env->getWorld()->getRenderableSet().clear();
  env->getTrack()->unload();
  env->stopSoundEffects();
  // The menu music plays on through the screens reached from the main menu.
  if (oldState != CreditsState && oldState != HelpState && oldState != SettingsMenuState &&
      oldState != ChooseCarState && oldState != TrackEditorState) {
    env->scheduleMusicChange(framework->findResource("music/menu.mod.tag", true));
  }
  dropRaceCars();
  delete logo;
  logo = env->loadImage("logo.png");
  // Back from a test drive the way out leads to the editor.
  returnToTrackEditor();
}

void GameEngine::leaveMainMenuState() {
  choices.mainMenuSelection = env->getMenu()->getSelectionIndex();
  delete logo;
  logo = nullptr;
}

void GameEngine::handleMainMenuAction(Menu::Action action, MenuItem* item) {
  if (action != Menu::Select) {
    return;
  }
  if (item == &menuItems.practice) {
    mode = SingleRaceMode;
    setState(ChooseCarState);
  } else if (item == &menuItems.timeTrial) {
    mode = TimeTrialMode;
    setState(ChooseCarState);
  } else if (item == &menuItems.championship) {
    mode = ChampionshipMode;
    championshipPlay.open();
  } else if (item == &menuItems.trackEditor) {
    setState(TrackEditorState);
  } else if (item == &menuItems.settings) {
    setState(SettingsMenuState);
  } else if (item == &menuItems.help) {
    setState(HelpState);
  } else if (item == &menuItems.credits) {
    setState(CreditsState);
  } else if (item == &menuItems.quit) {
    setState(QuitState);
  }
}

void GameEngine::enterCreditsState() {
  Game::Surface* image = env->loadImage("logo.png");
  if (!image) {
    return;
  }
  // The credits spin the logo as a texture, which wants a 256 x 256 image.
  logo = new Game::Surface(&env->getScreen()->format, 256, 256);
  logo->clear(0);
  logo->renderTransparentSurface(image, 128 - image->width / 2, 128 - image->height / 2, 0xffff);
  delete image;
}

void GameEngine::leaveCreditsState() {
  delete logo;
  logo = nullptr;
}

void GameEngine::handleBackKeys(Game::Event* event) {
  // Every screen with a way back takes the back keys as well.
  if (isKeyPress(event, KeyReturn) || isKeyPress(event, KeyA) || isKeyPress(event, KeyEscape) ||
      isKeyPress(event, KeyZ)) {
    setState(MainMenuState);
  }
}

void GameEngine::enterHelpState() {
  helpScreen.enter();
}

void GameEngine::leaveHelpState() {
  helpScreen.dropTiles();
}

void GameEngine::handleHelpEvent(Game::Event* event) {
  if (helpScreen.handleEvent(event)) setState(MainMenuState);
}

void GameEngine::enterSettingsMenuState() {
  Menu* menu = env->getMenu();
  menu->clear();
  menu->addItem(&menuItems.sfxVolume);
  menu->addItem(&menuItems.musicVolume);
  // Back from the controls screen the settings keep where they came from.
  if (oldState != ControlsState) settingsReturnState = oldState;
  if (settingsReturnState != RaceMenuState) {
    menu->addItem(&menuItems.aiCount);
    menu->addItem(&menuItems.difficulty);
  }
  menu->addItem(&menuItems.controls);
  if (oldState == ControlsState) menu->select(menu->getItemCount() - 1);
}

void GameEngine::leaveSettingsMenuState() {
  // Saved as the player leaves the screen, so that a failure shows while
  // the game goes on; the file is written once more at the end.
  env->saveChangedSettings();
}

void GameEngine::handleSettingsAction(Menu::Action action, MenuItem* item) {
  if (action == Menu::Select && item == &menuItems.controls) {
    setState(ControlsState);
  } else if (action == Menu::Select || action == Menu::GoBack) {
    setState(settingsReturnState);
  } else if (action == Menu::ToggleLeft || action == Menu::ToggleRight) {
    int sign = action == Menu::ToggleLeft ? -1 : 1;
    if (item == &menuItems.sfxVolume) {
      env->setSfxVolume(env->getSfxVolume() + 8 * sign);
    } else if (item == &menuItems.musicVolume) {
      env->setMusicVolume(env->getMusicVolume() + 8 * sign);
    } else if (item == &menuItems.aiCount) {
      env->setAiCount(env->getAiCount() + sign);
    } else if (item == &menuItems.difficulty) {
      const int next = choices.difficulty + sign;
      if (next >= 0 && next < Car::DifficultyCount) {
        choices.difficulty = next;
        saveDifficulty();
      }
    }
  }
}

void GameEngine::enterChooseCarState() {
  Menu* menu = env->getMenu();
  menu->clear();
  fillMenuWithNames(menu, AddOns::carMenu(framework, false));
  menu->setTopClipping(env->getLayoutHeight() - 64);
}

void GameEngine::handleChooseCarAction(Menu::Action action, MenuItem*) {
  if (action == Menu::Select) {
    env->getMenu()->copySelection(choices.car, sizeof(choices.car));
    if (mode == ChampionshipMode) {
      championshipPlay.start();
    } else {
      setState(ChooseTrackState);
    }
  } else if (action == Menu::GoBack) {
    setState(MainMenuState);
  }
}

void GameEngine::enterChooseTrackState() {
  Menu* menu = env->getMenu();
  menu->clear();
  choices.trackMenu = AddOns::trackMenu(framework, false);
  fillMenuWithTracks(menu);
  // An add-on may have come, gone or changed since the last listing.
  loadAllTracks();
  addChallengeTrackItems(menu);
  menu->setTopClipping(env->getLayoutHeight() - 64);
}

void GameEngine::handleChooseTrackAction(Menu::Action action, MenuItem*) {
  if (action == Menu::Select && chooseChallengeTrackItem(env->getMenu())) {
  } else if (action == Menu::Select) {
    Menu* menu = env->getMenu();
    menu->copySelection(choices.track, sizeof(choices.track));
    choices.trackIndex = menu->getSelectionIndex();
    setState(RaceLoadingState);
  } else if (action == Menu::GoBack) {
    setState(ChooseCarState);
  }
}

void GameEngine::enterRaceLoadingState() {
  race.loaded = false;
  race.suspendTime = 0;
  env->stopMusic();
  env->muteSoundEffects(true);
}

void GameEngine::frameRaceLoading() {
  // At least one frame of "Loading..." reaches the screen, and stays there
  // while the race loads inside the next frame.
  if (framework->getTickCount() - static_cast<unsigned int>(stateChangeTime) > 1) {
    setState(RaceIntroState);
  }
}

void GameEngine::enterRaceIntroState() {
  // An add-on is built again if its source changed since it was listed.
  std::string refusal;
  if (!AddOns::prepareTrack(framework, choices.track, refusal)) {
    fprintf(stderr, "Add-on track refused: %s\n", refusal.c_str());
    setState(MainMenuState);
    return;
  }
  if (!env->getTrack()->load(choices.track, 4, false)) {
    setState(MainMenuState);
    return;
  }
  spawnCars();
  requestTrackMusic();
  // The track's ground is drawn before the cars.
  env->getWorld()->getRenderableSet().add(env->getTrack());
  env->getWorld()->getRenderableSet().add(&env->getMeshPool());
  race.loaded = true;
}

void GameEngine::handleRaceIntroEvent(Game::Event* event) {
  if (race.loaded && (isKeyPress(event, KeyReturn) || isKeyPress(event, KeyA))) setState(RaceCountDownState);
}

void GameEngine::requestTrackMusic() {
  env->scheduleMusicChange(framework->findResource(TrackPlace::file(framework, choices.track, "music.mod.tag").c_str(), true));
}

void GameEngine::enterRaceCountDownState() {
  env->muteSoundEffects(false);
  // A restart after the results brings the track's music back from the
  // jingle; during a race the same request changes nothing.
  requestTrackMusic();
  // A restart (from the race menu, or a wrecked car's) races the same
  // field again from fresh cars.
  if (oldState == RaceMenuState || oldState == RaceState) respawnField();
  for (int i = 0; i < env->getCars().getCount(); i++) {
    env->getCars().getItem(i)->prepareForRace(i);
  }
  race.result = RaceResult();
  race.step = 0;
  race.playerInputs.clear();
  if (mode == TimeTrialMode) timeTrial.startRun();
  noteCountDown();
  race.countDown = 256;
  preventWarping();
}

void GameEngine::enterRaceMenuState() {
  env->muteSoundEffects(true);
  if (oldState == RaceState || oldState == RaceCountDownState || oldState == RaceOutroState) {
    raceMenuReturnState = oldState;
  }
  Menu* menu = env->getMenu();
  menu->clear();
  menu->addItem(&menuItems.continueRace);
  menu->addItem(&menuItems.restart);
  menu->addItem(&menuItems.settings);
  menu->addItem(&menuItems.mainMenu);
  replayViewer.addMenuItems(menu);
  addChallengeMenuItem(menu);
}

void GameEngine::leaveRaceMenuState() {
  if (race.suspendTime != 0) {
    // The pause does not count in race or lap times.
    int paused = static_cast<int>(static_cast<unsigned>(env->getTimeInMs()) - static_cast<unsigned>(race.suspendTime));
    for (int i = 0; i < env->getCars().getCount(); i++) {
      env->getCars().getItem(i)->adjustTimes(paused);
    }
    notePauseShift(paused);
    race.suspendTime = 0;
  }
  env->muteSoundEffects(false);
}

void GameEngine::handleRaceMenuAction(Menu::Action action, MenuItem* item) {
  if (action == Menu::Select) {
    if (item == &menuItems.continueRace) {
      setState(RaceState);
    } else if (item == &menuItems.restart) {
      setState(RaceCountDownState);
    } else if (item == &menuItems.settings) {
      setState(SettingsMenuState);
    } else if (item == &menuItems.mainMenu) {
      setState(MainMenuState);
    } else if (!handleChallengeMenuItem(item)) {
      replayViewer.handleMenuItem(item);
    }
  } else if (action == Menu::GoBack) {
    setState(raceMenuReturnState);
  }
}

void GameEngine::enterRaceOutroState() {
  env->muteSoundEffects(true);
  // The results open with their jingle, once a race: coming back to them
  // from the race menu finds it played out.
  if (!race.result.announced) {
    race.result.announced = true;
    env->scheduleMusicChange(framework->findResource("music/results.mod.tag", true));
  }
  nameEntry.begin();
  // The results only draw what is decided here: a record (and the name
  // entry) when the player's times beat the track's.
  judgeRecords();
}

void GameEngine::judgeRecords() {
  const int bestLap = env->getTrack()->getBestLapTime(nullptr, 0);
  const int bestTotal = env->getTrack()->getBestTotalTime(nullptr, 0);
  const int lap = race.result.bestLap;
  const int total = race.result.raceTime;
  race.result.lapRecord = lap != -1 && (bestLap == -1 || lap < bestLap);
  // A time trial, alone on the track, sets lap records only.
  race.result.totalRecord =
      total != -1 && !race.result.selfDriven && (bestTotal == -1 || total < bestTotal) && mode != TimeTrialMode;
  race.madeRecord = race.result.lapRecord || race.result.totalRecord;
}

void GameEngine::enterQuitState() {
  framework->exit();
}

void GameEngine::enterControlsState() {
  controlsScreen.enter(0);
}

void GameEngine::handleControlsAction(Menu::Action action, MenuItem* item) {
  if (action == Menu::GoBack) {
    setState(SettingsMenuState);
  } else {
    controlsScreen.handleAction(action, item);
  }
}

void GameEngine::fillMenuWithNames(Menu* menu, const std::vector<std::string>& names) {
  menu->clear();
  menuItemList.clear();
  for (const std::string& name : names) {
    MenuItem* item = new MenuItem(name.c_str());
    menuItemList.add(item);
    menu->addItem(item);
  }
}

void GameEngine::fillMenuWithTracks(Menu* menu) {
  menu->clear();
  menuItemList.clear();
  for (const TrackOrder::Entry& entry : choices.trackMenu) {
    MenuItem* item = new MenuItem(entry.name.c_str());
    menuItemList.add(item);
    menu->addItem(item);
  }
}
