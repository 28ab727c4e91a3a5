// What the player hears through whole games on the headless framework, the
// audio taken at the SDL host's pace (a 2048-frame buffer every 93 ms):
// the loudest mix the settings allow neither wraps nor passes -1 dB of full
// scale, a damage or recharge tile's sound plays whole while the car stays on
// the tile, and the results go on with music after their jingle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "AudioMeter.h"
#include "Car.h"
#include "Environment.h"
#include "GameEngine.h"
#include "GameTestData.h"
#include "HeadlessListener.h"
#include "Mixer.h"
#include "ModBuilder.h"
#include "ModFile.h"
#include "TrackBuilder.h"
#include "WavBuilder.h"

namespace {

typedef GameEngine E;

// A song holding one note on all four channels, its instrument a loop whose
// every byte is `value`: `value` 127 is a full-scale positive step on every
// channel; 0 is a song of silence.
bool writeSteadySong(const std::string& file, int8_t value) {
  ModBuilder b;
  b.addInstrument(1, 64, 64, 0, 64);
  for (int ch = 0; ch < 4; ch++) b.set(0, 0, ch, 1, 428, 0, 0);
  const ModBuilder::Bytes bytes = b.bytes();
  ModSong song;
  if (!ModFile::readModule(song, bytes.data(), bytes.size()) || !song.sample[0]) return false;
  Game::SampleChunk* wave = song.sample[0]->sample;
  std::memset(wave->data, value, size_t(wave->bytes));
  return ModFile::writePacked(song, file.c_str());
}

// Through the menus into the race's countdown: Single Race, the first car,
// the first track, the intro.
void toCountdown(HeadlessListener& l) {
  l.entry(0);
  l.entry(0);
  l.entry(0);
  l.frames(3);
  l.key(E::KeyReturn, 1);
}

}  // namespace

TEST(GameSound, TheLoudestMixNeverWrapsNorPassesTheCeiling) {
  // Every source at the top of its range and of the same sign, both volumes
  // at the top: the sum is far over full scale and must come out at the
  // limiter's ceiling, never wrapped round to negative values.
  GameTestData data;
  ASSERT_TRUE(writeSteadySong(data.file("music/menu.mod.tag"), 127));
  ASSERT_TRUE(writeSteadySong(data.file("tracks/oval/music.mod.tag"), 127));
  for (const char* car : {"arrow", "blade"})
    data.write(std::string("cars/") + car + "/engine.wav", constantWav8(4000, 255));
  HeadlessListener l(data.path);
  l.start();
  l.frames(60);
  l.setVolumes(64, 64);
  ASSERT_EQ(l.env()->getSfxVolume(), 64);
  ASSERT_EQ(l.env()->getMusicVolume(), 64);
  l.mark();
  toCountdown(l);
  l.host.pressKey(E::KeyA);
  l.seconds(6);
  ASSERT_EQ(l.engine()->getState(), E::RaceState);
  const AudioLevel level = AudioLevel::of(l.heard);
  EXPECT_LE(level.peak, 29204) << "-1 dB of full scale";
  EXPECT_GE(level.peak, 29000) << "the test's sum does reach the ceiling";
  EXPECT_GE(*std::min_element(l.heard.begin(), l.heard.end()), 0) << "a sum of positive frames never wraps";
}

TEST(GameSound, ATilesSoundPlaysWholeWhileTheCarStaysOnIt) {
  struct Case {
    const char* name;
    unsigned char tile;
    int rate;  // the game plays the sound at this rate
    Game::SampleChunk* (Environment::*sound)() const;
  } cases[] = {
      {"damage", 32, 8192, &Environment::getDamageSound},
      {"recharge", 18, 11025, &Environment::getRechargeSound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The whole road is that tile, so the car sits on it from the grid on.
    GameTestData data;
    TrackBuilder track;
    for (unsigned char& t : track.tiles)
      if (t != 0 && t != 32) t = c.tile;
    data.addTrack("oval", track);
    ASSERT_TRUE(TrackBuilder::makeDirectories(data.file("sound")));
    data.write("sound/damage.wav", constantWav8(3 * 8192, 200));
    data.write("sound/recharge.wav", constantWav8(3 * 11025, 200));
    HeadlessListener l(data.path);
    l.start();
    l.frames(60);
    toCountdown(l);
    for (int i = 0; i < 600 && l.engine()->getState() != E::RaceState; i++) l.frame();
    ASSERT_EQ(l.engine()->getState(), E::RaceState);
    Game::SampleChunk* sound = (l.env()->*c.sound)();
    ASSERT_NE(sound, nullptr);
    // Two seconds on the tile, no key pressed: the sound runs on from where
    // it was; a restart on every step would never get past the first buffer.
    int furthest = 0, frames = 0;
    for (int i = 0; i < 125; i++) {
      l.frame();
      const Channel::Snapshot s = l.env()->getSfxChannel()->getSnapshot();
      if (s.sample == sound) furthest = std::max(furthest, s.pos), frames++;
    }
    EXPECT_GT(frames, 100) << "the sound is playing";
    EXPECT_GT(furthest, c.rate) << "more than a second of it was heard";
  }
}

TEST(GameSound, TheResultsGoOnWithTheMenuSongAfterTheirJingle) {
  GameTestData data;
  ASSERT_TRUE(writeSteadySong(data.file("music/menu.mod.tag"), 40));
  ASSERT_TRUE(writeSteadySong(data.file("music/results.mod.tag"), 0));
  HeadlessListener l(data.path);
  l.start();
  l.frames(60);
  toCountdown(l);
  for (int i = 0; i < 2 && !l.env()->getCars().getItem(0)->aiEnabled; i++) l.key(E::KeyR, 1);
  for (int i = 0; i < 600 * 60 && l.engine()->getState() != E::RaceOutroState; i++) l.frame();
  ASSERT_EQ(l.engine()->getState(), E::RaceOutroState);
  l.seconds(1);
  EXPECT_STREQ(l.env()->getScheduledMusicName(), data.file("music/results.mod.tag").c_str());
  l.seconds(7);
  l.mark();
  l.seconds(5);
  ASSERT_EQ(l.engine()->getState(), E::RaceOutroState) << "still on the results";
  EXPECT_STREQ(l.env()->getScheduledMusicName(), data.file("music/menu.mod.tag").c_str());
  const AudioLevel level = AudioLevel::of(l.heard);
  EXPECT_GT(level.rmsDb, -40) << "music, not silence";
  EXPECT_LT(level.silentFrames, l.heard.size() / 100);
}
