#include "GameFixture.h"

#include <cstring>
#include <vector>

#include "Mixer.h"

namespace {

HeadlessFramework::Options hostOptions(const std::string& dataDirectory, bool audio) {
  HeadlessFramework::Options options;
  options.dataDirectory = dataDirectory;
  options.audio = audio;
  return options;
}

}  // namespace

GameFixture::GameFixture(const GameTestData::Options& options, bool audio)
    : data(options), host(hostOptions(data.path, audio)) {}

GameFixture::~GameFixture() { host.stop(); }

void GameFixture::start(unsigned int startTicks) {
  host.setTicks(startTicks);
  host.start();
  host.frame();
  if (host.audio) host.renderAudio();
}

void GameFixture::frames(int n) {
  for (int i = 0; i < n; i++) {
    host.advanceTicks(FrameTicks);
    if (!host.frame()) return;
    if (host.audio) host.renderAudio();
  }
}

void GameFixture::press(int code) { host.pressKey(code); }

void GameFixture::release(int code) { host.releaseKey(code); }

void GameFixture::choose(int code) {
  host.pressAndReleaseKey(code);
  frames(14);
}

void GameFixture::chooseEntry(int downs) {
  for (int i = 0; i < downs; i++) {
    host.pressAndReleaseKey(GameEngine::KeyDown);
    frames(1);
  }
  choose(GameEngine::KeyReturn);
}

void GameFixture::startRace(int carDowns, int trackDowns) {
  chooseEntry(0);  // "Single Race"
  chooseEntry(carDowns);
  chooseEntry(trackDowns);
  frames(3);  // "Loading...", then the load
}

std::string GameFixture::music() const {
  std::string name = env()->scheduledMusicName;
  std::string prefix = data.path + "/";
  if (name.compare(0, prefix.size(), prefix) == 0) name = name.substr(prefix.size());
  return name;
}

bool GameFixture::effectsMuted() const {
  Channel* engineChannel = env()->getEngineSoundChannel();
  Channel* sfx = env()->getSfxChannel();
  return engineChannel && sfx && engineChannel->getVolume() == 0 && sfx->getVolume() == 0;
}

uint64_t GameFixture::frameHash() const {
  uint64_t h = 1469598103934665603ull;
  const Game::Surface* s = screen();
  for (int i = 0; i < s->width * s->height; i++) {
    uint16_t p = s->pixels[i];
    h = (h ^ (p & 0xff)) * 1099511628211ull;
    h = (h ^ (p >> 8)) * 1099511628211ull;
  }
  return h;
}

bool GameFixture::writeFrame(const std::string& file) const {
  const Game::Surface* s = screen();
  std::vector<unsigned char> rgba;
  for (int y = 0; y < s->height; y++) {
    for (int x = 0; x < s->width; x++) {
      Game::Pixel8 r, g, b;
      s->format.makeRGB(s->getPixel(x, y), &r, &g, &b);
      rgba.insert(rgba.end(), {r, g, b, 255});
    }
  }
  return GameTestData::writePng(file, s->width, s->height, rgba);
}
