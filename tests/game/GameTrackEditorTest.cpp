// The track editor as a player meets it: from the main menu by keys, a track
// drawn, a problem seen at its cell and mended, the track saved by name and
// opened again; a point dragged with the pointer.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "GameFixture.h"
#include "ReadOnlyDirectory.h"
#include "TrackEditor.h"
#include "TrackEditorView.h"

namespace {

using E = GameEngine;

// The songs the editor's tracks name, which the test data has none of: the
// menu's placeholder under their names.
void withSongs(GameFixture& g) {
  const std::vector<unsigned char> song = g.data.read("music/menu.mod.tag");
  for (const char* name : {"meadow", "desert"}) g.data.write(std::string("music/") + name + ".mod.tag", song);
}

TrackEditor* openNewTrack(GameFixture& g) {
  g.start();
  g.frames(60);
  g.chooseEntry(GameFixture::Editor);
  EXPECT_EQ(g.engine()->getState(), E::TrackEditorState);
  TrackEditor* editor = g.engine()->getTrackEditor();
  if (!editor) return nullptr;
  EXPECT_EQ(editor->getPage(), TrackEditor::OpenPage);
  g.chooseEntry(0);  // "New Track"
  EXPECT_EQ(editor->getPage(), TrackEditor::EditPage);
  return editor;
}

void key(GameFixture& g, int code, int frames = 2) {
  g.host.pressAndReleaseKey(code);
  g.frames(frames);
}

std::string readText(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

// The game on test data with the songs the editor's tracks name.
class GameTrackEditor : public ::testing::Test {
protected:
  GameFixture g;
  void SetUp() override { withSongs(g); }
  // The pointer's button pressed, moved or released at (x, y), then a frame.
  void at(Game::Event::Type type, int x, int y) {
    Game::Event e(type);
    e.pointer.x = x;
    e.pointer.y = y;
    e.pointer.button = 1;
    g.host.pushEvent(e);
    g.frames(1);
  }
};

// What an author would write by hand for the track the test draws.
const char* const Drawn =
    "; Loop: drawn in the track editor.\n"
    "theme desert\n"
    "music meadow\n"
    "width 16\n"
    "border 4\n"
    "\n"
    "point 128 168\n"
    "point 168 166 width 18\n"
    "point 188 128\n"
    "point 88 90\n"
    "point 68 128\n"
    "point 88 166\n"
    "\n"
    "gates 25 50 75\n";

TEST_F(GameTrackEditor, AWholeEditByKeys) {
  TrackEditor* editor = openNewTrack(g);
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(editor->getCheck().ok()) << editor->getCheck().problems[0].message;

  // A smaller loop: the north side's two points go, the second point widens.
  for (int i = 0; i < 3; i++) key(g, 'n');
  key(g, 'x');
  key(g, 'x');
  ASSERT_EQ(editor->getModel().pointCount(), 6);
  key(g, 'b');
  key(g, 'b');
  key(g, '=');
  key(g, '=');
  EXPECT_EQ(editor->getModel().point(1).width, 18);
  // The theme, in the look mode.
  for (int i = 0; i < 3; i++) key(g, 'm');
  ASSERT_EQ(editor->getMode(), TrackEditor::LookMode);
  key(g, E::KeyRight);
  EXPECT_EQ(editor->getModel().layout().theme, "desert");
  key(g, 'm');
  ASSERT_EQ(editor->getMode(), TrackEditor::PointMode);
  g.frames(20);
  EXPECT_TRUE(editor->getCheck().ok()) << editor->getCheck().problems[0].message;

  // The west end held to the right, over the east side: the road crosses
  // itself, and the problem is marked at the cell it names.
  for (int i = 0; i < 3; i++) key(g, 'n');
  ASSERT_EQ(editor->getSelectedPoint(), 4);
  g.press(E::KeyRight);
  g.frames(1);
  EXPECT_EQ(editor->getModel().point(4).x, 69) << "one cell a press";
  for (int i = 0; i < 400 && editor->getModel().point(4).x <= 200; i++) g.frames(1);
  g.release(E::KeyRight);
  g.frames(20);
  EXPECT_GT(editor->getModel().point(4).x, 200);
  EXPECT_LT(editor->getModel().point(4).x, 208) << "faster when held, a few cells a frame at most";
  const TrackEditorCheck& check = editor->getCheck();
  ASSERT_FALSE(check.ok());
  const TrackEditorCheck::Problem* found = nullptr;
  for (const TrackEditorCheck::Problem& p : check.problems)
    if (p.message.find("crosses itself") != std::string::npos) found = &p;
  ASSERT_NE(found, nullptr) << check.problems[0].message;
  const TrackEditorCheck::Problem& crossing = *found;
  EXPECT_EQ(crossing.message.find("the road crosses itself at cell " + std::to_string(crossing.cx) + "," +
                                  std::to_string(crossing.cy)),
            0u)
      << crossing.message;
  ASSERT_TRUE(crossing.placed);
  // Its cross, red at its middle on some frame (it blinks).
  const TrackEditorView& view = editor->getView();
  const int x = view.originX + (2 * crossing.cx + 1) * view.num / (2 * view.den);
  const int y = view.originY + (2 * crossing.cy + 1) * view.num / (2 * view.den);
  bool marked = false;
  for (int i = 0; i < 60 && !marked; i++) {
    g.frames(1);
    uint8_t r, gr, b;
    g.screen()->format.makeRGB(g.screen()->getPixel(x, y), &r, &gr, &b);
    marked = r > 200 && gr < 80 && b < 80;
  }
  EXPECT_TRUE(marked) << "no red cross at " << x << "," << y;

  // Mended: the held move was one edit, and one undo takes it back.
  key(g, 'u', 20);
  EXPECT_EQ(editor->getModel().point(4).x, 68);
  EXPECT_TRUE(editor->getCheck().ok());

  // Saved by name, as an author would have written it.
  key(g, 's');
  ASSERT_EQ(editor->getPage(), TrackEditor::NamePage);
  g.host.typeText("Loop");
  g.frames(2);
  key(g, E::KeyReturn);
  ASSERT_EQ(editor->getPage(), TrackEditor::EditPage);
  EXPECT_EQ(editor->getName(), "Loop");
  EXPECT_FALSE(editor->isChanged());
  EXPECT_EQ(readText(g.data.file("tracks/Loop.track")), Drawn);
  EXPECT_FALSE(g.data.exists("tracks/Loop.track.tmp"));

  // Test Drive: a time trial on it, driven by its keys to the end, and from
  // the race menu back to the map as it was.
  key(g, 'd', 3);
  ASSERT_EQ(g.engine()->getState(), E::RaceIntroState);
  EXPECT_EQ(g.engine()->getMode(), E::TimeTrialMode);
  EXPECT_STREQ(g.engine()->getChoices().track, "Loop");
  ASSERT_TRUE(g.driveToFinish());
  EXPECT_FALSE(g.engine()->getTimeTrial().laps().empty());
  g.choose(E::KeyReturn);  // the results: the race menu
  EXPECT_STREQ(g.env()->getMenu()->getItem(3)->getText(), "Track Editor");
  g.chooseEntry(3);  // where "Main Menu" stands in other races
  ASSERT_EQ(g.engine()->getState(), E::TrackEditorState);
  EXPECT_STREQ(g.engine()->getMenuItems().mainMenu.getText(), "Main Menu");
  EXPECT_EQ(editor->getPage(), TrackEditor::EditPage);
  EXPECT_EQ(editor->getModel().source("Loop"), Drawn);
  EXPECT_EQ(editor->getSelectedPoint(), 4);
  EXPECT_EQ(g.music(), "music/menu.mod.tag");

  // Saved, Escape leaves at once; the list then offers the track.
  key(g, E::KeyEscape, 20);
  ASSERT_EQ(g.engine()->getState(), E::MainMenuState);
  EXPECT_EQ(g.env()->getMenu()->getSelectionIndex(), GameFixture::Editor);
  g.chooseEntry(0);
  ASSERT_EQ(g.engine()->getState(), E::TrackEditorState);
  ASSERT_GE(g.env()->getMenu()->getItemCount(), 2);
  EXPECT_STREQ(g.env()->getMenu()->getItem(1)->getText(), "Loop");
  g.chooseEntry(1);
  ASSERT_EQ(editor->getPage(), TrackEditor::EditPage);
  EXPECT_EQ(editor->getName(), "Loop");
  EXPECT_EQ(editor->getModel().source("Loop"), Drawn);

  // And the track menu offers it beside the shipped one.
  key(g, E::KeyEscape, 20);
  ASSERT_EQ(g.engine()->getState(), E::MainMenuState);
  g.toFirstEntry();
  g.chooseEntry(GameFixture::SingleRace);
  g.chooseEntry(0);
  ASSERT_EQ(g.engine()->getState(), E::ChooseTrackState);
  bool listed = false;
  for (int i = 0; i < g.env()->getMenu()->getItemCount(); i++)
    listed = listed || std::string(g.env()->getMenu()->getItem(i)->getText()) == "Loop";
  EXPECT_TRUE(listed);
}

TEST_F(GameTrackEditor, UnsavedEditsAskBeforeLeavingAndNamesAreChecked) {
  TrackEditor* editor = openNewTrack(g);
  ASSERT_NE(editor, nullptr);
  key(g, E::KeyUp);
  key(g, E::KeyEscape);
  EXPECT_EQ(g.engine()->getState(), E::TrackEditorState) << "the first Escape only warns";
  EXPECT_NE(editor->getNotice().find("Escape again"), std::string::npos);
  // A shipped track's name, and no name at all, are refused.
  key(g, 's');
  key(g, E::KeyReturn);
  EXPECT_EQ(editor->getNotice(), "Type a name first");
  g.host.typeText("oval");
  g.frames(2);
  key(g, E::KeyReturn);
  EXPECT_EQ(editor->getNotice(), "A shipped track has that name");
  EXPECT_FALSE(g.data.exists("tracks/oval.track"));
  // Characters a file name should not hold are not typed.
  for (int i = 0; i < 4; i++) key(g, E::KeyBackspace);
  g.host.typeText("a/b.c d");
  g.frames(2);
  EXPECT_EQ(editor->getTypedName(), "abcd");
  key(g, E::KeyEscape);
  EXPECT_EQ(editor->getPage(), TrackEditor::EditPage);
  key(g, E::KeyEscape);
  key(g, E::KeyEscape, 20);
  EXPECT_EQ(g.engine()->getState(), E::MainMenuState);
}

TEST_F(GameTrackEditor, ADamagedSourceIsRefusedWithItsReasonAndTheListStays) {
  const std::string bad = "theme meadow\nmusic meadow\npoint 10 10\npoint 20 20\npoint 30 x\n";
  g.data.write("tracks/Broken.track", std::vector<unsigned char>(bad.begin(), bad.end()));
  g.start();
  g.frames(60);
  g.chooseEntry(GameFixture::Editor);
  TrackEditor* editor = g.engine()->getTrackEditor();
  ASSERT_NE(editor, nullptr);
  ASSERT_EQ(g.env()->getMenu()->getItemCount(), 2);
  EXPECT_STREQ(g.env()->getMenu()->getItem(1)->getText(), "Broken");
  testing::internal::CaptureStderr();
  g.chooseEntry(1);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(editor->getPage(), TrackEditor::OpenPage);
  EXPECT_NE(editor->getNotice().find("Broken.track:5: bad y \"x\""), std::string::npos) << editor->getNotice();
  EXPECT_NE(said.find("Broken.track:5: bad y"), std::string::npos) << said;
  // The list is still there to choose from.
  g.chooseEntry(0);
  EXPECT_EQ(editor->getPage(), TrackEditor::EditPage);
}

TEST_F(GameTrackEditor, AFailedSaveSaysSoAndKeepsTheEdits) {
  TrackEditor* editor = openNewTrack(g);
  ASSERT_NE(editor, nullptr);
  key(g, E::KeyUp);
  {
    ReadOnlyDirectory readOnly(g.data.file("tracks"));
    ASSERT_TRUE(readOnly.active());
    key(g, 's');
    g.host.typeText("Stuck");
    g.frames(2);
    key(g, E::KeyReturn);
  }
  EXPECT_EQ(editor->getNotice(), "Not saved");
  ASSERT_NE(g.env()->getSaveFailure(), nullptr);
  EXPECT_NE(std::string(g.env()->getSaveFailure()).find("track"), std::string::npos) << g.env()->getSaveFailure();
  EXPECT_FALSE(g.data.exists("tracks/Stuck.track"));
  EXPECT_FALSE(g.data.exists("tracks/Stuck.track.tmp"));
  EXPECT_TRUE(editor->isChanged());
  EXPECT_EQ(editor->getPage(), TrackEditor::NamePage);
  // Writable again, the same Return saves.
  key(g, E::KeyReturn);
  EXPECT_TRUE(g.data.exists("tracks/Stuck.track"));
  EXPECT_FALSE(editor->isChanged());
}

TEST_F(GameTrackEditor, APointIsDraggedWithThePointer) {
  TrackEditor* editor = openNewTrack(g);
  ASSERT_NE(editor, nullptr);
  key(g, 'v');  // the close view, two pixels a cell
  const TrackEditorView& view = editor->getView();
  ASSERT_EQ(view.num, 2);
  const TrackEditorModel::Point start = editor->getModel().point(0);
  const int x = view.originX + start.x * 2 + 1, y = view.originY + start.y * 2 + 1;
  at(Game::Event::PointerButtonPressedEvent, x + 2, y - 1);
  for (int i = 1; i <= 4; i++) at(Game::Event::PointerMoveEvent, x, y - 4 * i);
  // Released further on than the last move: where it is released counts.
  at(Game::Event::PointerButtonReleasedEvent, x, y - 20);
  g.frames(10);
  EXPECT_EQ(editor->getModel().point(0).x, start.x);
  EXPECT_EQ(editor->getModel().point(0).y, start.y - 10);
  EXPECT_TRUE(editor->getCheck().ok());
  // The whole drag is one edit.
  key(g, 'u');
  EXPECT_EQ(editor->getModel().point(0), start);
  EXPECT_FALSE(editor->getModel().canUndo());
}

// A tap picks the point nearest the finger without moving it: a finger is
// coarse, and the point under it may lie a few pixels off.
TEST_F(GameTrackEditor, ATapSelectsAPointWithoutMovingIt) {
  TrackEditor* editor = openNewTrack(g);
  ASSERT_NE(editor, nullptr);
  const TrackEditorView& view = editor->getView();
  const TrackEditorModel::Point second = editor->getModel().point(1);
  // The far view: half a pixel a cell; the tap three pixels off the point.
  ASSERT_EQ(view.num * 2, view.den);
  const int x = view.originX + (second.x * 2 + 1) / 4 + 3, y = view.originY + (second.y * 2 + 1) / 4 - 2;
  at(Game::Event::PointerButtonPressedEvent, x, y);
  at(Game::Event::PointerButtonReleasedEvent, x, y);
  g.frames(4);
  EXPECT_EQ(editor->getSelectedPoint(), 1);
  EXPECT_EQ(editor->getModel().point(1), second);
  EXPECT_FALSE(editor->getModel().canUndo());
}

}  // namespace

namespace {

// Race It, as a player meets it: offered once the computer drivers have
// finished the saved track in their test races (run while the editor goes on
// drawing), a race against them driven by the player's keys to the end, and
// back to the map; a change takes the offer back until the track is saved.
TEST_F(GameTrackEditor, RaceItOnceTheDriversFinishTheSavedTrack) {
  TrackEditor* editor = openNewTrack(g);
  ASSERT_NE(editor, nullptr);
  key(g, 'r');
  EXPECT_EQ(g.engine()->getState(), E::TrackEditorState) << "not offered before the track is saved";
  EXPECT_EQ(editor->getNotice(), "Save it first: the drivers try the saved track");
  key(g, E::KeyRight, 20);  // one cell east: a track of its own
  key(g, 's');
  g.host.typeText("Ring");
  g.frames(2);
  key(g, E::KeyReturn);
  ASSERT_EQ(editor->getName(), "Ring");
  EXPECT_EQ(editor->getDrivers(), TrackEditor::DriversChecking);
  EXPECT_EQ(editor->getDriversText().rfind("Checking the drivers...", 0), 0u) << editor->getDriversText();
  // The editor answers its keys while they race: the zoom changes and back.
  key(g, 'v');
  EXPECT_EQ(editor->getZoom(), 1);
  key(g, 'v');
  EXPECT_EQ(editor->getDrivers(), TrackEditor::DriversChecking);
  for (int i = 0; i < 20000 && editor->getDrivers() == TrackEditor::DriversChecking; i++) g.frames(1);
  ASSERT_EQ(editor->getDrivers(), TrackEditor::DriversFinish) << editor->getDriversText();
  EXPECT_EQ(editor->getDriversText(), "The drivers finish it: R races them");

  key(g, 'r', 3);
  ASSERT_EQ(g.engine()->getState(), E::RaceIntroState);
  EXPECT_EQ(g.engine()->getMode(), E::SingleRaceMode);
  EXPECT_STREQ(g.engine()->getChoices().track, "Ring");
  EXPECT_GT(g.env()->getCars().getCount(), 1) << "computer drivers on the grid";
  ASSERT_TRUE(g.driveToFinish());
  g.choose(E::KeyReturn);  // the results: the race menu
  EXPECT_STREQ(g.env()->getMenu()->getItem(3)->getText(), "Track Editor");
  g.chooseEntry(3);
  ASSERT_EQ(g.engine()->getState(), E::TrackEditorState);
  EXPECT_EQ(editor->getPage(), TrackEditor::EditPage);
  EXPECT_EQ(editor->getName(), "Ring");
  EXPECT_EQ(editor->getDrivers(), TrackEditor::DriversFinish);

  // A change: what the drivers tried is another track.
  key(g, E::KeyLeft, 20);
  EXPECT_EQ(editor->getDrivers(), TrackEditor::DriversUnchecked);
  key(g, 'r');
  EXPECT_EQ(g.engine()->getState(), E::TrackEditorState);
  EXPECT_EQ(editor->getNotice(), "Save it first: the drivers try the saved track");
}

}  // namespace

namespace {

// Cars with no pull never leave the grid: the drivers cannot finish the
// track, the editor says why in the track tool's sentence (the race, the car,
// where it stood, the source line) and Race It is not offered.
TEST(GameTrackEditorDrivers, ATrackTheDriversCannotFinishIsNotRaced) {
  GameTestData::Options options;
  options.cars = {"stone"};
  GameFixture g(options);
  withSongs(g);
  const std::string noPull = "2147483647 0 0\n";
  g.data.write("cars/stone/acceleration.dat", std::vector<unsigned char>(noPull.begin(), noPull.end()));
  TrackEditor* editor = openNewTrack(g);
  ASSERT_NE(editor, nullptr);
  key(g, 's');
  g.host.typeText("Still");
  g.frames(2);
  key(g, E::KeyReturn);
  ASSERT_EQ(editor->getName(), "Still");
  for (int i = 0; i < 20000 && editor->getDrivers() == TrackEditor::DriversChecking; i++) g.frames(1);
  ASSERT_EQ(editor->getDrivers(), TrackEditor::DriversRefused) << editor->getDriversText();
  const std::string& why = editor->getDriversText();
  EXPECT_EQ(why.rfind("Still.track:", 0), 0u) << why;
  EXPECT_NE(why.find(": racing it (plain drivers, seed 1), car 0 did not finish 3 laps: it ended near cell "),
            std::string::npos)
      << why;
  key(g, 'r', 3);
  EXPECT_EQ(g.engine()->getState(), E::TrackEditorState);
  EXPECT_EQ(editor->getNotice(), "The drivers cannot finish it");
}

}  // namespace
