// What each state draws, the last step of every frame. The menu screens end
// with the menu drawing itself over what is behind it.
#include "Environment.h"
#include "GameEngine.h"

Game::Surface::Pixel GameEngine::getEmphasisColor(Game::Surface* screen) const {
  const Game::PixelFormat& f = screen->format;
  return Game::Surface::Pixel((((1u << f.rsize) - 1) << f.rshift) & 0xFFFF);
}

void GameEngine::renderScreen(Game::Surface* screen) {
  Menu* menu = env->getMenu();
  switch (state) {
    case IdleState:
    case LoadingState:
      break;
    case MainMenuState:
      screen->clear(0);
      if (logo) screen->renderTransparentSurface(logo, screen->width / 2 - logo->width / 2, screen->height / 3 - logo->height, 0xFFFF);
      menu->render(env->getWorld());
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
