// The music a player hears, with the audio buffers taken at the SDL host's
// pace (a 2048-frame buffer about every 93 ms, several frames apart): the
// screens ask for music in quick succession, and the one asked for last is
// the one that plays.
#include <gtest/gtest.h>

#include "GameFixture.h"
#include "ModBuilder.h"
#include "ModPlayer.h"

namespace {

typedef GameEngine E;

// Real songs, told apart by their channel count: 4 for the menu, 6 for the
// race track, 8 for the results jingle.
void writeSongs(GameFixture& g) {
  ASSERT_TRUE(ModBuilder::writePackedSong(g.data.file("music/menu.mod.tag"), 4));
  ASSERT_TRUE(ModBuilder::writePackedSong(g.data.file("tracks/oval/music.mod.tag"), 6));
  ASSERT_TRUE(ModBuilder::writePackedSong(g.data.file("music/results.mod.tag"), 8));
}

// The parameter shifts the frames against the audio buffers: the frames
// waited on the track choice before choosing.
class RaceStartMusic : public ::testing::TestWithParam<int> {};

TEST_P(RaceStartMusic, TheTracksMusicPlaysFromTheIntro) {
  GameFixture g;
  writeSongs(g);
  g.start();
  g.frames(6);
  ASSERT_TRUE(g.env()->getModPlayer()->playing);
  EXPECT_EQ(g.env()->getModPlayer()->song.channels, 4) << "the menu music";
  g.chooseEntry(0);
  g.chooseEntry(0);
  g.frames(GetParam());
  g.chooseEntry(0);
  g.frames(3);
  ASSERT_EQ(g.engine()->getState(), E::RaceIntroState);
  g.frames(12);  // two buffers at least
  EXPECT_TRUE(g.env()->getModPlayer()->playing);
  EXPECT_EQ(g.env()->getModPlayer()->song.channels, 6) << "the track's music";
  // It plays on into the race.
  g.choose(E::KeyReturn);
  g.frames(200);
  EXPECT_TRUE(g.env()->getModPlayer()->playing);
  EXPECT_EQ(g.env()->getModPlayer()->song.channels, 6);
}

INSTANTIATE_TEST_SUITE_P(Phases, RaceStartMusic, ::testing::Range(0, 6));

TEST(GameMusic, BackToTheMainMenuTheMenuMusicPlaysAgain) {
  GameFixture g;
  writeSongs(g);
  g.start();
  g.startRace();
  g.frames(12);
  ASSERT_EQ(g.env()->getModPlayer()->song.channels, 6);
  g.choose(E::KeyReturn);
  g.throughCountdown();
  g.choose(E::KeyEscape);
  g.chooseEntry(3);  // "Main Menu"
  ASSERT_EQ(g.engine()->getState(), E::MainMenuState);
  g.frames(12);
  EXPECT_TRUE(g.env()->getModPlayer()->playing);
  EXPECT_EQ(g.env()->getModPlayer()->song.channels, 4);
}

// A whole race driven by the scripted pilot: the jingle plays when the
// results appear and stays through them and the race menu; from there the
// main menu brings the menu music back and a restart the track's. The
// parameter is the race menu entry taken.
class ResultsJingle : public ::testing::TestWithParam<int> {};

TEST_P(ResultsJingle, PlaysAtTheResultsAndGivesWayAfter) {
  GameFixture g;
  writeSongs(g);
  g.start();
  g.startRace();
  ASSERT_TRUE(g.driveToFinish());
  g.frames(12);  // two buffers at least
  EXPECT_TRUE(g.env()->getModPlayer()->playing);
  EXPECT_EQ(g.env()->getModPlayer()->song.channels, 8) << "the results jingle";
  g.frames(300);
  EXPECT_EQ(g.env()->getModPlayer()->song.channels, 8) << "still the jingle a while later";
  g.choose(E::KeyReturn);  // the race menu
  ASSERT_EQ(g.engine()->getState(), E::RaceMenuState);
  g.frames(12);
  EXPECT_EQ(g.env()->getModPlayer()->song.channels, 8) << "no new music in the race menu";
  g.chooseEntry(GetParam());
  g.frames(12);
  EXPECT_TRUE(g.env()->getModPlayer()->playing);
  if (GetParam() == 3) {
    ASSERT_EQ(g.engine()->getState(), E::MainMenuState);
    EXPECT_EQ(g.env()->getModPlayer()->song.channels, 4) << "the menu music";
  } else {
    ASSERT_EQ(g.engine()->getState(), E::RaceCountDownState);
    EXPECT_EQ(g.env()->getModPlayer()->song.channels, 6) << "the track's music";
  }
}

INSTANTIATE_TEST_SUITE_P(RaceMenuEntries, ResultsJingle, ::testing::Values(1, 3),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return info.param == 1 ? std::string("Restart") : std::string("MainMenu");
                         });

// Track names up to the one limit race with their own music, however long,
// and two names alike in their first 32 characters keep their own songs.
TEST(GameMusic, LongTrackNamesHaveTheirOwnMusic) {
  const std::string stem(40, 't');
  GameTestData::Options options;
  options.tracks = {stem + "a", stem + "b", std::string(ContentName::MaxLength, 'u')};
  GameFixture g(options);
  const int channels[] = {4, 6, 8};
  for (int i = 0; i < 3; i++) {
    ASSERT_TRUE(ModBuilder::writePackedSong(g.data.file("tracks/" + options.tracks[size_t(i)] + "/music.mod.tag"),
                                            channels[i]));
  }
  g.start();
  for (int i = 0; i < 3; i++) {
    g.startRace(0, i);
    ASSERT_EQ(g.engine()->getState(), E::RaceIntroState) << i;
    ASSERT_EQ(std::string(g.engine()->getChoices().track), options.tracks[size_t(i)]);
    g.frames(12);
    EXPECT_TRUE(g.env()->getModPlayer()->playing) << i;
    EXPECT_EQ(g.env()->getModPlayer()->song.channels, channels[i]) << options.tracks[size_t(i)];
    g.choose(E::KeyReturn);
    g.choose(E::KeyEscape);
    g.chooseEntry(3);  // "Main Menu"
    ASSERT_EQ(g.engine()->getState(), E::MainMenuState);
  }
}

}  // namespace
