// The hand-over to the track editor: it owns its pages and their state; the
// engine makes it when first opened, passes it the state's events, menu
// choices, steps and frames, and leaves it when it asks.
#include "GameEngine.h"

#include "Environment.h"
#include "TrackEditor.h"

void GameEngine::enterTrackEditor() {
  if (!trackEditor) trackEditor = std::make_unique<TrackEditor>(framework, env);
  trackEditor->enter();
}

void GameEngine::handleTrackEditorEvent(Game::Event* event) {
  trackEditor->handleEvent(*event);
  followTrackEditor();
}

void GameEngine::handleTrackEditorAction(Menu::Action action) {
  trackEditor->menuAction(action);
  followTrackEditor();
}

void GameEngine::followTrackEditor() {
  if (trackEditor->takeRequest() == TrackEditor::LeaveRequest) setState(MainMenuState);
}

bool GameEngine::wantsPointer() {
  // The map being edited: a finger drags its points.
  return state == TrackEditorState && trackEditor && trackEditor->getPage() == TrackEditor::EditPage;
}
