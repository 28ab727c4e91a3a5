// GameEngine: the controls screen. Lists the six actions with their key and
// gamepad button; choosing one waits for the new key or button (Escape
// cancels) and saves the bindings to "controls.tag" at once.
#include "GameEngine.h"

#include <cstdio>
#include <string>

#include "BitmapFont.h"
#include "ByteOrder.h"
#include "Car.h"
#include "DamagedFile.h"
#include "Environment.h"
#include "TagFile.h"

void GameEngine::describeBinding(const Controls& c, Controls::Action action, char* out, size_t size) {
  char key[24], button[16];
  Controls::describeKey(c.getKey(action), key, sizeof key);
  Controls::describeButton(c.getButton(action), button, sizeof button);
  snprintf(out, size, "%s: %s, %s", Controls::actionName(action), key, button);
}

void GameEngine::enterControlsState(int selection) {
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
  if (selection > 0 && selection < menu->getItemCount()) menu->selected = selection;
}

void GameEngine::handleControlsAction(Menu::Action action, MenuItem* item) {
  if (action == Menu::GoBack) {
    setState(SettingsMenuState);
    return;
  }
  if (action != Menu::Select) return;
  if (item == &menuItemDefaults) {
    controls.reset();
    saveControls();
    enterControlsState(Controls::ActionCount);
    return;
  }
  for (int i = 0; i < Controls::ActionCount; i++) {
    if (item == menuItemBindings[i]) rebindAction = i;
  }
}

void GameEngine::captureBinding(Game::Event* event) {
  const int action = rebindAction;
  if (event->type == Game::Event::KeyPressEvent && event->key.code == KeyEscape) {
    enterControlsState(action);  // cancelled: the binding and its file stay
    return;
  }
  if (event->type == Game::Event::KeyPressEvent) {
    controls.bindKey(Controls::Action(action), event->key.code);
  } else if (event->type == Game::Event::JoystickButtonEvent && event->joyButton.state != 0) {
    controls.bindButton(Controls::Action(action), event->joyButton.button);
  } else {
    return;  // releases and stick movements do not bind
  }
  saveControls();
  // Choosing swept the menu away; it comes back on the same entry.
  enterControlsState(action);
}

void GameEngine::loadControls() {
  const char* found = framework->findResource("controls.tag", true);
  if (!found || !found[0]) return;
  const std::string path = found;
  bool damaged = false;
  controls.load(path.c_str(), &damaged);
  if (damaged && DamagedFile::setAside(path.c_str(), "Controls")) controls.reset();
}

void GameEngine::saveControls() {
  env->saveFile("controls.tag", "Controls", [this](WriteTagFile& file) { return controls.write(file); });
}

// "difficulty.tag": one tag, id 0, holding the difficulty as a little-endian
// 32-bit number. A missing or damaged file gives Normal.
void GameEngine::loadDifficulty() {
  difficulty = Car::Normal;
  const char* found = framework->findResource("difficulty.tag", true);
  if (!found || !found[0]) return;
  const std::string path = found;
  // A save cut short by a killed game left its temporary beside the file.
  WriteTagFile::removeStaleTemporaries(path.c_str());
  TagFile file(path.c_str(), TagFile::MaxRecordFileBytes);
  unsigned char data[4];
  const int id = file.readTag();
  bool whole = file.file && id == 0 && file.getDataSize() == 4 && file.readWhole(data, 4);
  const int value = whole ? static_cast<int32_t>(ByteOrder::readLE32(data)) : -1;
  whole = whole && value >= 0 && value < Car::DifficultyCount && file.readTag() < 0 && !file.endedInsideATag();
  if (whole) {
    difficulty = value;
  } else {
    // A missing file is no damage; setAside leaves it alone.
    DamagedFile::setAside(path.c_str(), "Difficulty");
  }
}

void GameEngine::saveDifficulty() {
  env->saveFile("difficulty.tag", "Difficulty", [this](WriteTagFile& file) {
    unsigned char data[4];
    ByteOrder::writeLE32(data, static_cast<uint32_t>(difficulty));
    return file.writeTag(0, data, 4, 0);
  });
}

void GameEngine::renderControls(Game::Surface* screen) {
  screen->clear(0);
  if (rebindAction >= 0) {
    const int h = static_cast<int>(env->font->getHeight());
    env->font->renderText(screen, Controls::actionName(Controls::Action(rebindAction)), 8, 48, 0xffff);
    env->font->renderText(screen, "Press a key or button", 16, 48 + h + 2, emphasisColor);
    env->font->renderText(screen, "Escape cancels", 16, 48 + 2 * (h + 2), emphasisColor);
  } else {
    env->getMenu()->render(env->getRenderContext());
  }
  renderTitle(screen, "Controls");
}
