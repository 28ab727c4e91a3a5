// The state machine: what entering and leaving each state does, what menu
// actions and keys do in each state, and each state's work in a fixed step.
// Every switch lists the states in their declared order.
#include <cstdint>

#include "Environment.h"
#include "GameEngine.h"
#include "World.h"

namespace {

const int32_t KeyEscape = 27;

bool isKeyPress(const Game::Event* event, int32_t code) {
  // The type is tested first, so key.code is read only from an event that is a key press.
  return event->type == Game::Event::KeyPressEvent && event->key.code == code;
}

}  // namespace

// Moves the engine from one state to another: leaveState runs for the old state, then enterState
// for the new one. A request for the current state returns at once, so nothing is torn down or
// rebuilt. oldState is set before enterState because the main menu reads it to decide about its
// music.
void GameEngine::setState(State newState) {
  if (newState == state) return;
  oldState = state;
  leaveState(state);
  stateChangeTime = static_cast<int>(framework->getTickCount());
  // This must be set before enterState, which may call setState again. Entering LoadingState does
  // so: the inner call has to find LoadingState as the current state, makes it oldState and ends
  // in MainMenuState, and the outer call writes nothing afterwards.
  state = newState;
  enterState(newState);
}

void GameEngine::leaveState(State leaving) {
  switch (leaving) {
    case IdleState:
    case LoadingState:
      break;
    case MainMenuState:
    case CreditsState:
      delete logo;
      // The null matters because enterState deletes logo again before loading the picture anew.
      logo = nullptr;
      break;
    case HelpState:
    case SettingsMenuState:
    case ChooseCarState:
    case ChooseTrackState:
    case RaceLoadingState:
    case RaceIntroState:
    case RaceCountDownState:
    case RaceMenuState:
    case RaceOutroState:
    case RaceState:
    case QuitState:
      break;
  }
}

void GameEngine::enterState(State entered) {
  Menu* menu = env->getMenu();
  switch (entered) {
    case IdleState:
      break;
    case LoadingState:
      // The nested change makes LoadingState the oldState, which is not among the exceptions
      // below, so the menu music is started.
      setState(MainMenuState);
      break;
    case MainMenuState:
      // The items are added anew on every entry, so the list is emptied first.
      menu->clear();
      menu->addItem(&menuItemPractice);
      menu->addItem(&menuItemSettings);
      menu->addItem(&menuItemHelp);
      menu->addItem(&menuItemCredits);
      menu->addItem(&menuItemQuit);
      menu->setTopLevelMenu(true);
      menu->setTopClipping(env->getScreen()->height - 128);
      env->getWorld()->getRenderableSet().clear();
      env->stopSoundEffects();
      // The menu music plays on through the screens reached from the main
      // menu; coming back from anywhere else starts it again.
      if (oldState != CreditsState && oldState != HelpState && oldState != SettingsMenuState &&
          oldState != ChooseCarState) {
        env->scheduleMusicChange(framework->findResource("music/menu.mod.tag", true));
      }
      delete logo;
      logo = env->loadImage("logo.png");
      break;
    case CreditsState:
    case HelpState:
    case SettingsMenuState:
    case ChooseCarState:
    case ChooseTrackState:
    case RaceLoadingState:
    case RaceIntroState:
    case RaceCountDownState:
    case RaceMenuState:
    case RaceOutroState:
    case RaceState:
      break;
    case QuitState:
      framework->exit();
      break;
  }
}

void GameEngine::handleMenuAction(Menu::Action action) {
  if (action != Menu::Select) return;
  MenuItem* selection = env->getMenu()->getSelection();
  switch (state) {
    case IdleState:
    case LoadingState:
      break;
    case MainMenuState:
      // The selection is recognised by its address, so the menu has to hold the engine's own item
      // objects and not copies.
      if (selection == &menuItemQuit) setState(QuitState);
      break;
    case CreditsState:
    case HelpState:
    case SettingsMenuState:
    case ChooseCarState:
    case ChooseTrackState:
    case RaceLoadingState:
    case RaceIntroState:
    case RaceCountDownState:
    case RaceMenuState:
    case RaceOutroState:
    case RaceState:
    case QuitState:
      break;
  }
}

void GameEngine::handleStateEvent(Game::Event* event) {
  switch (state) {
    case IdleState:
      // Escape ends the program straight from the idle state, without passing through QuitState.
      if (isKeyPress(event, KeyEscape)) framework->exit();
      break;
    case LoadingState:
    case MainMenuState:
    case CreditsState:
    case HelpState:
    case SettingsMenuState:
    case ChooseCarState:
    case ChooseTrackState:
    case RaceLoadingState:
    case RaceIntroState:
    case RaceCountDownState:
    case RaceMenuState:
    case RaceOutroState:
    case RaceState:
    case QuitState:
      break;
  }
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
      // Loses one per fixed step and rests at 0: a value of 3 reaches 0 after three steps. The
      // step itself does not change the state.
      if (raceCountDown > 0) raceCountDown--;
      break;
    case RaceMenuState:
    case RaceOutroState:
    case RaceState:
    case QuitState:
      break;
  }
}
