/*
 * Drives a headless host through a small recording engine and checks what reaches the engine, the
 * screen and the audio buffer. Time moves only when a test moves it, so tick values and buffer
 * counts can be compared exactly. Queued key events are delivered to the engine at the start of a
 * frame, then the engine draws; both calls append to one log, which shows their order. The loading
 * tests write small files to a data directory and read them back through the host.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ShellTestData.h"
#include "framework/headless/HeadlessFramework.h"

namespace {

// An engine that writes down what the host did with it.
class RecordingEngine : public Game::Engine {
public:
  // Belongs to the test, which reads it after the frames have run; events and frames share it so
  // that their relative order can be checked.
  std::vector<std::string>* log;
  RecordingEngine(Game::Framework* f, std::vector<std::string>* l) : Game::Engine(f), log(l) {}
  void renderVideo(Game::Surface* s) override {
    log->push_back("frame " + std::to_string(framework->getTickCount()));
    // Marks one corner so the test can tell that the surface handed to the engine is the host's
    // own screen.
    s->setPixel(0, 0, 0xFFFF);
  }
  void handleEvent(Game::Event* e) override {
    log->push_back("event " + std::to_string(e->type) + " " + std::to_string(e->key.code));
    // Exits from inside event handling, which lets a test see what becomes of events still queued
    // behind this one.
    if (e->key.code == 27) framework->exit();
  }
};

TEST(HeadlessFrameworkTest, Defaults) {
  HeadlessFramework host;
  ASSERT_NE(host.screen, nullptr);
  EXPECT_EQ(host.screen->width, 176);
  EXPECT_EQ(host.screen->height, 208);
  EXPECT_EQ(host.screen->format.bytesPerPixel, 2);
  EXPECT_EQ(host.screen->format.rmask, 0xF800);
  EXPECT_EQ(host.screen->format.gmask, 0x07E0);
  EXPECT_EQ(host.screen->format.bmask, 0x001F);
  EXPECT_EQ(host.audio, nullptr);
  EXPECT_EQ(host.getTickCount(), 0u);
  EXPECT_EQ(host.getTicksPerSecond(), 1000u);
  // setTicks places the clock and advanceTicks adds to it: 40 + 2 = 42.
  host.setTicks(40);
  host.advanceTicks(2);
  EXPECT_EQ(host.getTickCount(), 42u);
  EXPECT_FALSE(host.frame()) << "no engine yet";
}

TEST(HeadlessFrameworkTest, ResourcesLiveInTheChosenDirectory) {
  HeadlessFramework host("/some/data");
  EXPECT_STREQ(host.findResource("fonts/big.png", true), "/some/data/fonts/big.png");
  EXPECT_STREQ(host.findResource("settings.tag", false), "/some/data/settings.tag");
  // Names are recorded as they were asked for, without the directory, in call order.
  EXPECT_EQ(host.lookups, (std::vector<std::string>{"fonts/big.png", "settings.tag"}));
  HeadlessFramework none;
  // Without a data directory the result is an empty string, not null; the image loader must
  // therefore refuse an empty path.
  EXPECT_STREQ(none.findResource("logo.png", true), "");

  HeadlessFramework::Options quiet;
  quiet.dataDirectory = "/some/data";
  quiet.recordLookups = false;
  HeadlessFramework unrecorded(quiet);
  EXPECT_STREQ(unrecorded.findResource("fonts/big.png", true), "/some/data/fonts/big.png");
  EXPECT_TRUE(unrecorded.lookups.empty());
}

TEST(HeadlessFrameworkTest, EventsComeBeforeTheFrameAndExitStopsFrames) {
  HeadlessFramework host;
  std::vector<std::string> log;
  host.engine = new RecordingEngine(&host, &log);
  host.pressAndReleaseKey(13);
  EXPECT_EQ(host.pendingEvents(), 2u);
  // The clock moves before each frame, so two frames of 10 ticks are drawn at 10 and 20, not 0 and
  // 10. Both key events go out in the first.
  EXPECT_EQ(host.runFrames(2, 10), 2);
  EXPECT_EQ(log, (std::vector<std::string>{"event 1 13", "event 2 13", "frame 10", "frame 20"}));
  EXPECT_EQ(host.screen->getPixel(0, 0), 0xFFFF);

  host.pressKey(27);
  host.pressKey(32);
  // Key 27 makes the engine exit, so key 32 is never delivered and nothing is drawn: the frame
  // count stays at 2.
  EXPECT_FALSE(host.frame());
  EXPECT_EQ(host.exitCount, 1);
  EXPECT_TRUE(host.exited());
  EXPECT_EQ(host.runFrames(5, 10), 0);
  EXPECT_EQ(log.back(), "event 1 27") << "nothing after the exit";
  EXPECT_EQ(host.framesRun, 2);
}

TEST(HeadlessFrameworkTest, LoadsPngImagesAsTheHostDoes) {
  shelltest::DataDirectory data;
  // Red, half green, blue with alpha 0 (colour kept), black.
  const std::vector<uint8_t> rgba = {255, 0, 0, 255, 0, 130, 0, 255, 0, 0, 255, 0, 0, 0, 0, 255};
  ASSERT_TRUE(shelltest::writeRgbaPng(data.file("four.png"), 2, 2, rgba));
  HeadlessFramework host(data.path);

  Game::Surface* s = host.loadImage(host.findResource("four.png", true), &host.screen->format);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->width, 2);
  EXPECT_EQ(s->height, 2);
  EXPECT_TRUE(s->autoDelete);
  EXPECT_EQ(s->getPixel(0, 0), 0xF800);
  EXPECT_EQ(s->getPixel(1, 0), Game::rgb565(0, 130, 0));
  EXPECT_EQ(s->getPixel(0, 1), 0x001F) << "alpha is ignored";
  EXPECT_EQ(s->getPixel(1, 1), 0) << "black is the transparent value";
  delete s;

  // With no format given, the surface has four bytes per pixel and keeps eight bits per colour, so
  // blue reads 0x00FF instead of 0x001F.
  s = host.loadImage(data.file("four.png").c_str(), nullptr);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->format.bytesPerPixel, 4);
  EXPECT_EQ(s->getPixel(0, 1), 0x00FF);
  delete s;

  data.write("garbage.png", {'n', 'o', 't', ' ', 'p', 'n', 'g'});
  EXPECT_EQ(host.loadImage(data.file("garbage.png").c_str(), nullptr), nullptr);
  EXPECT_EQ(host.loadImage(data.file("missing.png").c_str(), nullptr), nullptr);
  EXPECT_EQ(host.loadImage("", nullptr), nullptr);
  EXPECT_EQ(host.loadImage(nullptr, nullptr), nullptr);
}

TEST(HeadlessFrameworkTest, LoadsWavSoundsThroughTheHostsReader) {
  shelltest::DataDirectory data;
  // The RIFF size of 40 is 4 for the WAVE tag, 24 for the format chunk and 12 for the data chunk.
  // Numbers are little-endian: 0x22, 0x56 is 22050, and the last sample, 0x00, 0x80, is -32768.
  std::vector<uint8_t> wav = {'R', 'I', 'F', 'F', 40, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
                              1, 0, 1, 0, 0x22, 0x56, 0, 0, 0x44, 0xAC, 0, 0, 2, 0, 16, 0,
                              'd', 'a', 't', 'a', 4, 0, 0, 0, 0x34, 0x12, 0x00, 0x80};
  data.write("beep.wav", wav);
  HeadlessFramework host(data.path);
  Game::SampleChunk* c = host.loadSample(data.file("beep.wav").c_str(), nullptr);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->length, 2);
  EXPECT_EQ(c->rate, 22050);
  EXPECT_EQ(reinterpret_cast<int16_t*>(c->data)[0], 0x1234);
  EXPECT_EQ(reinterpret_cast<int16_t*>(c->data)[1], -32768);
  delete c;
  EXPECT_EQ(host.loadSample(data.file("none.wav").c_str(), nullptr), nullptr);
  EXPECT_EQ(host.loadSample("", nullptr), nullptr);
}

TEST(HeadlessFrameworkTest, AudioBufferIsFilledOnRequest) {
  HeadlessFramework::Options options;
  options.audio = true;
  options.audioFrames = 128;
  options.audioRate = 11025;
  HeadlessFramework host(options);
  ASSERT_NE(host.audio, nullptr);
  EXPECT_EQ(host.audio->length, 128);
  EXPECT_EQ(host.audio->rate, 11025);
  EXPECT_EQ(host.audio->format.bits, 16);
  EXPECT_EQ(host.renderAudio(), nullptr) << "no engine";
  host.start();
  // The result is the host's own buffer, not a new one, so it must not be deleted here.
  EXPECT_EQ(host.renderAudio(), host.audio);
}

// The SDL host's pace: a 2048-frame buffer at 22050 Hz lasts 92.88 ms; the
// first is asked for when the device starts, the next once it has played.
TEST(HeadlessFrameworkTest, AudioAtTheHostsPace) {
  HeadlessFramework::Options options;
  options.audio = true;
  options.audioFrames = 2048;
  options.audioRate = 22050;
  HeadlessFramework host(options);
  EXPECT_EQ(host.renderDueAudio(), 0) << "no engine";
  // Starting at a tick other than 0 shows that buffers are counted from the start; counted from
  // tick 0, dozens would be due at once.
  host.setTicks(5000);
  host.start();
  struct Step {
    unsigned int advance;
    // Buffers fall due at multiples of 92.88 ms: none at 92, one at 93, none at 185, one at 186.
    // The last step reaches 1115, just past the twelfth multiple at 1114.56, so ten are due
    // together; a period rounded up to 93 would give only nine.
    int buffers;
  } steps[] = {{0, 1}, {16, 0}, {76, 0}, {1, 1}, {92, 0}, {1, 1}, {929, 10}};
  for (const Step& s : steps) {
    host.advanceTicks(s.advance);
    EXPECT_EQ(host.renderDueAudio(), s.buffers) << "at " << host.ticks - 5000 << " ms";
  }
}

}  // namespace
