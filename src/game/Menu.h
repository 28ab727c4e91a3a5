// Menu: the game's one menu widget, a vertical list of text items centred
// over a darkened band, with a red selection bar that glides to the
// highlighted item, a sway of the highlighted item, and a swoosh in which
// every item slides off sideways before a choice or a step back is handed on.
//
// Keys come in through handleEvent, which only records an action; the game
// collects it with getAction once the swoosh allows. The animation runs at 64
// steps a second of the host's clock and advances only while the menu is
// rendered. Layout coordinates are screen rows before the scroll offsetY.
//
// MenuItem is the text of one entry. The menu never frees its items: the
// game state machine owns them.
#pragma once

#include "Object.h"
#include "Renderable.h"
#include "Set.h"
#include "engine/Engine.h"

class BitmapFont;
class Overlay;

class MenuItem {
public:
  char* text;  // owned copy

  explicit MenuItem(const char* text);
  ~MenuItem();

  MenuItem(const MenuItem&) = delete;
  MenuItem& operator=(const MenuItem&) = delete;

  void setText(const char* text);
  void clear() { setText(""); }
  const char* getText() const { return text; }
};

class Menu : public Renderable, public Object {
public:
  enum Action {
    NoAction = 0,
    Select = 1,
    GoUp = 2,
    GoDown = 3,
    GoBack = 4,
    ToggleLeft = 5,
    ToggleRight = 6,
  };

  // Once the items have slid this far the swoosh stops speeding up: they are
  // off any screen long before, and doubling on would overflow after a long
  // pause between two renders.
  static constexpr int SwooshLimit = 1 << 20;

  int selected;
  int selectionBarY;
  int selectionBarTargetY;
  int selectionBarHeight;
  int lastTime;  // 16.16 seconds of the last animation update; 0 before the first render
  int swooshDirection;
  int swooshAmount;
  int jiggleAmount;
  int jiggleSpeed;
  int jiggleDirection;
  int minY, maxY;  // the darkened band of the last render
  int offsetY;
  int clipMinY;
  bool swooshDone;
  bool snapSelection = false;  // the bar starts on the selection, set by select()
  bool topLevelMenu;
  Action deferredAction;
  Game::Framework* framework;  // the clock; null: the menu stands still; not owned
  BitmapFont* font;            // not owned
  Game::Surface* screen;       // drawn on; the environment moves it to a new screen
  // The frame's 2D layer, whose dimming is done on the frame at its full
  // resolution; null: the menu dims what it is given. Not owned.
  Overlay* overlay = nullptr;
  Set<MenuItem*> items;

  Menu(Object* parent, Game::Framework* _framework, BitmapFont* _font, Game::Surface* _screen);
  virtual ~Menu();

  void clear();
  void addItem(MenuItem* item) { items.add(item); }

  Action handleEvent(Game::Event* event);
  Action getAction();
  void render(const RenderContext& context) override;

  MenuItem* getSelection() const;
  // The selected entry's text into `out`, always terminated and cut to fit
  // (a cut name is still a safe title and path component); "" without a
  // selection, nothing at all when outSize is 0.
  void copySelection(char* out, unsigned int outSize) const;
  MenuItem* getItem(unsigned int index) const;
  int getItemCount() const { return items.getCount(); }
  int getSelectionIndex() const { return selected; }

  // Puts the cursor on an entry (after the items are added): a screen the
  // player comes back to keeps the entry they left it from.
  void select(int index);
  // The items back in place after a choice that stays on this menu; the
  // swoosh that took them off is over.
  void settle();

  void setTopClipping(int y) { clipMinY = y; }
  void setTopLevelMenu(bool t) { topLevelMenu = t; }

  int getSwooshAmount() const { return swooshAmount; }
  int getSelectionRectangleError() const;

  // The menu's clock: the host's ticks in 16.16 seconds, to 1/256 second,
  // wrapping at 2^32 (about 18 hours) instead of overflowing the tick product.
  static unsigned int clockTime(unsigned int ticks, unsigned int ticksPerSecond);

  void animate();
  void atomicStep();
  int getWidth(MenuItem* item) const;
  int getHeight(MenuItem* item) const;
  void renderItem(MenuItem* item, int x, int y, int w, int h, bool isSelected);
  void renderSelectionRectangle(int x, int y, int w, int h);
  void dimScreen(Game::Surface* surface, int minY, int maxY);
};
