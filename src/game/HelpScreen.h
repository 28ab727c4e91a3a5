// HelpScreen: the keys, and on its second page the ground's tiles, each with
// its picture (from the first installed track that has it), then energy,
// wrecks and self-driving. Return, A or Right turn the page on, Left back;
// Escape or Z leave, and so does Return on the last page. The keys shown are
// the player's own.
#pragma once

#include "engine/Engine.h"

class Controls;
class Environment;

class HelpScreen {
public:
  static constexpr int Pages = 2;
  static constexpr int TileCount = 5;

  HelpScreen(Game::Framework* framework, const Controls& controls) : framework(framework), controls(controls) {}
  ~HelpScreen() { dropTiles(); }
  HelpScreen(const HelpScreen&) = delete;
  HelpScreen& operator=(const HelpScreen&) = delete;

  // The environment the pictures are loaded in; set once it exists.
  void attach(Environment* environment) { env = environment; }

  // The first page, with the ground's pictures loaded for the second.
  void enter();
  // The pictures go as the player leaves.
  void dropTiles();
  // A key on the help; true when it leaves the help.
  bool handleEvent(const Game::Event* event);
  // The page; the caller draws the title (pageTitle) over it.
  void render(Game::Surface* screen, Game::Surface::Pixel emphasis) const;
  const char* pageTitle() const { return page == 1 ? "Help: Ground" : "Help"; }

  int getPage() const { return page; }

private:
  Game::Framework* framework;
  const Controls& controls;
  Environment* env = nullptr;
  int page = 0;
  Game::Surface* tiles[TileCount] = {};

  void renderKeys(Game::Surface* screen, Game::Surface::Pixel emphasis) const;
  void renderGround(Game::Surface* screen, Game::Surface::Pixel emphasis) const;
  // Draws the picture shrunk (or grown) to size x size at (x, y).
  static void renderScaledPicture(Game::Surface* screen, const Game::Surface* picture, int x, int y, int size);
};
