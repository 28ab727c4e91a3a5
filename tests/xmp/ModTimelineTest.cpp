// The game's module player against libxmp, Debian's module-playing library,
// on real modules written by others (fetched by scripts/fetch-test-data.sh):
// tick by tick both stand at the same song position (order entry, row, tick
// within the row), and at the start of every row each channel that holds an
// instrument has the same volume. libxmp is used by this test only.
#include <gtest/gtest.h>

#include <xmp.h>

#include <cstdio>
#include <string>

#include "Mixer.h"
#include "ModPlayer.h"
#include "RealModules.h"

namespace {

const int Ticks = 4000;

class Xmp {
public:
  Xmp() : context(xmp_create_context()) {}
  ~Xmp() {
    if (started) xmp_end_player(context);
    if (loaded) xmp_release_module(context);
    xmp_free_context(context);
  }
  bool load(const std::string& path) {
    loaded = xmp_load_module(context, const_cast<char*>(path.c_str())) == 0;
    started = loaded && xmp_start_player(context, 22050, XMP_FORMAT_MONO) == 0;
    return started;
  }
  // Plays one tick and describes it.
  xmp_frame_info frame() {
    xmp_frame_info info;
    xmp_play_frame(context);
    xmp_get_frame_info(context, &info);
    return info;
  }

private:
  xmp_context context;
  bool loaded = false;
  bool started = false;
};

class ModTimelineTest : public ::testing::TestWithParam<const char*> {};

TEST_P(ModTimelineTest, FollowsLibxmpTickByTick) {
  const std::string path = RealModuleDir + GetParam();
  Xmp reference;
  ASSERT_TRUE(reference.load(path)) << path << ": run scripts/fetch-test-data.sh";
  Mixer mixer(22050, 6);
  ModPlayer player(&mixer);
  ASSERT_TRUE(player.load(path.c_str()));
  player.play();

  int volumeRows = 0;
  // libxmp counts the ticks of a row held by a pattern delay on through its
  // repeats; the player starts each pass at tick 0.
  int tick = 0;
  for (int t = 0; t < Ticks; t++) {
    const int order = player.currentOrder, row = player.currentRow;
    if (player.currentTick == 0 && !player.heldPass) tick = 0;
    player.tick();
    const xmp_frame_info x = reference.frame();
    ASSERT_TRUE(x.pos == order && x.row == row && x.frame == tick)
        << "tick " << t << ": order " << order << " row " << row << " tick " << tick << ", libxmp " << x.pos << " "
        << x.row << " " << x.frame;
    if (tick++ != 0) continue;
    // libxmp gives 0 for a channel whose sound has ended; the volume of such
    // a channel is compared again once it sounds.
    for (int c = 0; c < player.song.channels; c++) {
      if (!player.channel[c].sample || x.channel_info[c].volume == 0) continue;
      ASSERT_EQ(player.channel[c].volume, x.channel_info[c].volume)
          << "tick " << t << ": order " << order << " row " << row << " channel " << c;
    }
    volumeRows++;
  }
  EXPECT_GT(volumeRows, Ticks / 32);
}

INSTANTIATE_TEST_SUITE_P(Tecnoballz, ModTimelineTest, ::testing::ValuesIn(RealModules), realModuleName);

}  // namespace
