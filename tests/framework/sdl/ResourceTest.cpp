// The data directory lookup: "../../data/NAME" in one buffer that every call
// overwrites, with one line per lookup on standard output under --verbose.
#include <gtest/gtest.h>

#include <string>

#include "framework/sdl/SDLFramework.h"
#include "framework/sdl/SDLHostOutput.h"

TEST(ResourceTest, NamesAreLookedUpTwoLevelsUp) {
  SDLFramework host;
  SDLHost::verbose = true;
  testing::internal::CaptureStdout();
  const char* first = host.findResource("logo.png", true);
  std::string firstCopy = first;
  const char* second = host.findResource("sound/damage.wav", false);
  std::string out = testing::internal::GetCapturedStdout();
  SDLHost::verbose = false;

  EXPECT_EQ(firstCopy, "../../data/logo.png");
  EXPECT_EQ(second, host.resourcePath.c_str()) << "the host's buffer, until the next call";
  EXPECT_STREQ(second, "../../data/sound/damage.wav");
  EXPECT_EQ(out,
            "SDLFramework::findResource(): ../../data/logo.png\n"
            "SDLFramework::findResource(): ../../data/sound/damage.wav\n");
}

TEST(ResourceTest, LookupsAreQuietWithoutVerbose) {
  SDLFramework host;
  testing::internal::CaptureStdout();
  host.findResource("logo.png", true);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(ResourceTest, LongNamesAreNeverCut) {
  // A shortened path would name another file: a save would land there.
  SDLFramework host;
  for (size_t length : {size_t(500), size_t(2000), size_t(5000)}) {
    const std::string name(length, 'b');
    EXPECT_EQ(std::string(host.findResource(name.c_str(), true)), "../../data/" + name);
  }
}

TEST(ResourceTest, ClockCountsMilliseconds) {
  SDLFramework host;
  EXPECT_EQ(host.getTicksPerSecond(), 1000u);
  unsigned int a = host.getTickCount();
  SDL_Delay(20);
  EXPECT_GE(host.getTickCount() - a, 15u);
}
