// The game's own songs and sounds as the player hears them: the whole game on
// the headless framework over a copy of the content build's data directory,
// the audio taken at the SDL host's pace, a race's first 20 seconds with the
// player's car driving itself. RMS and peak stand in for loudness here; the
// README's table is measured with an R128 meter (scripts/measure-loudness.sh).
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "AudioMeter.h"
#include "Car.h"
#include "Environment.h"
#include "GameEngine.h"
#include "HeadlessListener.h"
#include "TempDirectory.h"

namespace {

typedef GameEngine E;

class ContentSound : public ::testing::Test {
protected:
  TempDirectory data;

  void SetUp() override {
    ASSERT_TRUE(data.copyContent(SKIMMER_CONTENT_DATA_DIR));
  }

  // The race's first 20 s from the countdown on, at the volumes given (-1:
  // the defaults).
  AudioLevel raceStart(int sfx, int music) {
    HeadlessListener l(data.path());
    l.start();
    l.frames(120);
    if (sfx >= 0) l.setVolumes(sfx, music);
    l.entry(0);
    l.entry(0);
    l.entry(0);
    l.frames(3);
    l.key(E::KeyReturn, 1);
    l.mark();
    for (int i = 0; i < 2 && !l.env()->getCars().getItem(0)->aiEnabled; i++) l.key(E::KeyR, 1);
    l.seconds(20);
    EXPECT_EQ(l.engine()->getState(), E::RaceState);
    return AudioLevel::of(l.heard);
  }
};

TEST_F(ContentSound, ARaceStartsAtAGamesLevelAndTheLoudestSettingsStayUnderTheCeiling) {
  // About -20 LUFS on two speakers at the defaults is an RMS near -23 dBFS
  // for these songs; before the mix was set up for it, -42.
  const AudioLevel defaults = raceStart(-1, -1);
  EXPECT_GT(defaults.rmsDb, -26);
  EXPECT_LT(defaults.rmsDb, -20);
  EXPECT_LE(defaults.peak, 29204);
  const AudioLevel loudest = raceStart(Environment::MaxVolume, Environment::MaxVolume);
  EXPECT_GT(loudest.rmsDb, defaults.rmsDb + 1);
  EXPECT_LE(loudest.peakDb, -1.0) << loudest.peak;
}

}  // namespace
