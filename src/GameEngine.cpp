/*
 * Lets the host create the engine through a function with C linkage.
 */
#include "GameEngine.h"

GameEngine::GameEngine(Game::Framework* f) : Game::Engine(f) {}

GameEngine::~GameEngine() {}

extern "C" Game::Engine* CreateEngine(Game::Framework* framework, int, char**) {
  return new GameEngine(framework);
}
