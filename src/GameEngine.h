// The game's side of the host interface. It grows into the whole game; for
// now it keeps the base class's empty bodies so that the host runs end to end.
#pragma once

#include "engine/Engine.h"

class GameEngine : public Game::Engine {
public:
  explicit GameEngine(Game::Framework* framework);
  ~GameEngine() override;
};
