// The state machine: what entering and leaving each state does, what menu
// actions and keys do in each state, and each state's work in a fixed step.
// Every switch names every state, so that the compiler reports one left out,
// in their declared order, except where a state shares the work of the case
// it sits beside: the controls state after the settings menu it is entered
// from, and beside the race menu among the menu actions; the podium beside
// the credits and help among the keys. The race's own work
// (spawning, its keys, its steps, records) is in GameEngineRace.cpp; what
// each state draws is in GameEngineScreens.cpp and GameEngineRaceDisplay.cpp.
#include "GameEngine.h"

#include <cstdio>
#include <cstring>

#include "Car.h"
#include "DirectoryList.h"
#include "Environment.h"
#include "Menu.h"
#include "Track.h"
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

void GameEngine::leaveState(State leaving) {
  switch (leaving) {
  case IdleState:
  case LoadingState:
    break;
  case MainMenuState:
    mainMenuSelection = env->getMenu()->getSelectionIndex();
    delete logo;
    logo = nullptr;
    break;
  case CreditsState:
    delete logo;
    logo = nullptr;
    break;
  case HelpState:
    dropHelpTiles();
    break;
  case SettingsMenuState:
    // Saved as the player leaves the screen, so that a failure shows while
    // the game goes on; the file is written once more at the end.
    env->saveChangedSettings();
    break;
  case ChooseCarState:
  case ChooseTrackState:
  case RaceLoadingState:
  case RaceIntroState:
  case RaceCountDownState:
    break;
  case RaceMenuState:
    if (raceSuspendTime != 0) {
      // The pause does not count in race or lap times.
      int paused = static_cast<int>(static_cast<unsigned>(env->getTimeInMs()) - static_cast<unsigned>(raceSuspendTime));
      for (int i = 0; i < env->carPool.getCount(); i++) {
        env->carPool.getItem(i)->adjustTimes(paused);
      }
      notePauseShift(paused);
      raceSuspendTime = 0;
    }
    env->muteSoundEffects(false);
    break;
  case RaceOutroState:
  case RaceState:
  case QuitState:
  case ControlsState:
  case ChampionshipStandingsState:
  case ChampionshipPodiumState:
    break;
  case ReplayState:
    leaveReplayState();
    break;
  }
}

void GameEngine::enterState(State entered) {
  switch (entered) {
  case IdleState:
    break;
  case LoadingState:
    enterLoadingState();
    break;
  case MainMenuState:
    enterMainMenuState();
    break;
  case CreditsState:
    enterCreditsState();
    break;
  case HelpState:
    helpPage = 0;
    loadHelpTiles();
    break;
  case SettingsMenuState: {
    Menu* menu = env->getMenu();
    menu->clear();
    menu->addItem(&menuItemSfxVolume);
    menu->addItem(&menuItemMusicVolume);
    // Back from the controls screen the settings keep where they came from.
    if (oldState != ControlsState) settingsReturnState = oldState;
    if (settingsReturnState != RaceMenuState) {
      menu->addItem(&menuItemAiCount);
      menu->addItem(&menuItemDifficulty);
    }
    menu->addItem(&menuItemControls);
    if (oldState == ControlsState) menu->select(menu->getItemCount() - 1);
    break;
  }
  case ControlsState:
    enterControlsState(0);
    break;
  case ChooseCarState: {
    Menu* menu = env->getMenu();
    menu->clear();
    fillMenuWithDirectories(menu, framework->findResource("cars", true));
    menu->setTopClipping(env->getLayoutHeight() - 64);
    break;
  }
  case ChooseTrackState: {
    Menu* menu = env->getMenu();
    menu->clear();
    trackMenu = TrackOrder::read(framework->findResource("tracks", true));
    fillMenuWithTracks(menu);
    addChallengeTrackItems(menu);
    menu->setTopClipping(env->getLayoutHeight() - 64);
    break;
  }
  case RaceLoadingState:
    raceLoaded = false;
    raceSuspendTime = 0;
    env->stopMusic();
    env->muteSoundEffects(true);
    break;
  case RaceIntroState:
    enterRaceIntroState();
    break;
  case RaceCountDownState:
    env->muteSoundEffects(false);
    // A restart after the results brings the track's music back from the
    // jingle; during a race the same request changes nothing.
    requestTrackMusic();
    // A restart (from the race menu, or a wrecked car's) races the same
    // field again from fresh cars.
    if (oldState == RaceMenuState || oldState == RaceState) respawnField();
    for (int i = 0; i < env->carPool.getCount(); i++) {
      env->carPool.getItem(i)->prepareForRace(i);
    }
    raceResult = RaceResult();
    raceStep = 0;
    playerInputs.clear();
    if (mode == TimeTrialMode) startTimeTrialRun();
    noteCountDown();
    raceCountDown = 256;
    preventWarping();
    break;
  case RaceMenuState: {
    env->muteSoundEffects(true);
    if (oldState == RaceState || oldState == RaceCountDownState || oldState == RaceOutroState) {
      raceMenuReturnState = oldState;
    }
    Menu* menu = env->getMenu();
    menu->clear();
    menu->addItem(&menuItemContinue);
    menu->addItem(&menuItemRestart);
    menu->addItem(&menuItemSettings);
    menu->addItem(&menuItemMainMenu);
    addReplayMenuItems(menu);
    addChallengeMenuItem(menu);
    break;
  }
  case RaceOutroState:
    env->muteSoundEffects(true);
    // The results open with their jingle, once a race: coming back to them
    // from the race menu finds it played out.
    if (!raceResult.announced) {
      raceResult.announced = true;
      env->scheduleMusicChange(framework->findResource("music/results.mod.tag", true));
    }
    playerNameIndex = 0;
    // The results only draw what is decided here: a record (and the name
    // entry) when the player's times beat the track's.
    judgeRecords();
    break;
  case RaceState:
    break;
  case QuitState:
    framework->exit();
    break;
  case ChampionshipStandingsState:
    enterChampionshipStandings();
    break;
  case ChampionshipPodiumState:
    break;
  case ReplayState:
    enterReplayState();
    break;
  }
}

void GameEngine::enterLoadingState() {
  Menu* menu = env->getMenu();
  menu->clear();
  fillMenuWithDirectories(menu, framework->findResource("cars", true));
  allCars.clear();
  for (int i = 0; i < menu->getItemCount(); i++) {
    Car* car = new Car(env);
    car->load(menu->getItem(i)->getText());
    allCars.add(car);
  }

  menu->clear();
  trackMenu = TrackOrder::read(framework->findResource("tracks", true));
  medals = Medals::read(framework->findResource("tracks", true));
  fillMenuWithTracks(menu);
  allTracks.clear();
  for (int i = 0; i < menu->getItemCount(); i++) {
    Track* track = new Track(this, env);
    track->load(menu->getItem(i)->getText(), 1, true);
    allTracks.add(track);
  }

  setState(firstScreen());
}

void GameEngine::enterMainMenuState() {
  challengeRun.drop();
  Menu* menu = env->getMenu();
  menu->clear();
  menu->addItem(&menuItemPractice);
  menu->addItem(&menuItemTimeTrial);
  menu->addItem(&menuItemChampionship);
  menu->addItem(&menuItemSettings);
  menu->addItem(&menuItemHelp);
  menu->addItem(&menuItemCredits);
  menu->addItem(&menuItemQuit);
  menu->setTopLevelMenu(true);
  menu->setTopClipping(env->getLayoutHeight() - 128);
  if (oldState == CreditsState || oldState == HelpState || oldState == SettingsMenuState ||
      oldState == ChooseCarState) {
    menu->select(mainMenuSelection);
  }

  env->getWorld()->getRenderableSet().clear();
  env->track->unload();
  env->stopSoundEffects();
  // The menu music plays on through the screens reached from the main menu.
  if (oldState != CreditsState && oldState != HelpState && oldState != SettingsMenuState &&
      oldState != ChooseCarState) {
    env->scheduleMusicChange(framework->findResource("music/menu.mod.tag", true));
  }
  dropRaceCars();
  delete logo;
  logo = env->loadImage("logo.png");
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

void GameEngine::enterRaceIntroState() {
  if (!env->track->load(selectedTrack, 4, false)) {
    setState(MainMenuState);
    return;
  }
  spawnCars();
  requestTrackMusic();
  // The track's ground is drawn before the cars.
  env->getWorld()->getRenderableSet().add(env->track);
  env->getWorld()->getRenderableSet().add(&env->meshPool);
  raceLoaded = true;
}

void GameEngine::requestTrackMusic() {
  char path[256];
  snprintf(path, sizeof(path), "tracks/%.*s/music.mod.tag", ContentName::MaxLength, selectedTrack);
  env->scheduleMusicChange(framework->findResource(path, true));
}

void GameEngine::handleMenuAction(Menu::Action action) {
  Menu* menu = env->getMenu();
  MenuItem* item = menu->getSelection();

  switch (state) {
  case IdleState:
  case LoadingState:
    break;
  case MainMenuState:
    if (action != Menu::Select) {
      break;
    }
    if (item == &menuItemPractice) {
      mode = SingleRaceMode;
      setState(ChooseCarState);
    } else if (item == &menuItemTimeTrial) {
      mode = TimeTrialMode;
      setState(ChooseCarState);
    } else if (item == &menuItemChampionship) {
      mode = ChampionshipMode;
      openChampionship();
    } else if (item == &menuItemSettings) {
      setState(SettingsMenuState);
    } else if (item == &menuItemHelp) {
      setState(HelpState);
    } else if (item == &menuItemCredits) {
      setState(CreditsState);
    } else if (item == &menuItemQuit) {
      setState(QuitState);
    }
    break;

  case CreditsState:
  case HelpState:
    break;
  case SettingsMenuState:
    if (action == Menu::Select && item == &menuItemControls) {
      setState(ControlsState);
    } else if (action == Menu::Select || action == Menu::GoBack) {
      setState(settingsReturnState);
    } else if (action == Menu::ToggleLeft || action == Menu::ToggleRight) {
      int sign = action == Menu::ToggleLeft ? -1 : 1;
      if (item == &menuItemSfxVolume) {
        env->setSfxVolume(env->getSfxVolume() + 8 * sign);
      } else if (item == &menuItemMusicVolume) {
        env->setMusicVolume(env->getMusicVolume() + 8 * sign);
      } else if (item == &menuItemAiCount) {
        env->setAiCount(env->getAiCount() + sign);
      } else if (item == &menuItemDifficulty) {
        const int next = difficulty + sign;
        if (next >= 0 && next < Car::DifficultyCount) {
          difficulty = next;
          saveDifficulty();
        }
      }
    }
    break;

  case ChooseCarState:
    if (action == Menu::Select) {
      copySelectedMenuItem(menu, selectedCar, sizeof(selectedCar));
      if (mode == ChampionshipMode) {
        startChampionship();
      } else {
        setState(ChooseTrackState);
      }
    } else if (action == Menu::GoBack) {
      setState(MainMenuState);
    }
    break;

  case ChooseTrackState:
    if (action == Menu::Select && chooseChallengeTrackItem(menu)) {
    } else if (action == Menu::Select) {
      copySelectedMenuItem(menu, selectedTrack, sizeof(selectedTrack));
      selectedTrackIndex = menu->getSelectionIndex();
      setState(RaceLoadingState);
    } else if (action == Menu::GoBack) {
      setState(ChooseCarState);
    }
    break;

  case RaceLoadingState:
  case RaceIntroState:
  case RaceCountDownState:
    break;
  case RaceMenuState:
    if (action == Menu::Select) {
      if (item == &menuItemContinue) {
        setState(RaceState);
      } else if (item == &menuItemRestart) {
        setState(RaceCountDownState);
      } else if (item == &menuItemSettings) {
        setState(SettingsMenuState);
      } else if (item == &menuItemMainMenu) {
        setState(MainMenuState);
      } else if (!handleChallengeMenuItem(item)) {
        handleReplayMenuItem(item);
      }
    } else if (action == Menu::GoBack) {
      setState(raceMenuReturnState);
    }
    break;

  case ControlsState:
    handleControlsAction(action, item);
    break;
  case ChampionshipStandingsState:
    handleChampionshipAction(action, item);
    break;
  case RaceOutroState:
  case RaceState:
  case QuitState:
  case ChampionshipPodiumState:
  case ReplayState:
    break;
  }
}

void GameEngine::handleStateEvent(Game::Event* event) {
  switch (state) {
  case IdleState:
    if (isKeyPress(event, KeyEscape)) framework->exit();
    break;
  case LoadingState:
  case MainMenuState:
    break;
  case HelpState:
    handleHelpEvent(event);
    break;
  case CreditsState:
  case ChampionshipPodiumState:
    // Every screen with a way back takes the back keys as well.
    if (isKeyPress(event, KeyReturn) || isKeyPress(event, KeyA) || isKeyPress(event, KeyEscape) ||
        isKeyPress(event, KeyZ)) {
      setState(MainMenuState);
    }
    break;
  case SettingsMenuState:
  case ChooseCarState:
  case ChooseTrackState:
  case RaceLoadingState:
    break;
  case RaceIntroState:
    if (raceLoaded && (isKeyPress(event, KeyReturn) || isKeyPress(event, KeyA))) setState(RaceCountDownState);
    break;
  case RaceCountDownState:
    handleRaceEvent(event);
    break;
  case RaceMenuState:
    break;
  case RaceOutroState:
    handleRaceOutroEvent(event);
    break;
  case RaceState:
    handleRaceEvent(event);
    break;
  case QuitState:
  case ControlsState:
  case ChampionshipStandingsState:
    break;
  case ReplayState:
    handleReplayEvent(event);
    break;
  }
}

void GameEngine::updateFrameState() {
  // At least one frame of "Loading..." reaches the screen, and stays there
  // while the race loads inside the next frame.
  if (state == RaceLoadingState &&
      framework->getTickCount() - static_cast<unsigned int>(stateChangeTime) > 1) {
    setState(RaceIntroState);
  }
}

void GameEngine::judgeRecords() {
  const int bestLap = env->track->getBestLapTime(nullptr, 0);
  const int bestTotal = env->track->getBestTotalTime(nullptr, 0);
  const int lap = raceResult.bestLap;
  const int race = raceResult.raceTime;
  raceResult.lapRecord = lap != -1 && (bestLap == -1 || lap < bestLap);
  // A time trial, alone on the track, sets lap records only.
  raceResult.totalRecord =
      race != -1 && !raceResult.selfDriven && (bestTotal == -1 || race < bestTotal) && mode != TimeTrialMode;
  madeRecord = raceResult.lapRecord || raceResult.totalRecord;
}

void GameEngine::atomicStep() {
  switch (state) {
  case IdleState:
  case LoadingState:
  case MainMenuState:
  case CreditsState:
  case HelpState:
  case SettingsMenuState:
  case ChooseCarState:
  case ChooseTrackState:
  case RaceLoadingState:
  case RaceIntroState:
    break;
  case RaceCountDownState:
    stepCountDown();
    break;
  case RaceMenuState:
    break;
  case RaceOutroState:
    stepRaceOutro();
    break;
  case RaceState:
    stepRace();
    break;
  case QuitState:
  case ControlsState:
  case ChampionshipStandingsState:
  case ChampionshipPodiumState:
    break;
  case ReplayState:
    stepReplay();
    break;
  }
}

void GameEngine::copySelectedMenuItem(Menu* menu, char* out, unsigned int outSize) {
  if (outSize == 0) {
    return;
  }
  MenuItem* item = menu->getSelection();
  // Always terminated: directory names are listed only when they fit, and a
  // cut name is still a safe title and path component.
  snprintf(out, outSize, "%s", item ? item->getText() : "");
}

void GameEngine::fillMenuWithDirectories(Menu* menu, const char* path) {
  menu->clear();
  menuItemList.clear();
  for (const std::string& name : DirectoryList::subdirectories(path)) {
    MenuItem* item = new MenuItem(name.c_str());
    menuItemList.add(item);
    menu->addItem(item);
  }
}

void GameEngine::fillMenuWithTracks(Menu* menu) {
  menu->clear();
  menuItemList.clear();
  for (const TrackOrder::Entry& entry : trackMenu) {
    MenuItem* item = new MenuItem(entry.name.c_str());
    menuItemList.add(item);
    menu->addItem(item);
  }
}
