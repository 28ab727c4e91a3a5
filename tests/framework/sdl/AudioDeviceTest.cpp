// The audio device set-up of the host against a scripted SDL audio API: this
// runner defines SDL_OpenAudio, SDL_CloseAudio, SDL_PauseAudio, SDL_LockAudio
// and SDL_UnlockAudio itself, so
// the host's calls land here and a test decides what the "device" grants. It
// also defines the game's CreateEngine, returning an engine that records what
// the host hands it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "HostRunDirectory.h"
#include "framework/sdl/SDLFramework.h"

namespace {

// What the scripted device grants and what the host asked of it.
struct Device {
  std::vector<SDL_AudioSpec> requests;  // desired specs, in call order
  std::vector<bool> askedForObtained;   // whether a spec to receive was passed
  int grantedFormat = AUDIO_S16SYS;
  int grantedChannels = -1;  // -1: as requested
  int grantedFreq = -1;
  int grantedSamples = -1;
  int failOpenNumber = -1;  // the open call (0-based) that fails
  bool open = false;
  bool locked = false;
  bool callbackOnUnlock = false;  // run the callback once when the lock is let go
  void (*callback)(void*, Uint8*, int) = nullptr;
  void* userdata = nullptr;
  std::vector<std::string> log;  // open, close, pause 0/1, lock, unlock, configureAudio, engine deleted
};
Device device;

struct RecordingEngine : Game::Engine {
  std::vector<Game::SampleChunk*> configured;
  std::vector<Game::SampleChunk> seen;  // copies of the chunk as configured
  int rendered = 0;
  int lastLength = -1;
  Game::Sample8* lastData = nullptr;

  explicit RecordingEngine(Game::Framework* f) : Game::Engine(f) {}
  ~RecordingEngine() override { device.log.push_back(device.open ? "engine deleted while open" : "engine deleted"); }
  void configureAudio(Game::SampleChunk* sample) override {
    configured.push_back(sample);
    device.log.push_back("configureAudio");
  }
  void renderAudio(Game::SampleChunk* sample) override {
    rendered++;
    lastLength = sample->length;
    lastData = sample->data;
  }
};
RecordingEngine* lastEngine = nullptr;
bool returnNullEngine = false;

}  // namespace

extern "C" {

int SDL_OpenAudio(SDL_AudioSpec* desired, SDL_AudioSpec* obtained) {
  int number = int(device.requests.size());
  device.requests.push_back(*desired);
  device.askedForObtained.push_back(obtained != nullptr);
  device.log.push_back(obtained ? "open" : "open converting");
  if (number == device.failOpenNumber) return -1;
  device.open = true;
  device.callback = desired->callback;
  device.userdata = desired->userdata;
  if (obtained) {
    *obtained = *desired;
    obtained->format = Uint16(device.grantedFormat);
    if (device.grantedChannels >= 0) obtained->channels = Uint8(device.grantedChannels);
    if (device.grantedFreq >= 0) obtained->freq = device.grantedFreq;
    if (device.grantedSamples >= 0) obtained->samples = Uint16(device.grantedSamples);
  }
  return 0;
}

void SDL_CloseAudio(void) {
  device.open = false;
  device.log.push_back("close");
}

void SDL_PauseAudio(int pause) { device.log.push_back(pause ? "pause 1" : "pause 0"); }

// SDL runs the callback under this lock.
void SDL_LockAudio(void) {
  device.locked = true;
  device.log.push_back("lock");
}

void SDL_UnlockAudio(void) {
  device.locked = false;
  device.log.push_back("unlock");
  if (!device.callbackOnUnlock || !device.open) return;
  const int before = lastEngine ? lastEngine->rendered : 0;
  Uint8 buffer[64];
  memset(buffer, 0x55, sizeof buffer);
  device.callback(device.userdata, buffer, int(sizeof buffer));
  bool silent = true;
  for (Uint8 b : buffer) silent = silent && b == 0;
  if (lastEngine && lastEngine->rendered != before) device.log.push_back("callback reached the engine");
  else device.log.push_back(silent ? "callback wrote silence" : "callback left the buffer");
}

Game::Engine* CreateEngine(Game::Framework* framework, int, char**) {
  if (returnNullEngine) return nullptr;
  lastEngine = new RecordingEngine(framework);
  // Without video the main loop only polls; stopping at once lets run()
  // return after the devices are set up.
  framework->exit();
  return lastEngine;
}

}  // extern "C"

namespace {

class AudioDeviceTest : public ::testing::Test {
protected:
  HostRunDirectory where;

  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    unsetenv("DISPLAY");
    device = Device();
    lastEngine = nullptr;
    ASSERT_NO_FATAL_FAILURE(where.enter());
  }
  void TearDown() override { where.leave(); }

  // Runs a host with -nv and the given arguments; returns its standard output.
  std::string run(std::vector<const char*> args, SDLFramework& host, int* status, std::string* err = nullptr) {
    std::vector<char*> argv = {const_cast<char*>("skimmer"), const_cast<char*>("-nv"),
                               const_cast<char*>("--verbose")};
    for (const char* a : args) argv.push_back(const_cast<char*>(a));
    argv.push_back(nullptr);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    *status = host.run(int(argv.size()) - 1, argv.data());
    std::string e = testing::internal::GetCapturedStderr();
    if (err) *err = e;
    return testing::internal::GetCapturedStdout();
  }
};

TEST_F(AudioDeviceTest, RequestsMonoSixteenBitBuffersAtTheGivenRate) {
  const struct {
    std::vector<const char*> args;
    int freq;
  } cases[] = {{{}, 22050},
               {{"--rate", "44100"}, 44100},
               {{"--rate", "8000"}, 8000},
               {{"--rate", "96000"}, 96000},
               {{"--rate", "1", "--rate", " 11025Hz"}, 11025}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.freq);
    device = Device();
    SDLFramework host;
    int status;
    run(k.args, host, &status);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(device.requests.size(), 1u);
    const SDL_AudioSpec& r = device.requests[0];
    EXPECT_EQ(r.freq, k.freq);
    EXPECT_EQ(r.format, 0x8010);
    EXPECT_EQ(r.channels, 1);
    EXPECT_EQ(r.samples, 2048);
    EXPECT_EQ(r.callback, &SDLFramework::audioCallback);
    EXPECT_EQ(r.userdata, &host);
    EXPECT_TRUE(device.askedForObtained[0]);
  }
}

TEST_F(AudioDeviceTest, TheEngineGetsWhatTheDeviceGranted) {
  device.grantedChannels = 2;
  device.grantedFreq = 48000;
  device.grantedSamples = 1024;
  SDLFramework host;
  int status;
  std::string out = run({}, host, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out, "SDLFramework: 1024 sample audio buffer at 48000 Hz, 2 channels, 16 bits.\n");
  ASSERT_EQ(lastEngine->configured.size(), 1u);
  Game::SampleChunk* chunk = lastEngine->configured[0];
  EXPECT_EQ(chunk, host.gameAudio);
  EXPECT_EQ(chunk->format.bits, 16);
  EXPECT_EQ(chunk->format.channels, 2);
  EXPECT_EQ(chunk->length, 1024);
  EXPECT_EQ(chunk->rate, 48000);
  EXPECT_EQ(chunk->data, nullptr);
  EXPECT_FALSE(chunk->autoDelete);

  // The callback hands SDL's buffer to the engine with its length in frames.
  Uint8 buffer[4096];
  SDLFramework::audioCallback(&host, buffer, 4096);
  EXPECT_EQ(lastEngine->rendered, 1);
  EXPECT_EQ(lastEngine->lastLength, 1024);
  EXPECT_EQ(lastEngine->lastData, reinterpret_cast<Game::Sample8*>(buffer));
  EXPECT_EQ(chunk->bytes, 1024 * 2 * 2) << "bytes is not updated";
}

TEST_F(AudioDeviceTest, MonoCallbackLengthIsHalfTheBytes) {
  SDLFramework host;
  int status;
  std::string out = run({}, host, &status);
  EXPECT_EQ(out, "SDLFramework: 2048 sample audio buffer at 22050 Hz, 1 channels, 16 bits.\n");
  Uint8 buffer[4096];
  SDLFramework::audioCallback(&host, buffer, 4096);
  EXPECT_EQ(lastEngine->lastLength, 2048);
  SDLFramework::audioCallback(&host, buffer, 1000);
  EXPECT_EQ(lastEngine->lastLength, 500);
  EXPECT_EQ(lastEngine->rendered, 2);
}

// The game writes signed 16-bit samples only: a device that wants anything
// else is reopened so that SDL converts from exactly what was requested.
TEST_F(AudioDeviceTest, AnotherSampleFormatIsConvertedBySDL) {
  for (int format : {AUDIO_U8, AUDIO_S8, AUDIO_U16LSB, AUDIO_S16MSB}) {
    SCOPED_TRACE(format);
    device = Device();
    device.grantedFormat = format;
    device.grantedFreq = 48000;
    device.grantedChannels = 2;
    SDLFramework host;
    int status;
    std::string out = run({"--rate", "32000"}, host, &status);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(device.requests.size(), 2u);
    EXPECT_FALSE(device.askedForObtained[1]);
    EXPECT_EQ(device.requests[1].format, AUDIO_S16SYS);
    EXPECT_EQ(device.requests[1].freq, 32000);
    EXPECT_EQ(device.requests[1].channels, 1);
    EXPECT_EQ(device.requests[1].samples, 2048);
    EXPECT_EQ(device.requests[1].callback, &SDLFramework::audioCallback);
    EXPECT_EQ(device.requests[1].userdata, &host);
    EXPECT_EQ(out, "SDLFramework: 2048 sample audio buffer at 32000 Hz, 1 channels, 16 bits.\n");
    ASSERT_EQ(lastEngine->configured.size(), 1u);
    EXPECT_EQ(lastEngine->configured[0]->format.channels, 1);
    EXPECT_EQ(lastEngine->configured[0]->rate, 32000);
    const std::vector<std::string> expected = {"pause 1", "open", "close", "open converting", "configureAudio",
                                               "pause 0"};
    EXPECT_EQ(device.log, expected);
  }
}

TEST_F(AudioDeviceTest, FailuresLeaveTheGameWithoutAudio) {
  for (int failing : {0, 1}) {
    SCOPED_TRACE(failing);
    device = Device();
    device.failOpenNumber = failing;
    if (failing == 1) device.grantedFormat = AUDIO_U8;  // the reopen fails
    SDLFramework host;
    int status;
    std::string err;
    std::string out = run({}, host, &status, &err);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err.find("SDLFramework: Unable to open audio device.\n"), 0u) << err;
    EXPECT_TRUE(lastEngine->configured.empty());
    EXPECT_EQ(host.gameAudio, nullptr);
  }
}

TEST_F(AudioDeviceTest, NoSoundOpensNothing) {
  for (const char* option : {"-ns", "--nosound"}) {
    device = Device();
    SDLFramework host;
    int status;
    std::string out = run({option}, host, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, "");
    EXPECT_TRUE(device.requests.empty());
    EXPECT_TRUE(lastEngine->configured.empty());
  }
}

// The engine, whose deletion saves the player's settings, goes before the
// device is closed (which can take as long as a buffer plays), but only once
// no callback can reach it: the host stops them under SDL's audio lock, and
// the scripted device runs one more callback as soon as the lock is let go,
// as the audio thread would. That one writes silence. The chunk the callback
// fills goes only after the close.
TEST_F(AudioDeviceTest, CallbacksStopBeforeTheEngineIsDeletedAndTheDeviceCloses) {
  int renderedBefore = -1;
  {
    SDLFramework host;
    int status;
    run({}, host, &status);
    EXPECT_TRUE(device.open);
    device.callbackOnUnlock = true;
    renderedBefore = lastEngine->rendered;
  }
  EXPECT_EQ(renderedBefore, 0);
  const std::vector<std::string> expected = {"pause 1", "open",    "configureAudio",           "pause 0",
                                             "lock",    "unlock", "callback wrote silence", "engine deleted while open",
                                             "close"};
  EXPECT_EQ(device.log, expected);
}

TEST_F(AudioDeviceTest, ANullEngineStopsWithStatusOne) {
  returnNullEngine = true;
  SDLFramework host;
  int status;
  std::string err;
  std::string out = run({}, host, &status, &err);
  returnNullEngine = false;
  EXPECT_EQ(status, 1);
  EXPECT_EQ(out, "");
  EXPECT_EQ(err, "");
  EXPECT_TRUE(device.requests.empty()) << "nothing is opened";
}

}  // namespace
