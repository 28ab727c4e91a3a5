/*
 * Runs one screen in two modes, told apart by rebindAction: -1 shows the menu of bindings, an
 * action's index shows the prompt and waits for input. enter refills the menu and returns to -1,
 * handleAction sets the index, and capture changes the binding, saves and calls enter again.
 * attach must come before enter, save and render, which all use env.
 */
#include "ControlsScreen.h"

#include <cstdio>
#include <string>

#include "BitmapFont.h"
#include "DamagedFile.h"
#include "Environment.h"
#include "TagFile.h"

ControlsScreen::ControlsScreen(Game::Framework* f, Controls& c)
    : framework(f), controls(c), menuItemDefaults("Defaults") {
  // Labels stay empty until enter writes them. The same objects go back into the menu each time,
  // so handleAction can tell an entry by its address.
  for (MenuItem*& item : menuItemBindings) item = new MenuItem("");
}

ControlsScreen::~ControlsScreen() {
  for (MenuItem* item : menuItemBindings) delete item;
}

void ControlsScreen::describeBinding(const Controls& c, Controls::Action action, char* out, size_t size) {
  char key[24], button[16];
  Controls::describeKey(c.getKey(action), key, sizeof key);
  Controls::describeButton(c.getButton(action), button, sizeof button);
  snprintf(out, size, "%s: %s, %s", Controls::actionName(action), key, button);
}

void ControlsScreen::enter(int selection) {
  rebindAction = -1;
  controls.releaseAll();
  Menu* menu = env->getMenu();
  menu->clear();
  for (int i = 0; i < Controls::ActionCount; i++) {
    char text[64];
    describeBinding(controls, Controls::Action(i), text, sizeof text);
    menuItemBindings[i]->setText(text);
    menu->addItem(menuItemBindings[i]);
  }
  menu->addItem(&menuItemDefaults);
  // With six actions, 1 to 6 are accepted, 6 being Defaults; anything else leaves the selection as
  // the menu has it.
  if (selection > 0 && selection < menu->getItemCount()) menu->selected = selection;
}

void ControlsScreen::handleAction(Menu::Action action, MenuItem* item) {
  if (action != Menu::Select) return;
  if (item == &menuItemDefaults) {
    controls.reset();
    save();
    enter(Controls::ActionCount);
    return;
  }
  for (int i = 0; i < Controls::ActionCount; i++) {
    if (item == menuItemBindings[i]) rebindAction = i;
  }
}

void ControlsScreen::capture(const Game::Event* event) {
  // The engine checks capturing() before calling, so this is a valid action index.
  const int action = rebindAction;
  // Tested before the general key branch, so Escape can never be bound here.
  if (event->type == Game::Event::KeyPressEvent && event->key.code == Game::Event::KeyEscape) {
    enter(action);  // cancelled: the binding and its file stay
    return;
  }
  if (event->type == Game::Event::KeyPressEvent) {
    controls.bindKey(Controls::Action(action), event->key.code);
  } else if (event->type == Game::Event::JoystickButtonEvent && event->joyButton.state != 0) {
    controls.bindButton(Controls::Action(action), event->joyButton.button);
  } else {
    return;  // releases and stick movements do not bind
  }
  save();
  // Choosing swept the menu away; it comes back on the same entry.
  enter(action);
}

void ControlsScreen::load() {
  const char* found = framework->findResource("controls.tag", true);
  if (!found || !found[0]) return;
  // The host reuses findResource's buffer on the next lookup, so the path is copied.
  const std::string path = found;
  bool damaged = false;
  controls.load(path.c_str(), &damaged);
  if (damaged && DamagedFile::setAside(path.c_str(), "Controls")) controls.reset();
}

void ControlsScreen::save() {
  env->saveFile("controls.tag", "Controls", [this](WriteTagFile& file) { return controls.write(file); });
}

void ControlsScreen::render(Game::Surface* screen, Game::Surface::Pixel emphasis) const {
  screen->clear(0);
  if (rebindAction >= 0) {
    // For a font height of 10 the prompts land at y 60 and 72.
    const int h = static_cast<int>(env->getFont()->getHeight());
    env->getFont()->renderText(screen, Controls::actionName(Controls::Action(rebindAction)), 8, 48, 0xffff);
    env->getFont()->renderText(screen, "Press a key or button", 16, 48 + h + 2, emphasis);
    env->getFont()->renderText(screen, "Escape cancels", 16, 48 + 2 * (h + 2), emphasis);
  } else {
    env->getMenu()->render(env->getRenderContext());
  }
}
