// The state machine as a table: every transition of the game's flow, driven
// through the headless framework from a fresh start, with the music asked for
// and the mute state of the effect channels after it.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <functional>
#include <vector>

#include "Car.h"
#include "GameFixture.h"
#include "Menu.h"
#include "Track.h"
#include "World.h"

namespace {

typedef GameEngine E;

// These names are relative to the data directory, because music() strips that prefix before the
// comparison.
const char* menuMusic = "music/menu.mod.tag";
const char* trackMusic = "tracks/oval/music.mod.tag";
const char* resultsMusic = "music/results.mod.tag";

// Writes finishing times straight into car 0, so that a row reaches the results without driving
// the laps. It needs a loaded race, and the engine acts on the times when frames run afterwards.
void finishPlayer(GameFixture& g) {
  Car* car = g.env()->getCars().getItem(0);
  car->bestLapTime = 21000;
  car->raceTime = 110000;
}

// One transition: the script starts at the main menu with one frame already run, and the other
// fields say what must hold once it returns. An empty music string checks for silence, unlike
// null; muted and exits are checked for each row.
struct Row {
  const char* name;
  std::function<void(GameFixture&)> script;
  E::State expected;
  const char* music;  // null: not checked
  bool muted;
  int exits;
};

// Each row runs in a game of its own, so the rows don't depend on their order. The numbers given
// to chooseEntry() count Downs from the selected entry; in the race menu 0 continues, 1 restarts,
// 2 opens the settings and 3 goes to the main menu.
const Row rows[] = {
    {"FirstFrameReachesMainMenu", [](GameFixture&) {}, E::MainMenuState, menuMusic, false, 0},
    {"EscapeBeforeFirstFrameExits",
     [](GameFixture& g) {
       // The test has already run a first frame by now, so the game is restarted to get an engine
       // that has run none.
       g.host.stop();
       g.host.start();
       // The key reaches the engine before its first frame: still idle.
       Game::Event e(Game::Event::KeyPressEvent);
       e.key.code = E::KeyEscape;
       g.host.engine->handleEvent(&e);
     },
     E::IdleState, nullptr, false, 1},
    {"SingleRaceToCarChoice", [](GameFixture& g) { g.chooseEntry(0); }, E::ChooseCarState, menuMusic, false, 0},
    {"SettingsFromMainMenu", [](GameFixture& g) { g.chooseEntry(GameFixture::Settings); }, E::SettingsMenuState, menuMusic, false, 0},
    {"Help", [](GameFixture& g) { g.chooseEntry(GameFixture::Help); }, E::HelpState, menuMusic, false, 0},
    {"Credits", [](GameFixture& g) { g.chooseEntry(GameFixture::Credits); }, E::CreditsState, menuMusic, false, 0},
    {"Quit", [](GameFixture& g) { g.chooseEntry(GameFixture::Quit); }, E::QuitState, menuMusic, false, 1},
    {"CreditsReturnToMainMenu",
     [](GameFixture& g) {
       g.chooseEntry(GameFixture::Credits);
       g.choose(E::KeyReturn);
     },
     E::MainMenuState, menuMusic, false, 0},
    {"HelpAToMainMenu",
     [](GameFixture& g) {
       g.chooseEntry(GameFixture::Help);
       g.choose(E::KeyA);  // the page on the ground
       // The first A turned the page, so it takes a second one to leave.
       g.choose(E::KeyA);
     },
     E::MainMenuState, menuMusic, false, 0},
    {"SettingsSelectGoesBack",
     [](GameFixture& g) {
       g.chooseEntry(GameFixture::Settings);
       // Return falls on the first entry, the effects volume, which opens no screen of its own;
       // here it means going back.
       g.choose(E::KeyReturn);
     },
     E::MainMenuState, menuMusic, false, 0},
    {"SettingsEscapeGoesBack",
     [](GameFixture& g) {
       g.chooseEntry(GameFixture::Settings);
       g.choose(E::KeyEscape);
     },
     E::MainMenuState, menuMusic, false, 0},
    {"CarChoiceSelect",
     [](GameFixture& g) {
       g.chooseEntry(0);
       g.chooseEntry(1);
     },
     E::ChooseTrackState, menuMusic, false, 0},
    {"CarChoiceBack",
     [](GameFixture& g) {
       g.chooseEntry(0);
       g.choose(E::KeyEscape);
     },
     E::MainMenuState, menuMusic, false, 0},
    {"TrackChoiceSelect",
     [](GameFixture& g) {
       g.chooseEntry(0);
       g.chooseEntry(0);
       // Not choose(), whose 14 frames would run on past the loading state.
       g.host.pressAndReleaseKey(E::KeyReturn);
       // Frame by frame until the swoosh ends: the loading screen shows for
       // one frame before the next one loads the race.
       for (int i = 0; i < 14; i++) {
         g.host.advanceTicks(16);
         g.host.frame();
         g.host.renderDueAudio();
         if (g.engine()->getState() == E::RaceLoadingState) break;
       }
     },
     E::RaceLoadingState, "", true, 0},
    {"TrackChoiceBack",
     [](GameFixture& g) {
       g.chooseEntry(0);
       g.chooseEntry(0);
       g.choose(E::KeyZ);
     },
     E::ChooseCarState, menuMusic, false, 0},
    {"LoadingToIntro", [](GameFixture& g) { g.startRace(); }, E::RaceIntroState, trackMusic, true, 0},
    {"IntroReturnToCountDown",
     [](GameFixture& g) {
       g.startRace();
       g.choose(E::KeyReturn);
     },
     E::RaceCountDownState, trackMusic, false, 0},
    {"CountDownEndsInRace", [](GameFixture& g) { g.toRace(); }, E::RaceState, trackMusic, false, 0},
    {"CountDownEscapeToRaceMenu",
     [](GameFixture& g) {
       g.startRace();
       g.choose(E::KeyReturn);
       // Just 14 frames, or 224 ms, have passed since Return started the countdown, so Escape
       // arrives while it still runs.
       g.choose(E::KeyEscape);
     },
     E::RaceMenuState, trackMusic, true, 0},
    {"RaceEscapeToRaceMenu",
     [](GameFixture& g) {
       g.toRace();
       g.choose(E::KeyEscape);
     },
     E::RaceMenuState, trackMusic, true, 0},
    {"FinishToResults",
     [](GameFixture& g) {
       g.toRace();
       finishPlayer(g);
       // The engine has to run before it notices the times finishPlayer() wrote.
       g.frames(2);
     },
     E::RaceOutroState, resultsMusic, true, 0},
    {"RaceMenuContinue",
     [](GameFixture& g) {
       g.toRace();
       g.choose(E::KeyEscape);
       g.chooseEntry(0);
     },
     E::RaceState, trackMusic, false, 0},
    {"RaceMenuRestart",
     [](GameFixture& g) {
       g.toRace();
       g.choose(E::KeyEscape);
       g.chooseEntry(1);
     },
     E::RaceCountDownState, trackMusic, false, 0},
    {"RaceMenuSettings",
     [](GameFixture& g) {
       g.toRace();
       g.choose(E::KeyEscape);
       // The race menu mutes the effects and its settings lift that again; the next row expects
       // the mute to return on the way back.
       g.chooseEntry(2);
     },
     E::SettingsMenuState, trackMusic, false, 0},
    {"RaceMenuSettingsBack",
     [](GameFixture& g) {
       g.toRace();
       g.choose(E::KeyEscape);
       g.chooseEntry(2);
       g.choose(E::KeyEscape);
     },
     E::RaceMenuState, trackMusic, true, 0},
    {"RaceMenuMainMenu",
     [](GameFixture& g) {
       g.toRace();
       g.choose(E::KeyEscape);
       g.chooseEntry(3);
     },
     E::MainMenuState, menuMusic, false, 0},
    {"RaceMenuBack",
     [](GameFixture& g) {
       g.toRace();
       g.choose(E::KeyEscape);
       // The second Escape does what Continue does: back to the race, with the effects on.
       g.choose(E::KeyEscape);
     },
     E::RaceState, trackMusic, false, 0},
    {"ResultsConfirm",
     [](GameFixture& g) {
       g.toRace();
       finishPlayer(g);
       g.frames(2);
       // A race menu reached from the results keeps the results music, while one opened during the
       // race keeps the track's.
       g.choose(E::KeyReturn);
     },
     E::RaceMenuState, resultsMusic, true, 0},
    {"ContinueAfterFinishBackToResults",
     [](GameFixture& g) {
       g.toRace();
       finishPlayer(g);
       g.frames(2);
       g.choose(E::KeyReturn);
       // The same entry that resumes a running race leads back to the results here, since the
       // player's car has finished.
       g.chooseEntry(0);
     },
     E::RaceOutroState, resultsMusic, true, 0},
    {"RestartAfterResultsBringsTheTrackMusicBack",
     [](GameFixture& g) {
       g.toRace();
       finishPlayer(g);
       g.frames(2);
       g.choose(E::KeyReturn);
       g.chooseEntry(1);
     },
     E::RaceCountDownState, trackMusic, false, 0},
    {"MainMenuAfterResults",
     [](GameFixture& g) {
       g.toRace();
       finishPlayer(g);
       g.frames(2);
       g.choose(E::KeyReturn);
       g.chooseEntry(3);
     },
     E::MainMenuState, menuMusic, false, 0},
    {"TrackThatFailsToLoadBackToMainMenu",
     [](GameFixture& g) {
       // The file is cut to four bytes after the game has started, so the track is still on offer
       // in the menu and fails when the race loads it.
       g.data.write("tracks/oval/track.trk", {'T', 'A', 'G', '1'});
       g.startRace();
     },
     // Loading muted the effects; only a countdown lifts that again.
     E::MainMenuState, menuMusic, true, 0},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in Row's namespace. Without
// it a failing row would be printed as raw bytes instead of its name.
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

class GameFlowTest : public ::testing::TestWithParam<Row> {};

// The checks after the script are non-fatal, so one failing row reports state, music, mute and
// exits together.
TEST_P(GameFlowTest, Transition) {
  const Row& row = GetParam();
  GameFixture g;
  g.start();
  row.script(g);
  EXPECT_EQ(g.engine()->getState(), row.expected);
  if (row.music) {
    EXPECT_EQ(g.music(), row.music);
  }
  EXPECT_EQ(g.effectsMuted(), row.muted);
  EXPECT_EQ(g.host.exitCount, row.exits);
}

// GoogleTest wants test names that are unique and made of letters, digits and underscores, which
// limits what Row::name may hold.
INSTANTIATE_TEST_SUITE_P(Rows, GameFlowTest, ::testing::ValuesIn(rows),
                         [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

// Every screen with a way back, left with each of the two back keys.
struct BackRow {
  // Joined with the key's name to form the test's name, so the limits on Row::name hold here too.
  const char* name;
  // Must end on the screen in `at`; either back key then has to lead to `back`.
  std::function<void(GameFixture&)> reach;
  E::State at;
  E::State back;
};

const BackRow backRows[] = {
    {"MainMenu", [](GameFixture&) {}, E::MainMenuState, E::MainMenuState},  // top level: no way back
    {"Settings", [](GameFixture& g) { g.chooseEntry(GameFixture::Settings); }, E::SettingsMenuState, E::MainMenuState},
    {"Controls",
     [](GameFixture& g) {
       g.chooseEntry(GameFixture::Settings);
       // Entry 4 is Controls, the last of the five settings offered from the main menu.
       g.chooseEntry(4);
     },
     E::ControlsState, E::SettingsMenuState},
    {"Help", [](GameFixture& g) { g.chooseEntry(GameFixture::Help); }, E::HelpState, E::MainMenuState},
    {"Credits", [](GameFixture& g) { g.chooseEntry(GameFixture::Credits); }, E::CreditsState, E::MainMenuState},
    {"CarChoice", [](GameFixture& g) { g.chooseEntry(0); }, E::ChooseCarState, E::MainMenuState},
    {"TrackChoice",
     [](GameFixture& g) {
       g.chooseEntry(0);
       g.chooseEntry(0);
     },
     E::ChooseTrackState, E::ChooseCarState},
    {"RaceMenu",
     [](GameFixture& g) {
       g.toRace();
       // This Escape opens the race menu; the key under test then has to close it.
       g.choose(E::KeyEscape);
     },
     E::RaceMenuState, E::RaceState},
    {"RaceSettings",
     [](GameFixture& g) {
       g.toRace();
       g.choose(E::KeyEscape);
       g.chooseEntry(2);
     },
     E::SettingsMenuState, E::RaceMenuState},
};

// Pairs each screen with each back key: nine rows and two keys make 18 tests.
class BackKeys : public ::testing::TestWithParam<std::tuple<BackRow, int>> {};

TEST_P(BackKeys, LeaveTheScreen) {
  const BackRow& row = std::get<0>(GetParam());
  const int key = std::get<1>(GetParam());
  GameFixture g;
  g.start();
  row.reach(g);
  // Fatal, since a back key pressed on the wrong screen would prove nothing.
  ASSERT_EQ(g.engine()->getState(), row.at);
  g.choose(key);
  EXPECT_EQ(g.engine()->getState(), row.back);
  // Counts most for the main menu row, where a back key must neither leave the screen nor quit the
  // game.
  EXPECT_EQ(g.host.exitCount, 0);
}

INSTANTIATE_TEST_SUITE_P(Screens, BackKeys,
                         ::testing::Combine(::testing::ValuesIn(backRows), ::testing::Values(int(E::KeyEscape), int(E::KeyZ))),
                         [](const ::testing::TestParamInfo<std::tuple<BackRow, int>>& info) {
                           // Gives names such as RaceMenuEscape and RaceMenuZ.
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) == E::KeyEscape ? "Escape" : "Z");
                         });

// Back from a screen the main menu or the settings opened, the cursor is on
// the entry the player chose it by, drawn there at once.
TEST(GameFlow, TheCursorStaysOnTheEntryAfterTheScreenItOpened) {
  struct Case {
    int entry;
    E::State opened;
  } cases[] = {{GameFixture::Help, E::HelpState}, {GameFixture::Credits, E::CreditsState},
               {GameFixture::Settings, E::SettingsMenuState}, {GameFixture::SingleRace, E::ChooseCarState}};
  GameFixture g;
  g.start();
  // One Menu object serves the screens in turn, so the pointer is kept while the entries behind it
  // change.
  Menu* menu = g.env()->getMenu();
  for (const Case& c : cases) {
    // The cursor is still on the previous case's entry and chooseEntry() counts from there, so
    // each case first goes back to the top.
    g.toFirstEntry();
    g.chooseEntry(c.entry);
    ASSERT_EQ(g.engine()->getState(), c.opened);
    g.choose(E::KeyEscape);
    ASSERT_EQ(g.engine()->getState(), E::MainMenuState);
    EXPECT_EQ(menu->getSelectionIndex(), c.entry) << "entry " << c.entry;
    g.frames(1);
    // Zero means the selection bar already stands at its target and isn't still sliding towards
    // it.
    EXPECT_EQ(menu->getSelectionRectangleError(), 0) << "entry " << c.entry;
    // Entry 0 is left out when it is the selected one, because a selected entry sways and has no
    // fixed place to check.
    if (c.entry != 0) {
      EXPECT_TRUE(g.menuEntryShown(0)) << "the first entry went off the menu";
    }
  }
  // The controls screen goes back to the settings with its own entry chosen.
  g.toFirstEntry();
  g.chooseEntry(GameFixture::Settings);
  // The count is taken with the settings open: five entries give four Downs, which end on
  // Controls.
  g.chooseEntry(menu->getItemCount() - 1);
  ASSERT_EQ(g.engine()->getState(), E::ControlsState);
  g.choose(E::KeyEscape);
  ASSERT_EQ(g.engine()->getState(), E::SettingsMenuState);
  // Compared by address: the menu holds the engine's own item objects, not copies.
  EXPECT_EQ(menu->getSelection(), &g.engine()->getMenuItems().controls);
}

// The track menu lists the tracks as the order file beside them says, each
// with its difficulty, and a choice races the track it names.
TEST(GameFlow, TheTrackMenuFollowsTheOrderFile) {
  GameTestData::Options options;
  options.tracks = {"dust", "oval"};
  GameFixture g(options);
  // Names one track of the two. It puts oval ahead of dust, which alphabetical order would place
  // first, and the unlisted dust follows.
  const std::string order = "oval easy\n";
  // Written before start(), so that the file is there when the game lists its tracks.
  g.data.write("tracks/order.txt", std::vector<unsigned char>(order.begin(), order.end()));
  g.start();
  g.chooseEntry(GameFixture::SingleRace);
  g.chooseEntry(0);
  ASSERT_EQ(g.engine()->getState(), E::ChooseTrackState);
  Menu* menu = g.env()->getMenu();
  ASSERT_EQ(menu->getItemCount(), 2);
  EXPECT_STREQ(menu->getItem(0)->getText(), "oval");
  EXPECT_STREQ(menu->getItem(1)->getText(), "dust");
  g.frames(1);
  const int y = int(g.env()->getBigFont()->getHeight()) + 4;
  bool shown = false;
  // The line starts with the lap's length: look for the difficulty at its end.
  for (int x = 4; x < g.screen()->width && !shown; x++) {
    shown = GameFixture::textAt(g.screen(), g.env()->getFont(), "easy", x, y, 0xffff);
  }
  EXPECT_TRUE(shown);
  g.chooseEntry(1);
  g.frames(3);
  // Both the name and the index must follow the menu's order, in which dust is entry 1.
  EXPECT_STREQ(g.engine()->getChoices().track, "dust");
  EXPECT_EQ(g.engine()->getAllTracks().getItem(g.engine()->getChoices().trackIndex),
            g.engine()->getAllTracks().getItem(1));
}

// A state change leaves two traces, its time and the state before it. Both are noted first and
// must be the same after the main menu is set again.
TEST(GameFlow, SetStateToCurrentStateDoesNothing) {
  GameFixture g;
  g.start();
  E* e = g.engine();
  const int changed = probe(e).stateChangeTime();
  E::State old = probe(e).oldState();
  g.host.advanceTicks(100);  // a change now would note a later time
  probe(e).setState(E::MainMenuState);
  EXPECT_EQ(probe(e).stateChangeTime(), changed);
  EXPECT_EQ(probe(e).oldState(), old);
}

// Both lists end with "Controls"; only the race menu's leaves out the AI drivers.
TEST(GameFlow, SettingsFromRaceMenuHaveNoAiDriversEntry) {
  GameFixture g;
  g.start();
  g.chooseEntry(GameFixture::Settings);
  Menu* menu = g.env()->getMenu();
  ASSERT_EQ(menu->getItemCount(), 5);
  EXPECT_EQ(menu->getItem(2), &g.engine()->getMenuItems().aiCount);
  EXPECT_EQ(menu->getItem(3), &g.engine()->getMenuItems().difficulty);
  EXPECT_EQ(menu->getItem(4), &g.engine()->getMenuItems().controls);
  g.choose(E::KeyEscape);
  // toRace() begins with toFirstEntry(), which is needed here because the cursor stands on
  // Settings.
  g.toRace();
  g.choose(E::KeyEscape);
  g.chooseEntry(2);
  ASSERT_EQ(g.engine()->getState(), E::SettingsMenuState);
  // Five entries less the drivers and the difficulty leave three, so Controls moves from index 4
  // to 2.
  ASSERT_EQ(menu->getItemCount(), 3);
  EXPECT_EQ(menu->getItem(1), &g.engine()->getMenuItems().musicVolume);
  EXPECT_EQ(menu->getItem(2), &g.engine()->getMenuItems().controls);
}

// The difficulty: changed by keys in the settings, saved at once in a file
// of its own (the settings file keeps its 40 bytes), read at the next start,
// and given to every computer driver of the next race. A damaged file gives
// Normal.
TEST(GameFlow, DifficultyIsSavedReadAndDrivesTheComputerCars) {
  // Outlives the first game, so that the later ones can be given the Easy file it wrote, whole or
  // damaged.
  std::vector<unsigned char> saved;
  {
    GameFixture g;
    g.start();
    EXPECT_EQ(g.engine()->getChoices().difficulty, Car::Normal);
    g.chooseEntry(GameFixture::Settings);
    // Three Downs pass the two volumes and the number of drivers to reach the difficulty at index
    // 3.
    for (int i = 0; i < 3; i++) {
      g.host.pressAndReleaseKey(E::KeyDown);
      g.frames(1);
    }
    g.host.pressAndReleaseKey(E::KeyRight);  // Normal -> Hard
    g.frames(1);
    EXPECT_EQ(g.engine()->getChoices().difficulty, Car::Hard);
    EXPECT_STREQ(g.engine()->getMenuItems().difficulty.getText(), "Difficulty: Hard");
    g.host.pressAndReleaseKey(E::KeyRight);  // stays Hard
    g.frames(1);
    EXPECT_EQ(g.engine()->getChoices().difficulty, Car::Hard);
    for (int i = 0; i < 3; i++) {
      g.host.pressAndReleaseKey(E::KeyLeft);  // down to Easy, and no further
      g.frames(1);
    }
    EXPECT_EQ(g.engine()->getChoices().difficulty, Car::Easy);
    // Read before stop(), which shows that the choice was saved when it was made and not on exit.
    saved = g.data.read("difficulty.tag");
    ASSERT_FALSE(saved.empty());
    g.host.stop();
    EXPECT_EQ(g.data.read("settings.tag").size(), 40u);
  }
  {
    GameFixture g;
    g.data.write("difficulty.tag", saved);
    g.start();
    EXPECT_EQ(g.engine()->getChoices().difficulty, Car::Easy);
    g.startRace();
    // With the player's car alone, the loop below would check nothing and still pass.
    ASSERT_GT(g.env()->getCars().getCount(), 1);
    EXPECT_FALSE(g.env()->getCars().getItem(0)->driver.holdsLine);  // the player's own car
    for (int i = 1; i < g.env()->getCars().getCount(); i++) {
      const Car::Driver& d = g.env()->getCars().getItem(i)->driver;
      EXPECT_TRUE(d.holdsLine) << i;
      EXPECT_GE(d.reaction, 3) << i;  // Easy: slow to react
      EXPECT_GT(d.topSpeed, 0) << i;
    }
  }
  // One file of wrong bytes, and one that lacks just its last byte. The first block asserts that
  // saved isn't empty, so end() - 1 is valid here.
  const std::vector<unsigned char> damaged[] = {std::vector<unsigned char>(37, 0xff),
                                                 std::vector<unsigned char>(saved.begin(), saved.end() - 1)};
  for (const std::vector<unsigned char>& damage : damaged) {
    GameFixture g;
    g.data.write("difficulty.tag", damage);
    g.start();
    EXPECT_EQ(g.engine()->getState(), E::MainMenuState);
    EXPECT_EQ(g.engine()->getChoices().difficulty, Car::Normal);
  }
}

TEST(GameFlow, SettingsTogglesStepVolumesAndDrivers) {
  GameFixture g;
  g.start();
  g.chooseEntry(GameFixture::Settings);
  g.host.pressAndReleaseKey(E::KeyRight);  // effects 48 -> 56
  g.frames(1);
  g.host.pressAndReleaseKey(E::KeyDown);
  g.frames(1);
  // Five steps of 8 take the volume from 40 to 0; the sixth press checks that it stops there.
  for (int i = 0; i < 6; i++) {
    g.host.pressAndReleaseKey(E::KeyLeft);  // music 40 -> 0, stays 0
    g.frames(1);
  }
  g.host.pressAndReleaseKey(E::KeyDown);
  g.frames(1);
  // Four presses go from 3 to 7, and the last two check the upper limit.
  for (int i = 0; i < 6; i++) {
    g.host.pressAndReleaseKey(E::KeyRight);  // drivers 3 -> 7, stays 7
    g.frames(1);
  }
  EXPECT_EQ(g.env()->getSfxVolume(), 56);
  EXPECT_EQ(g.env()->getMusicVolume(), 0);
  EXPECT_EQ(g.env()->getAiCount(), 7);
}

TEST(GameFlow, RaceLoadsTrackAndUnloadsItInMainMenu) {
  GameFixture g;
  g.start();
  g.startRace();
  EXPECT_TRUE(g.engine()->getRace().loaded);
  EXPECT_NE(g.env()->getTrack()->land, nullptr);
  EXPECT_EQ(g.env()->getWorld()->getRenderableSet().getCount(), 2);
  // The player's car and the three computer drivers of the default setting.
  EXPECT_EQ(g.env()->getCars().getCount(), 4);
  g.choose(E::KeyReturn);
  g.choose(E::KeyEscape);
  g.chooseEntry(3);
  ASSERT_EQ(g.engine()->getState(), E::MainMenuState);
  EXPECT_EQ(g.env()->getTrack()->land, nullptr);
  EXPECT_EQ(g.env()->getCars().getCount(), 0);
  EXPECT_EQ(g.env()->getWorld()->getRenderableSet().getCount(), 0);
}

// However the player leaves a race, its cars go with it. They hang in the
// world beside the car menu's loaded cars, and the world would keep one left
// behind until the game ends; so the world's count is what tells.
TEST(GameFlow, EveryWayOutOfARaceFreesItsCars) {
  struct Way {
    const char* name;
    // A plain function pointer will do, as the lambdas capture nothing. A failed ASSERT inside one
    // ends that lambda alone, so the loop checks the state again after the call.
    void (*leave)(GameFixture& g);  // from the race intro to the main menu
  };
  const Way ways[] = {
      {"race menu, main menu",
       [](GameFixture& g) {
         g.choose(E::KeyReturn);
         g.choose(E::KeyEscape);
         g.chooseEntry(3);
       }},
      {"restart, then main menu",
       [](GameFixture& g) {
         g.choose(E::KeyReturn);
         g.choose(E::KeyEscape);
         g.chooseEntry(1);
         ASSERT_EQ(g.engine()->getState(), E::RaceCountDownState);
         g.choose(E::KeyEscape);
         g.chooseEntry(3);
       }},
      {"results, main menu",
       [](GameFixture& g) {
         // Drives the race by keys to its end instead of writing the times with finishPlayer(), so
         // the cars have really run their laps.
         ASSERT_TRUE(g.driveToFinish());
         g.choose(E::KeyReturn);
         g.chooseEntry(3);
       }},
  };
  GameFixture g;
  g.start();
  g.env()->setAiCount(2);
  // The count before the first race is the baseline each way out must return to. The same game
  // goes through the three ways, so a car left behind by one would also upset the next.
  const int loaded = g.env()->getWorld()->children.getCount();
  ASSERT_EQ(loaded, g.engine()->getAllCars().getCount());
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    g.startRace();
    // Two computer drivers and the player.
    ASSERT_EQ(g.env()->getCars().getCount(), 3);
    EXPECT_EQ(g.env()->getWorld()->children.getCount(), loaded + 3);
    way.leave(g);
    ASSERT_EQ(g.engine()->getState(), E::MainMenuState);
    EXPECT_EQ(g.env()->getCars().getCount(), 0);
    EXPECT_EQ(g.env()->getWorld()->children.getCount(), loaded);
  }
}

}  // namespace

namespace {

TEST(GameFlow, CarAndTrackMenusAreSortedAndSkipNamesTooLongForAPath) {
  GameTestData::Options options;
  // The name of 64 characters is the one left out, so three of the four cars are listed.
  options.cars = {"zeta", "alpha", "Mid", std::string(64, 'x')};
  options.tracks = {"oval", "bend"};
  GameFixture g(options);
  g.start();
  EXPECT_EQ(g.engine()->getAllCars().getCount(), 3);
  EXPECT_EQ(g.engine()->getAllTracks().getCount(), 2);
  g.chooseEntry(0);
  Menu* menu = g.env()->getMenu();
  ASSERT_EQ(menu->getItemCount(), 3);
  // Names sort by character code, so the capital M (77) comes before the small a (97).
  EXPECT_STREQ(menu->getItem(0)->getText(), "Mid");
  EXPECT_STREQ(menu->getItem(1)->getText(), "alpha");
  EXPECT_STREQ(menu->getItem(2)->getText(), "zeta");
  g.chooseEntry(1);
  EXPECT_STREQ(g.engine()->getChoices().car, "alpha");
  ASSERT_EQ(menu->getItemCount(), 2);
  EXPECT_STREQ(menu->getItem(0)->getText(), "bend");
  g.chooseEntry(1);
  EXPECT_STREQ(g.engine()->getChoices().track, "oval");
  EXPECT_EQ(g.engine()->getChoices().trackIndex, 1);
}

TEST(GameFlow, SelectedNamesAreAlwaysTerminated) {
  GameFixture g;
  g.start();
  Menu menu(nullptr, g.env()->getFramework(), g.env()->getFont(), g.env()->getScreen());
  MenuItem longName(std::string(100, 'n').c_str());
  menu.addItem(&longName);
  char out[64];
  // The fill leaves no zero byte in out, so a terminator found later was written by
  // copySelection().
  memset(out, 'x', sizeof out);
  menu.copySelection(out, sizeof out);
  // 64 bytes hold 63 characters and the terminator; the other 37 of the 100 are cut off.
  EXPECT_EQ(strlen(out), 63u);
  MenuItem shortName("oval");
  Menu other(nullptr, g.env()->getFramework(), g.env()->getFont(), g.env()->getScreen());
  // out still holds the 63 letters from before, so an empty string afterwards shows that the call
  // writes a terminator even with nothing selected.
  other.copySelection(out, sizeof out);  // no selection
  EXPECT_STREQ(out, "");
  other.addItem(&shortName);
  other.copySelection(out, sizeof out);
  EXPECT_STREQ(out, "oval");
}

}  // namespace
