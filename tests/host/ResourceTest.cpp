// The data directory lookup: "../../data/NAME" in one buffer that every call
// overwrites, with one line per lookup on standard output.
#include <gtest/gtest.h>

#include <string>

#include "framework/sdl/SDLFramework.h"

TEST(ResourceTest, NamesAreLookedUpTwoLevelsUp) {
  SDLFramework host;
  testing::internal::CaptureStdout();
  const char* first = host.findResource("logo.png", true);
  // Copied now because the second lookup overwrites the buffer that first points into.
  std::string firstCopy = first;
  const char* second = host.findResource("sound/damage.wav", false);
  std::string out = testing::internal::GetCapturedStdout();

  EXPECT_EQ(firstCopy, "../../data/logo.png");
  // Compares the two addresses, not the text; EXPECT_STREQ below compares characters.
  EXPECT_EQ(first, second) << "one buffer for every call";
  EXPECT_EQ(first, host.resourcePath);
  EXPECT_STREQ(first, "../../data/sound/damage.wav");
  EXPECT_EQ(out,
            "SDLFramework::findResource(): ../../data/logo.png\n"
            "SDLFramework::findResource(): ../../data/sound/damage.wav\n");
}

TEST(ResourceTest, LongNamesAreCutToTheBuffer) {
  SDLFramework host;
  testing::internal::CaptureStdout();
  // The prefix "../../data/" takes 11 characters, so 11 + 500 = 511 is the longest path that comes
  // back whole.
  const std::string fits(500, 'a');
  EXPECT_EQ(std::string(host.findResource(fits.c_str(), true)), "../../data/" + fits);
  const std::string tooLong(2000, 'b');
  const char* cut = host.findResource(tooLong.c_str(), true);
  // Ends the capture and drops its text; gtest allows only one stdout capture at a time.
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(std::string(cut), ("../../data/" + tooLong).substr(0, 511));
}

TEST(ResourceTest, ClockCountsMilliseconds) {
  SDLFramework host;
  EXPECT_EQ(host.getTicksPerSecond(), 1000u);
  unsigned int a = host.getTickCount();
  SDL_Delay(20);
  // Unsigned subtraction stays right if the counter wraps between the readings. The bound leaves 5
  // ms of slack and has no upper limit, since a delay may overrun.
  EXPECT_GE(host.getTickCount() - a, 15u);
}
