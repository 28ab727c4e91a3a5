// Module playback: each effect family is a table of small songs built byte by
// byte, played through the real mixer one tick per 441 output frames, with the
// channel's period, pitch, volume and position checked after every tick.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <utility>
#include <vector>

#include "Mixer.h"
#include "ModBuilder.h"
#include "ModPlayer.h"
#include "TempFile.h"

namespace {

const int Rate = 22050;
const int FramesPerTick = Rate / 50;
const int TableSpeed = 7;

struct Cell {
  int pattern, row, ch, sampleNumber, period, effect, parameter;
};

// After one tick, on module channel 0.
struct Expect {
  int period;  // ModChannel::amigaPeriod
  int hz;      // mixer channel frequency
  int volume;  // mixer channel volume
  int pos;     // mixer channel position: Any, Idle or the frame
};
const int Any = -2;
const int Idle = -1;

struct EffectCase {
  const char* name;
  std::vector<Cell> cells;
  std::vector<Expect> ticks;
};

// Instruments: 1 at volume 64, 2 at 10, 3 at 62, 4 at 32, all looping 2000
// bytes; 5 a one-shot of 2000 bytes.
ModBuilder songWith(const std::vector<Cell>& cells, int patterns = 1) {
  ModBuilder m;
  m.addInstrument(1, 1000, 64, 0, 1000);
  m.addInstrument(2, 1000, 10, 0, 1000);
  m.addInstrument(3, 1000, 62, 0, 1000);
  m.addInstrument(4, 1000, 32, 0, 1000);
  m.addInstrument(5, 1000, 64, 0, 0);
  m.setPatterns(patterns);
  for (int i = 0; i < patterns; i++) m.orders[i] = uint8_t(i);
  m.songLength = patterns;
  for (const Cell& c : cells) m.set(c.pattern, c.row, c.ch, c.sampleNumber, c.period, c.effect, c.parameter);
  return m;
}

class ModPlayerTest : public ::testing::Test {
protected:
  Mixer mixer{Rate, 6};
  ModPlayer player{&mixer};

  bool load(const ModBuilder& m) { return loadInto(player, m); }

  // The tables below are written for rows of TableSpeed ticks; a classic
  // module itself starts at 6.
  static bool loadInto(ModPlayer& p, const ModBuilder& m) {
    TempFile f("song.mod");
    if (!f.write(m.bytes()) || !p.load(f.c_str())) return false;
    p.songSpeed = TableSpeed;
    return true;
  }

  // Mixes exactly one tick's worth of output: the tick falls on its last frame.
  static void renderTick(Mixer& m) {
    std::vector<int16_t> out(FramesPerTick);
    Game::SampleFormat format(16, 1);
    Game::SampleChunk chunk(&format, reinterpret_cast<Game::Sample8*>(out.data()), FramesPerTick, Rate);
    m.render(&chunk);
  }
  void renderTick() { renderTick(mixer); }

  // Each case plays on a mixer and player of its own.
  static void runCases(const std::vector<EffectCase>& cases) {
    for (const EffectCase& c : cases) {
      SCOPED_TRACE(c.name);
      Mixer m(Rate, 6);
      ModPlayer p(&m);
      ASSERT_TRUE(loadInto(p, songWith(c.cells, 2)));
      p.play();
      for (size_t t = 0; t < c.ticks.size(); t++) {
        SCOPED_TRACE("tick " + std::to_string(t));
        renderTick(m);
        const Expect& e = c.ticks[t];
        const Channel* v = m.getChannel(0);
        EXPECT_EQ(p.channel[0].amigaPeriod, e.period);
        EXPECT_EQ(v->getFrequency(), e.hz);
        EXPECT_EQ(v->getVolume(), e.volume);
        if (e.pos == Idle) {
          EXPECT_FALSE(v->isActive());
        } else if (e.pos != Any) {
          EXPECT_EQ(v->getPosition(), e.pos);
        }
      }
    }
  }

  // (order, row) of every row started within `ticks` ticks, held passes not
  // counted.
  std::vector<std::pair<int, int>> rowsPlayed(int ticks) {
    std::vector<std::pair<int, int>> rows;
    for (int i = 0; i < ticks; i++) {
      if (player.currentTick == 0 && !player.heldPass) rows.push_back({player.currentOrder, player.currentRow});
      player.tick();
    }
    return rows;
  }
};

TEST_F(ModPlayerTest, AmigaToHz) {
  const int cases[][2] = {{428, 8363}, {856, 4181}, {113, 31677}, {0, 0}, {1, 3579545}, {65535, 54}};
  for (const auto& c : cases) {
    EXPECT_EQ(ModPlayer::amigaToHz(c[0]), c[1]) << c[0];
  }
}

TEST_F(ModPlayerTest, PeriodTableIsTheStandardOneWithFineTunes) {
  const uint16_t tune0[36] = {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
                              428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
                              214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};
  for (int i = 0; i < 36; i++) EXPECT_EQ(ModSong::periodTable[i], tune0[i]) << i;
  // Fine tune -8 (row 8) is fine tune 0 one semitone lower.
  for (int i = 0; i < 35; i++) EXPECT_EQ(ModSong::periodTable[8 * 36 + i + 1], tune0[i]) << i;
  EXPECT_EQ(ModSong::periodTable[8 * 36], 907);
  // Every row follows the equal-tempered curve of 1/8 semitone per fine-tune
  // step to within the rounding of the original table.
  for (int row = 0; row < 16; row++) {
    const int tune = row < 8 ? row : row - 16;
    for (int i = 0; i < 36; i++) {
      const double ideal = 856.0 * std::pow(2.0, -(i + tune / 8.0) / 12.0);
      const int p = ModSong::periodTable[row * 36 + i];
      EXPECT_LE(std::fabs(p - ideal), 1.5) << "row " << row << " note " << i;
      if (i > 0) {
        EXPECT_LT(p, ModSong::periodTable[row * 36 + i - 1]) << "row " << row << " note " << i;
      }
    }
  }
  // Going up in fine tune never lowers the pitch.
  const int byPitch[16] = {8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7};
  for (int k = 1; k < 16; k++)
    for (int i = 0; i < 36; i++)
      EXPECT_LE(ModSong::periodTable[byPitch[k] * 36 + i], ModSong::periodTable[byPitch[k - 1] * 36 + i]);
}

TEST_F(ModPlayerTest, SineTableIsHalfASineWave) {
  for (int i = 0; i < 32; i++)
    EXPECT_EQ(ModPlayer::sineTable[i], int(std::floor(255.0 * std::sin(M_PI * i / 32.0)))) << i;
}

TEST_F(ModPlayerTest, VolumeIsLimitedAndScalesChannels) {
  EXPECT_EQ(player.volume.load(), 64);
  player.setVolume(100);
  EXPECT_EQ(player.volume.load(), 64);
  player.setVolume(-5);
  EXPECT_EQ(player.volume.load(), 0);
  player.setVolume(32);
  EXPECT_EQ(player.calcVolume(64), 32);
  EXPECT_EQ(player.calcVolume(10), 5);
  // A note takes the instrument volume through the music volume.
  ASSERT_TRUE(load(songWith({{0, 0, 0, 1, 428, 0, 0}})));
  player.play();
  renderTick();
  EXPECT_EQ(mixer.getChannel(0)->getVolume(), 32);
}

TEST_F(ModPlayerTest, MusicVolumeChangesWhileTheAudioThreadMixes) {
  // The main thread sets the music volume while the audio thread ticks the
  // song; under ThreadSanitizer this shows the volume is shared safely.
  ModBuilder m = songWith({});
  for (int r = 0; r < 64; r++)
    for (int c = 0; c < 4; c++) m.set(0, r, c, 1 + (r + c) % 4, 428, 10, 0x01);
  ASSERT_TRUE(load(m));
  player.play();
  std::atomic<bool> done{false};
  std::thread audio([&] {
    for (int i = 0; i < 400; i++) renderTick();
    done = true;
  });
  for (int v = 0; !done; v = (v + 7) % 80) player.setVolume(v);
  audio.join();
  // Every tick of this song sets every channel's volume again.
  player.setVolume(16);
  renderTick();
  for (int ch = 0; ch < 4; ch++) EXPECT_LE(mixer.getChannel(ch)->getVolume(), 16) << ch;
}

TEST_F(ModPlayerTest, PlayAndStopInstallAndRemoveTheTicker) {
  ModPlayer empty(&mixer);
  EXPECT_TRUE(empty.playing);  // marked playing, but nothing to tick
  EXPECT_EQ(mixer.getTicker(), nullptr);
  empty.tick();  // no song: nothing happens

  ASSERT_TRUE(load(songWith({{0, 0, 0, 1, 428, 0, 0}})));
  EXPECT_FALSE(player.playing);  // a load stops the player
  player.play();
  EXPECT_EQ(mixer.getTicker(), &player);
  EXPECT_EQ(mixer.getTickerInterval(), 441);
  renderTick();
  EXPECT_TRUE(mixer.getChannel(0)->isActive());
  player.stop();
  EXPECT_EQ(mixer.getTicker(), nullptr);
  EXPECT_FALSE(mixer.getChannel(0)->isActive());
  EXPECT_FALSE(player.playing);
  player.tick();  // stopped: the song does not move
  EXPECT_EQ(player.currentTick, 1);
}

TEST_F(ModPlayerTest, AdoptsASongAndSetsUpItsOwnChannels) {
  ModSong song;
  ASSERT_TRUE(song.allocate(6, 2, 1));
  song.songSpeed = 4;
  song.sample[0] = std::make_unique<ModSong::ModSample>(100, 0, 40, 0, 0);
  const ModSong::ModSample* instrument = song.sample[0].get();

  ASSERT_TRUE(load(songWith({{0, 0, 0, 1, 428, 0, 0}})));
  player.play();
  player.tick();
  player.adopt(std::move(song));
  EXPECT_TRUE(song.isEmpty()) << "the song moved into the player";
  EXPECT_EQ(song.sample[0], nullptr);
  EXPECT_FALSE(player.playing) << "the old song stopped";
  EXPECT_EQ(mixer.getTicker(), nullptr);
  EXPECT_EQ(player.song.channels, 6);
  EXPECT_EQ(player.song.sample[0].get(), instrument);
  EXPECT_EQ(player.songSpeed, 4);
  ASSERT_EQ(player.channel.size(), 6u);
  for (const ModPlayer::ModChannel& c : player.channel) {
    EXPECT_EQ(c.sample, nullptr);
    EXPECT_EQ(c.volume, 64);
    EXPECT_EQ(c.amigaPeriod, 0);
  }
  player.unload();
  EXPECT_TRUE(player.song.isEmpty());
  EXPECT_TRUE(player.channel.empty());
}

TEST_F(ModPlayerTest, RowLastsSpeedTicksOfOutputFrames) {
  // A classic module starts at the format's default of 6 ticks a row.
  TempFile f("song.mod");
  ASSERT_TRUE(f.write(songWith({}).bytes()));
  ASSERT_TRUE(player.load(f.c_str()));
  EXPECT_EQ(player.songSpeed, 6);
  player.play();
  std::vector<int16_t> big(6 * FramesPerTick);
  Game::SampleFormat format(16, 1);
  Game::SampleChunk chunk(&format, reinterpret_cast<Game::Sample8*>(big.data()), 6 * FramesPerTick - 1, Rate);
  mixer.render(&chunk);
  EXPECT_EQ(player.currentRow, 0);
  EXPECT_EQ(player.currentTick, 5);
  chunk.length = 1;
  mixer.render(&chunk);
  EXPECT_EQ(player.currentRow, 1);
  EXPECT_EQ(player.currentTick, 0);
}

TEST_F(ModPlayerTest, Arpeggio) {
  runCases({
      {"037 on note 12 cycles 9943, 12559 and 8363 Hz",
       {{0, 0, 0, 1, 428, 0, 0x37}},
       {{428, 8363, 64, 0},
        {428, 9943, 64, Any},
        {428, 12559, 64, Any},
        {428, 8363, 64, Any},
        {428, 9943, 64, Any},
        {428, 12559, 64, Any},
        {428, 8363, 64, Any},
        // Row 1, an empty cell: still effect 0, so it rewrites the pitch.
        {428, 8363, 64, Any},
        {428, 8363, 64, Any}}},
      {"offsets past B-3 hold the last period",
       {{0, 0, 0, 1, 127, 0, 0xF5}},
       {{127, 28185, 64, 0}, {127, 31677, 64, Any}, {127, 31677, 64, Any}, {127, 28185, 64, Any}}},
      {"an empty cell after a slide keeps the slid pitch",
       {{0, 0, 0, 1, 428, 1, 0x04}},
       {{428, 8363, 64, 0},
        {424, 8442, 64, Any},
        {420, 8522, 64, Any},
        {416, 8604, 64, Any},
        {412, 8688, 64, Any},
        {408, 8773, 64, Any},
        {404, 8860, 64, Any},
        {404, 8860, 64, Any},
        {404, 8860, 64, Any},
        {404, 8860, 64, Any},
        {404, 8860, 64, Any}}},
      {"an arpeggio after a slide counts its steps from the slid period",
       {{0, 0, 0, 1, 428, 1, 0x04}, {0, 1, 0, 0, 0, 0, 0x37}},
       {{428, 8363, 64, 0},
        {424, 8442, 64, Any},
        {420, 8522, 64, Any},
        {416, 8604, 64, Any},
        {412, 8688, 64, Any},
        {408, 8773, 64, Any},
        {404, 8860, 64, Any},
        // Row 1: 404 is a table period; 3 and 7 semitones above it are 339
        // and 269.
        {404, 8860, 64, Any},
        {404, 10559, 64, Any},
        {404, 13306, 64, Any},
        {404, 8860, 64, Any}}},
      {"an arpeggio between table periods starts from the next higher pitch",
       {{0, 0, 0, 1, 428, 1, 0x02}, {0, 1, 0, 0, 0, 0, 0x10}},
       {{428, 8363, 64, 0},
        {426, 8402, 64, Any},
        {424, 8442, 64, Any},
        {422, 8482, 64, Any},
        {420, 8522, 64, Any},
        {418, 8563, 64, Any},
        {416, 8604, 64, Any},
        // Row 1: above 416 comes 404 (note 13); one semitone up is 381, and
        // the step of 0 semitones plays 404 itself.
        {416, 8604, 64, Any},
        {416, 9395, 64, Any},
        {416, 8860, 64, Any},
        {416, 8604, 64, Any}}},
      {"arpeggio follows the instrument's fine tune",
       {{0, 0, 0, 1, 428, 14, 0x51}, {0, 1, 0, 1, 428, 0, 0x30}},
       {{428, 8363, 64, 0},
        {428, 8363, 64, Any},
        {428, 8363, 64, Any},
        {428, 8363, 64, Any},
        {428, 8363, 64, Any},
        {428, 8363, 64, Any},
        {428, 8363, 64, Any},
        // The new note starts at fine tune 1's period 425.
        {428, 8422, 64, 0},
        {428, 10026, 64, Any},
        {428, 8422, 64, Any},
        {428, 8363, 64, Any}}},
  });
}

TEST_F(ModPlayerTest, Slides) {
  runCases({
      {"1F0 from 200 stops at 113 on the first tick",
       {{0, 0, 0, 1, 202, 14, 0x12}, {0, 1, 0, 0, 0, 1, 0xF0}},
       {{200, 17897, 64, 0},
        {200, 17897, 64, Any},
        {200, 17897, 64, Any},
        {200, 17897, 64, Any},
        {200, 17897, 64, Any},
        {200, 17897, 64, Any},
        {200, 17897, 64, Any},
        {200, 17897, 64, Any},
        {113, 31677, 64, Any},
        {113, 31677, 64, Any}}},
      {"210 from 850 goes 866, then 872 and stays there",
       {{0, 0, 0, 1, 856, 14, 0x16}, {0, 1, 0, 0, 0, 2, 0x10}},
       {{850, 4211, 64, 0},
        {850, 4211, 64, Any},
        {850, 4211, 64, Any},
        {850, 4211, 64, Any},
        {850, 4211, 64, Any},
        {850, 4211, 64, Any},
        {850, 4211, 64, Any},
        {850, 4211, 64, Any},
        {866, 4133, 64, Any},
        {872, 4104, 64, Any},
        {872, 4104, 64, Any}}},
      {"E1y and E2y slide once, on tick 0",
       {{0, 0, 0, 1, 428, 14, 0x13}, {0, 1, 0, 0, 0, 14, 0x25}},
       {{425, 8422, 64, 0},
        {425, 8422, 64, Any},
        {425, 8422, 64, Any},
        {425, 8422, 64, Any},
        {425, 8422, 64, Any},
        {425, 8422, 64, Any},
        {425, 8422, 64, Any},
        {430, 8324, 64, Any},
        {430, 8324, 64, Any}}},
  });
}

TEST_F(ModPlayerTest, TonePortamento) {
  runCases({
      {"308 from 400 towards 428 stops at the target",
       {{0, 0, 0, 1, 404, 14, 0x14}, {0, 1, 0, 0, 428, 3, 0x08}},
       {{400, 8948, 64, 0},
        {400, 8948, 64, Any},
        {400, 8948, 64, Any},
        {400, 8948, 64, Any},
        {400, 8948, 64, Any},
        {400, 8948, 64, Any},
        {400, 8948, 64, Any},
        // Row 1: the note is not struck, only aimed at.
        {400, 8948, 64, Any},
        {408, 8773, 64, Any},
        {416, 8604, 64, Any},
        {424, 8442, 64, Any},
        {428, 8363, 64, Any},
        {428, 8363, 64, Any},
        {428, 8363, 64, Any}}},
      {"300 goes on at the last speed towards a new target",
       {{0, 0, 0, 1, 404, 14, 0x14}, {0, 1, 0, 0, 0, 3, 0x05}, {0, 2, 0, 0, 428, 3, 0x00}},
       {{400, 8948, 64, 0},
        {400, 8948, 64, Any},
        {400, 8948, 64, Any},
        {400, 8948, 64, Any},
        {400, 8948, 64, Any},
        {400, 8948, 64, Any},
        {400, 8948, 64, Any},
        // Row 1: a speed without a target stands still.
        {400, 8948, 64, Any},
        {400, 8948, 64, Any},
        {400, 8948, 64, Any},
        {400, 8948, 64, Any},
        {400, 8948, 64, Any},
        {400, 8948, 64, Any},
        {400, 8948, 64, Any},
        // Row 2: 300 keeps the speed 5.
        {400, 8948, 64, Any},
        {405, 8838, 64, Any},
        {410, 8730, 64, Any},
        {415, 8625, 64, Any}}},
      {"5xy goes on with the speed and target of the last 3 and slides the volume",
       {{0, 0, 0, 1, 404, 0, 0}, {0, 1, 0, 0, 428, 3, 0x02}, {0, 2, 0, 0, 0, 5, 0x02}},
       {{404, 8860, 64, 0},   {404, 8860, 64, Any}, {404, 8860, 64, Any}, {404, 8860, 64, Any},
        {404, 8860, 64, Any}, {404, 8860, 64, Any}, {404, 8860, 64, Any}, {404, 8860, 64, Any},
        {406, 8816, 64, Any}, {408, 8773, 64, Any}, {410, 8730, 64, Any}, {412, 8688, 64, Any},
        {414, 8646, 64, Any}, {416, 8604, 64, Any}, {416, 8604, 64, Any}, {418, 8563, 62, Any},
        {420, 8522, 60, Any}}},
  });
}

TEST_F(ModPlayerTest, VibratoAndTremolo) {
  runCases({
      {"48F swings the period by the sine table, about a semitone either way",
       {{0, 0, 0, 1, 428, 4, 0x8F}, {0, 1, 0, 0, 0, 6, 0x01}},
       {{428, 8363, 64, 0},
        {428, 8363, 64, Any},
        {428, 7972, 64, Any},  // 428 + 21
        {428, 7832, 64, Any},  // 428 + 29
        {428, 7972, 64, Any},
        {428, 8363, 64, Any},
        {428, 8794, 64, Any},  // 428 - 21
        // Row 1, 601: the vibrato goes on where it was, with a volume slide.
        {428, 8794, 64, Any},
        {428, 8971, 63, Any},
        {428, 8794, 62, Any}}},
      {"400 and 4x0 and 40y keep what they do not give",
       {{0, 0, 0, 1, 428, 4, 0x8F}, {0, 1, 0, 0, 0, 4, 0x00}, {0, 2, 0, 0, 0, 4, 0x04}},
       {{428, 8363, 64, 0},
        {428, 8363, 64, Any},
        {428, 7972, 64, Any},
        {428, 7832, 64, Any},
        {428, 7972, 64, Any},
        {428, 8363, 64, Any},
        {428, 8794, 64, Any},
        // Row 1, 400: speed 8 and depth 15 go on.
        {428, 8794, 64, Any},
        {428, 8971, 64, Any},
        {428, 8794, 64, Any},
        {428, 8363, 64, Any},
        {428, 7972, 64, Any},
        {428, 7832, 64, Any},
        {428, 7972, 64, Any},
        // Row 2, 404: speed 8 stays, the depth becomes 4: 180 × 4 >> 7 = 5.
        {428, 7972, 64, Any},
        {428, 8363, 64, Any},
        {428, 8462, 64, Any}}},
      {"vibrato on a silent channel leaves its pitch alone",
       {{0, 0, 0, 0, 0, 4, 0x8F}},
       {{0, 0, 64, Idle}, {0, 0, 64, Idle}, {0, 0, 64, Idle}, {0, 0, 64, Idle}, {0, 0, 64, Idle}, {0, 0, 64, Idle},
        {0, 0, 64, Idle}}},
      {"784 swings the volume around the channel volume",
       {{0, 0, 0, 4, 428, 7, 0x84}},
       {{428, 8363, 32, 0},
        {428, 8363, 32, Any},
        {428, 8363, 43, Any},
        {428, 8363, 47, Any},
        {428, 8363, 43, Any},
        {428, 8363, 32, Any},
        {428, 8363, 21, Any}}},
      {"700 and 7x0 keep the tremolo's speed and depth",
       {{0, 0, 0, 4, 428, 7, 0x84}, {0, 1, 0, 0, 0, 7, 0x00}, {0, 2, 0, 0, 0, 7, 0x40}},
       {{428, 8363, 32, 0},
        {428, 8363, 32, Any},
        {428, 8363, 43, Any},
        {428, 8363, 47, Any},
        {428, 8363, 43, Any},
        {428, 8363, 32, Any},
        {428, 8363, 21, Any},
        // Row 1, 700: speed 8 and depth 4 go on.
        {428, 8363, 21, Any},
        {428, 8363, 17, Any},
        {428, 8363, 21, Any},
        {428, 8363, 32, Any},
        {428, 8363, 43, Any},
        {428, 8363, 47, Any},
        {428, 8363, 43, Any},
        // Row 2, 740: speed 4, depth 4 kept, on the falling half-wave.
        {428, 8363, 43, Any},
        {428, 8363, 32, Any},
        {428, 8363, 26, Any}}},
      {"78F is held within 0 … 64",
       {{0, 0, 0, 4, 428, 7, 0x8F}},
       {{428, 8363, 32, 0},
        {428, 8363, 32, Any},
        {428, 8363, 64, Any},
        {428, 8363, 64, Any},
        {428, 8363, 64, Any},
        {428, 8363, 32, Any},
        {428, 8363, 0, Any}}},
  });
}

TEST_F(ModPlayerTest, Volume) {
  runCases({
      {"A0F from 10 reaches 0 on the first tick",
       {{0, 0, 0, 2, 428, 10, 0x0F}},
       {{428, 8363, 10, 0}, {428, 8363, 0, Any}, {428, 8363, 0, Any}}},
      {"A40 from 62 reaches 64 and stays",
       {{0, 0, 0, 3, 428, 10, 0x40}},
       {{428, 8363, 62, 0}, {428, 8363, 64, Any}, {428, 8363, 64, Any}}},
      {"C20 sets the channel volume, and a later slide starts from it",
       {{0, 0, 0, 1, 428, 12, 0x20}, {0, 1, 0, 0, 0, 10, 0x01}},
       {{428, 8363, 32, 0},
        {428, 8363, 32, Any},
        {428, 8363, 32, Any},
        {428, 8363, 32, Any},
        {428, 8363, 32, Any},
        {428, 8363, 32, Any},
        {428, 8363, 32, Any},
        {428, 8363, 32, Any},
        {428, 8363, 31, Any}}},
      {"C80 is held to 64", {{0, 0, 0, 3, 428, 12, 0x80}}, {{428, 8363, 64, 0}}},
      {"EA5 and EB7 step the channel volume once",
       {{0, 0, 0, 3, 428, 14, 0xA5}, {0, 1, 0, 0, 0, 14, 0xB7}},
       {{428, 8363, 64, 0},
        {428, 8363, 64, Any},
        {428, 8363, 64, Any},
        {428, 8363, 64, Any},
        {428, 8363, 64, Any},
        {428, 8363, 64, Any},
        {428, 8363, 64, Any},
        {428, 8363, 57, Any}}},
      {"an instrument without a note sets the volume and keeps the pitch",
       {{0, 0, 0, 1, 428, 0, 0}, {0, 1, 0, 2, 0, 0, 0}},
       {{428, 8363, 64, 0},
        {428, 8363, 64, Any},
        {428, 8363, 64, Any},
        {428, 8363, 64, Any},
        {428, 8363, 64, Any},
        {428, 8363, 64, Any},
        {428, 8363, 64, Any},
        {428, 8363, 10, 1170}}},
  });
}

TEST_F(ModPlayerTest, NoteEffects) {
  runCases({
      {"904 starts the note 1024 bytes in",
       {{0, 0, 0, 1, 428, 9, 0x04}},
       {{428, 8363, 64, 1024}, {428, 8363, 64, 1024 + 167}}},
      {"900 takes the last offset; without a note the offset moves nothing",
       {{0, 0, 0, 1, 428, 9, 0x02}, {0, 1, 0, 0, 0, 9, 0x01}, {0, 2, 0, 1, 428, 9, 0x00}},
       {{428, 8363, 64, 512},
        {428, 8363, 64, 512 + 167},
        {428, 8363, 64, 512 + 334},
        {428, 8363, 64, 512 + 501},
        {428, 8363, 64, 512 + 669},
        {428, 8363, 64, 512 + 836},
        {428, 8363, 64, 512 + 1003},
        {428, 8363, 64, 512 + 1170},
        {428, 8363, 64, 512 + 1338},
        // The loop of 2000 bytes comes round.
        {428, 8363, 64, 512 + 1505 - 2000},
        {428, 8363, 64, 512 + 1672 - 2000},
        {428, 8363, 64, 512 + 1839 - 2000},
        {428, 8363, 64, 512 + 2007 - 2000},
        {428, 8363, 64, 512 + 2174 - 2000},
        // Row 2, 900 with a note: 256 × 1, the offset of row 1.
        {428, 8363, 64, 256}}},
      {"908 past the end of a one-shot instrument ends it",
       {{0, 0, 0, 5, 428, 9, 0x08}},
       {{428, 8363, 64, 2048}, {428, 8363, 64, Idle}}},
      {"E92 after a slide strikes the instrument again at the slid period, volume kept",
       {{0, 0, 0, 1, 428, 12, 0x20}, {0, 1, 0, 0, 0, 1, 0x04}, {0, 2, 0, 0, 0, 14, 0x92}},
       {{428, 8363, 32, 0},   {428, 8363, 32, Any}, {428, 8363, 32, Any}, {428, 8363, 32, Any},
        {428, 8363, 32, Any}, {428, 8363, 32, Any}, {428, 8363, 32, Any}, {428, 8363, 32, Any},
        {424, 8442, 32, Any}, {420, 8522, 32, Any}, {416, 8604, 32, Any}, {412, 8688, 32, Any},
        {408, 8773, 32, Any}, {404, 8860, 32, Any},
        // Row 2: struck again on ticks 2, 4 and 6.
        {404, 8860, 32, Any}, {404, 8860, 32, Any}, {404, 8860, 32, 0},   {404, 8860, 32, 177},
        {404, 8860, 32, 0}}},
      {"E93 strikes the note again every third tick",
       {{0, 0, 0, 1, 428, 14, 0x93}},
       {{428, 8363, 64, 0}, {428, 8363, 64, 167}, {428, 8363, 64, 334}, {428, 8363, 64, 0}, {428, 8363, 64, 167}}},
      {"EC2 cuts the channel volume on tick 2, so a later slide starts from 0",
       {{0, 0, 0, 1, 428, 14, 0xC2}, {0, 1, 0, 0, 0, 14, 0xA1}},
       {{428, 8363, 64, 0},
        {428, 8363, 64, Any},
        {428, 8363, 0, Any},
        {428, 8363, 0, Any},
        {428, 8363, 0, Any},
        {428, 8363, 0, Any},
        {428, 8363, 0, Any},
        {428, 8363, 1, Any}}},
      {"EC0 cuts at once", {{0, 0, 0, 1, 428, 14, 0xC0}}, {{428, 8363, 0, 0}, {428, 8363, 0, Any}}},
      {"ED2 strikes the note on tick 2 only",
       {{0, 0, 0, 1, 428, 0, 0}, {0, 1, 0, 1, 404, 14, 0xD2}},
       {{428, 8363, 64, 0},
        {428, 8363, 64, 167},
        {428, 8363, 64, 334},
        {428, 8363, 64, 501},
        {428, 8363, 64, 669},
        {428, 8363, 64, 836},
        {428, 8363, 64, 1003},
        {428, 8363, 64, 1170},
        {428, 8363, 64, 1338},
        {404, 8860, 64, 0}}},
      {"ED3 on a silent channel is silent until tick 3",
       {{0, 0, 0, 1, 428, 14, 0xD3}},
       {{0, 0, 64, Idle}, {0, 0, 64, Idle}, {0, 0, 64, Idle}, {428, 8363, 64, 0}, {428, 8363, 64, 167}}},
      {"EDF beyond the speed never strikes",
       {{0, 0, 0, 1, 428, 14, 0xDF}},
       {{0, 0, 64, Idle},
        {0, 0, 64, Idle},
        {0, 0, 64, Idle},
        {0, 0, 64, Idle},
        {0, 0, 64, Idle},
        {0, 0, 64, Idle},
        {0, 0, 64, Idle},
        {0, 0, 64, Idle}}},
      {"E58 makes later notes of the instrument use fine tune -8",
       {{0, 0, 0, 1, 428, 14, 0x58}, {0, 1, 0, 1, 428, 0, 0}},
       {{428, 8363, 64, 0},
        {428, 8363, 64, Any},
        {428, 8363, 64, Any},
        {428, 8363, 64, Any},
        {428, 8363, 64, Any},
        {428, 8363, 64, Any},
        {428, 8363, 64, Any},
        {428, 7901, 64, 0}}},
      {"a note before any instrument starts nothing", {{0, 0, 0, 0, 428, 0, 0}}, {{0, 0, 64, Idle}}},
      {"instrument numbers of empty slots or above 31 change nothing",
       {{0, 0, 0, 9, 428, 0, 0}, {0, 1, 0, 0x3F, 428, 0, 0}},
       {{0, 0, 64, Idle},
        {0, 0, 64, Idle},
        {0, 0, 64, Idle},
        {0, 0, 64, Idle},
        {0, 0, 64, Idle},
        {0, 0, 64, Idle},
        {0, 0, 64, Idle},
        {0, 0, 64, Idle}}},
  });
  // E3y only records the setting.
  ASSERT_TRUE(load(songWith({{0, 0, 0, 1, 428, 14, 0x31}})));
  player.play();
  player.tick();
  EXPECT_TRUE(player.channel[0].glissando);
}

TEST_F(ModPlayerTest, PatternBreak) {
  // The parameter is two decimal digits; a row past 63 is row 0.
  const struct {
    int parameter, row;
  } cases[] = {{0x10, 10}, {0x00, 0}, {0x63, 63}, {0x64, 0}, {0x99, 0}, {0x0A, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.parameter);
    ASSERT_TRUE(load(songWith({{0, 0, 0, 0, 0, 13, c.parameter}}, 2)));
    player.play();
    EXPECT_EQ(rowsPlayed(7 * 2), (std::vector<std::pair<int, int>>{{0, 0}, {1, c.row}}));
  }

  // On the last entry a break goes on to entry 0.
  ASSERT_TRUE(load(songWith({{1, 0, 1, 0, 0, 13, 0x20}}, 2)));
  player.play();
  player.currentOrder = 1;
  EXPECT_EQ(rowsPlayed(7 * 2), (std::vector<std::pair<int, int>>{{1, 0}, {0, 20}}));

  // The breaking row plays out its own ticks, its volume slide included,
  // before the song moves.
  ASSERT_TRUE(load(songWith({{0, 0, 0, 0, 0, 13, 0x05}, {0, 0, 1, 3, 428, 10, 0x01}, {1, 5, 1, 0, 0, 10, 0x10}}, 2)));
  player.play();
  for (int i = 0; i < 6; i++) player.tick();
  EXPECT_EQ(player.currentOrder, 0);
  EXPECT_EQ(player.currentRow, 0);
  player.tick();
  EXPECT_EQ(player.channel[1].volume, 62 - 6);
  EXPECT_EQ(player.currentOrder, 1);
  EXPECT_EQ(player.currentRow, 5);

  // Two breaks in one row move on one entry; the later channel names the row.
  ASSERT_TRUE(load(songWith({{0, 0, 0, 0, 0, 13, 0x03}, {0, 0, 1, 0, 0, 13, 0x07}}, 3)));
  player.play();
  EXPECT_EQ(rowsPlayed(7 * 2), (std::vector<std::pair<int, int>>{{0, 0}, {1, 7}}));
}

TEST_F(ModPlayerTest, PositionJump) {
  // A jump goes to row 0 of its entry when the row has played out; a break
  // on the same row, on either side of it, names the row instead; an entry
  // past the end of the song starts it over.
  const struct {
    const char* what;
    std::vector<Cell> cells;
    std::pair<int, int> next;
  } cases[] = {
      {"B02", {{0, 5, 0, 0, 0, 11, 0x02}}, {2, 0}},
      {"B00 back to the start", {{0, 5, 3, 0, 0, 11, 0x00}}, {0, 0}},
      {"B05 past the end", {{0, 5, 0, 0, 0, 11, 0x05}}, {0, 0}},
      {"B02 then D12", {{0, 5, 0, 0, 0, 11, 0x02}, {0, 5, 1, 0, 0, 13, 0x12}}, {2, 12}},
      {"D12 then B02", {{0, 5, 0, 0, 0, 13, 0x12}, {0, 5, 1, 0, 0, 11, 0x02}}, {2, 12}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(load(songWith(c.cells, 3)));
    player.play();
    const std::vector<std::pair<int, int>> rows = rowsPlayed(7 * 7);
    EXPECT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[5], std::make_pair(0, 5));
    EXPECT_EQ(rows[6], c.next);
  }
  // B01 on row 63 goes to row 0 of entry 1.
  ASSERT_TRUE(load(songWith({{0, 63, 2, 0, 0, 11, 0x01}}, 3)));
  player.play();
  player.currentRow = 62;
  EXPECT_EQ(rowsPlayed(7 * 3), (std::vector<std::pair<int, int>>{{0, 62}, {0, 63}, {1, 0}}));
}

TEST_F(ModPlayerTest, PatternLoop) {
  // E60 on row 8 and E63 on row 11 play rows 8 … 11 four times.
  ASSERT_TRUE(load(songWith({{0, 8, 2, 0, 0, 14, 0x60}, {0, 11, 2, 0, 0, 14, 0x63}})));
  player.play();
  std::vector<std::pair<int, int>> rows = rowsPlayed(7 * (8 + 16 + 1));
  std::vector<std::pair<int, int>> expected;
  for (int r = 0; r < 8; r++) expected.push_back({0, r});
  for (int pass = 0; pass < 4; pass++)
    for (int r = 8; r < 12; r++) expected.push_back({0, r});
  expected.push_back({0, 12});
  EXPECT_EQ(rows, expected);

  // A loop back to row 0 leaves the rest of its row at row -1, which has no
  // cells.
  ASSERT_TRUE(load(songWith({{0, 0, 0, 0, 0, 14, 0x60}, {0, 1, 0, 0, 0, 14, 0x61}})));
  player.play();
  rows = rowsPlayed(7 * 4);
  expected = {{0, 0}, {0, 1}, {0, 0}, {0, 1}};
  EXPECT_EQ(rows, expected);
}

TEST_F(ModPlayerTest, PatternDelay) {
  // EE2: the row lasts three times the speed, its notes struck once; the
  // volume slide beside it runs on every non-zero tick of all three passes.
  ASSERT_TRUE(load(songWith({{0, 0, 0, 2, 428, 10, 0x10}, {0, 0, 1, 0, 0, 14, 0xE2}})));
  player.play();
  for (int i = 0; i < 21; i++) {
    EXPECT_EQ(player.currentRow, 0) << i;
    player.tick();
  }
  EXPECT_EQ(player.currentRow, 1);
  EXPECT_EQ(player.channel[0].volume, 10 + 18);
}

TEST_F(ModPlayerTest, SpeedAndTempo) {
  struct Case {
    int parameter, speed, interval;
  } cases[] = {
      {0x06, 6, 441},
      {0x1E, 30, 441},
      {0x01, 1, 441},
      {0x00, 7, 441},  // speed 0 is ignored
      {0x1F, 31, 441},
      // A tempo of t beats per minute ticks at t × 2 / 5 Hz: the first tick
      // of 32 comes after 22050 × 5 / 64 = 1722.66 output frames.
      {0x20, 7, 1722},
      {0x7D, 7, 441},  // 125: the default 50 Hz
      {0xFF, 7, 216},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.parameter);
    player.songSpeed = 7;
    ASSERT_TRUE(load(songWith({{0, 0, 0, 0, 0, 15, c.parameter}})));
    player.play();
    player.tick();
    EXPECT_EQ(player.songSpeed, c.speed);
    EXPECT_EQ(mixer.getTickerInterval(), c.interval);
    EXPECT_EQ(mixer.getTicker(), &player);
    int ticks = 1;
    while (player.currentRow == 0 && ticks < 300) {
      player.tick();
      ticks++;
    }
    EXPECT_EQ(ticks, c.speed);
  }
}

TEST_F(ModPlayerTest, SongWrapsToTheFirstEntry) {
  ASSERT_TRUE(load(songWith({}, 2)));
  player.play();
  player.currentOrder = 1;
  player.currentRow = 62;
  std::vector<std::pair<int, int>> rows = rowsPlayed(7 * 2 + 1);
  EXPECT_EQ(rows, (std::vector<std::pair<int, int>>{{1, 62}, {1, 63}, {0, 0}}));
}

TEST_F(ModPlayerTest, WideSongsNeverTouchTheEngineAndEffectChannels) {
  // An 8-channel song with a note on every channel, and a speed change on its
  // last channel, beside a game that plays its own sounds on channels 4 and 5.
  ModBuilder m;
  m.signature = "8CHN";
  m.channels = 8;
  m.setPatterns(1);
  m.addInstrument(1, 1000, 64, 0, 1000);
  for (int c = 0; c < 8; c++) m.set(0, 0, c, 1, 428, 0, 0);
  m.set(0, 0, 7, 1, 428, 15, 0x03);
  m.set(0, 1, 5, 0, 0, 12, 0x10);
  ASSERT_TRUE(load(m));
  ASSERT_EQ(player.song.channels, 8);

  Game::SampleFormat format(8, 1);
  Game::SampleChunk engine(&format, 100, 8000);
  for (int i = 0; i < 100; i++) engine.data[i] = 1;
  for (int ch = 4; ch < 6; ch++) {
    mixer.getChannel(ch)->playSample(&engine, 8000, true);
    mixer.getChannel(ch)->setVolume(33);
  }
  player.play();
  for (int i = 0; i < 12; i++) renderTick();
  EXPECT_EQ(player.songSpeed, 3);
  EXPECT_EQ(player.currentRow, 4);
  for (int ch = 0; ch < 4; ch++) EXPECT_EQ(mixer.getChannel(ch)->getFrequency(), 8363) << ch;
  for (int ch = 4; ch < 6; ch++) {
    SCOPED_TRACE(ch);
    EXPECT_EQ(mixer.getChannel(ch)->getSample(), &engine);
    EXPECT_EQ(mixer.getChannel(ch)->getFrequency(), 8000);
    EXPECT_EQ(mixer.getChannel(ch)->getVolume(), 33);
  }
  player.stop();
  EXPECT_FALSE(mixer.getChannel(0)->isActive());
  EXPECT_TRUE(mixer.getChannel(4)->isActive());
  EXPECT_TRUE(mixer.getChannel(5)->isActive());

  // A mixer with fewer channels than the song plays what it has.
  Mixer small(Rate, 2);
  ModPlayer narrow(&small);
  TempFile f("narrow.mod");
  ASSERT_TRUE(f.write(m.bytes()));
  ASSERT_TRUE(narrow.load(f.c_str()));
  narrow.play();
  for (int i = 0; i < 20; i++) narrow.tick();
  EXPECT_TRUE(small.getChannel(1)->isActive());
}

}  // namespace
