// The hand-over to the track editor: it owns its pages and their state; the
// engine makes it when first opened, passes it the state's events, menu
// choices, steps and frames, and leaves it when it asks. The browser's game
// builds no tracks (AddOns), so it has no editor to hand over to: its entry
// says where the editor is, and none of the editor's code (nor the track
// compiler it checks with) is linked into the page.
#include "GameEngine.h"

#include "BitmapFont.h"
#include "Environment.h"

#ifndef __EMSCRIPTEN__
#include <cstdio>
#include <string>
#include <vector>

#include "AddOns.h"
#include "DirectoryList.h"
#include "TrackEditor.h"
#endif

void GameEngine::returnToTrackEditor() {
  if (!testDriving) return;
  testDriving = false;
  // The main menu was set up (the race put away, its music) and is passed
  // through; the entry it keeps is still the editor's.
  const int selection = choices.mainMenuSelection;
  menuItems.mainMenu.setText("Main Menu");
  setState(TrackEditorState);
  choices.mainMenuSelection = selection;
}

#ifdef __EMSCRIPTEN__

void GameEngine::enterTrackEditor() { env->getMenu()->clear(); }

void GameEngine::handleTrackEditorEvent(Game::Event* event) {
  if (event->type == Game::Event::KeyPressEvent &&
      (event->key.code == KeyEscape || event->key.code == KeyReturn || event->key.code == KeyA ||
       event->key.code == KeyZ))
    setState(MainMenuState);
}

void GameEngine::handleTrackEditorAction(Menu::Action, MenuItem*) {}

void GameEngine::stepTrackEditor() {}

void GameEngine::renderTrackEditor(Game::Surface* screen) {
  screen->clear(0);
  renderTitle(screen, "Track Editor");
  const int h = static_cast<int>(env->getFont()->getHeight());
  env->getFont()->renderText(screen, "The track editor is in the", 8, 64, 0xffff);
  env->getFont()->renderText(screen, "game for the desktop.", 8, 64 + h, 0xffff);
  env->getFont()->renderText(screen, "Return or Escape: back", 8, 64 + 3 * h, emphasisColor);
}

void GameEngine::TrackEditorDeleter::operator()(TrackEditor*) const {}

bool GameEngine::wantsPointer() { return false; }

#else

void GameEngine::enterTrackEditor() {
  if (!trackEditor) trackEditor.reset(new TrackEditor(framework, env));
  trackEditor->enter();
}

void GameEngine::handleTrackEditorEvent(Game::Event* event) {
  trackEditor->handleEvent(*event);
  followTrackEditor();
}

void GameEngine::handleTrackEditorAction(Menu::Action action, MenuItem*) {
  trackEditor->menuAction(action);
  followTrackEditor();
}

void GameEngine::stepTrackEditor() { trackEditor->step(); }

void GameEngine::renderTrackEditor(Game::Surface* screen) { trackEditor->render(screen); }

void GameEngine::TrackEditorDeleter::operator()(TrackEditor* editor) const { delete editor; }

void GameEngine::followTrackEditor() {
  switch (trackEditor->takeRequest()) {
  case TrackEditor::NoRequest:
    break;
  case TrackEditor::LeaveRequest:
    setState(MainMenuState);
    break;
  case TrackEditor::TestDriveRequest:
    startTestDrive(TimeTrialMode);
    break;
  case TrackEditor::RaceItRequest:
    startTestDrive(SingleRaceMode);
    break;
  }
}

void GameEngine::startTestDrive(Mode raceMode) {
  std::string refusal;
  if (!AddOns::prepareTrack(framework, trackEditor->getName(), refusal)) {
    fprintf(stderr, "Add-on track refused: %s\n", refusal.c_str());
    trackEditor->refuseTestDrive(refusal);
    return;
  }
  // The car last chosen, or the first there is.
  if (!choices.car[0]) {
    const std::vector<std::string> cars = DirectoryList::subdirectories(framework->findResource("cars", true));
    if (cars.empty()) {
      trackEditor->refuseTestDrive("No car to drive");
      return;
    }
    snprintf(choices.car, sizeof choices.car, "%s", cars.front().c_str());
  }
  snprintf(choices.track, sizeof choices.track, "%s", trackEditor->getName().c_str());
  choices.trackIndex = -1;
  mode = raceMode;
  testDriving = true;
  // The race menu's way out leads back to the editor, and says so.
  menuItems.mainMenu.setText("Track Editor");
  setState(RaceLoadingState);
}

bool GameEngine::wantsPointer() {
  // The map being edited: a finger drags its points.
  return state == TrackEditorState && trackEditor && trackEditor->getPage() == TrackEditor::EditPage;
}

#endif
