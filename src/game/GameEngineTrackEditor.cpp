// The hand-over to the track editor: it owns its pages and their state; the
// engine makes it when first opened, passes it the state's events, menu
// choices, steps and frames, and leaves it when it asks.
#include "GameEngine.h"

#include "BitmapFont.h"
#include "Environment.h"

#include <cstdio>
#include <string>
#include <vector>

#include "AddOns.h"
#include "DirectoryList.h"
#include "TrackEditor.h"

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
