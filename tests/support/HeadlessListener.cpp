/*
 * Drives the engine on a simulated clock and gathers the sound it makes. Key presses, menu walks
 * and waits all come down to frame(), which advances the clock, runs one engine frame and then
 * renders the audio due by that time. Call start() first: it sets the tick from which due audio is
 * counted, and the menu helpers use env() without a null check.
 */
#include "HeadlessListener.h"

#include <cstdio>
#include <cstring>

#include "ContentFiles.h"
#include "Environment.h"
#include "GameEngine.h"
#include "Menu.h"

namespace {

HeadlessFramework::Options listenerOptions(const std::string& data) {
  HeadlessFramework::Options o;
  o.dataDirectory = data;
  o.audio = true;
  o.audioRate = HeadlessListener::Rate;
  o.audioFrames = HeadlessListener::BufferFrames;
  o.recordLookups = false;
  return o;
}

}  // namespace

HeadlessListener::HeadlessListener(const std::string& data) : host(listenerOptions(data)) {}

HeadlessListener::~HeadlessListener() { host.stop(); }

GameEngine* HeadlessListener::engine() const { return static_cast<GameEngine*>(host.engine); }

Environment* HeadlessListener::env() const { return engine() ? engine()->getEnvironment() : nullptr; }

void HeadlessListener::start() {
  host.setTicks(1000);
  host.start();
  startTicks = host.ticks;
  buffersRendered = 0;
  heard.clear();
  frame();
}

bool HeadlessListener::frame() {
  host.advanceTicks(FrameTicks);
  if (!host.frame()) return false;
  // The count comes from total elapsed time, so rounding never builds up. The +1 keeps one buffer
  // ahead: 16 ticks give 352 frames and one buffer, 96 ticks give 2116 and a second.
  const uint64_t played = uint64_t(host.ticks - startTicks) * Rate / 1000;
  while (buffersRendered < played / BufferFrames + 1) {
    const Game::SampleChunk* b = host.renderAudio();
    if (!b) return false;
    const auto* words = reinterpret_cast<const int16_t*>(b->data);
    heard.insert(heard.end(), words, words + b->length);
    buffersRendered++;
  }
  return true;
}

void HeadlessListener::frames(int n) {
  for (int i = 0; i < n; i++) frame();
}

// Rounds to the nearest whole frame: 1 second is 62.5 frames, so 63 run.
void HeadlessListener::seconds(double s) { frames(int(s * 1000 / FrameTicks + 0.5)); }

void HeadlessListener::key(int code, int after) {
  host.pressAndReleaseKey(code);
  frames(after);
}

void HeadlessListener::entry(int downs) {
  for (int i = 0; i < downs; i++) key(Game::Event::KeyDown, 1);
  key(Game::Event::KeyReturn);
}

bool HeadlessListener::entry(const char* text) {
  Menu* menu = env()->getMenu();
  // One try per item; without a match the selection has still been moved by the Down keys.
  for (int i = 0; i < menu->getItemCount(); i++) {
    if (menu->getSelection() && std::strcmp(menu->getSelection()->getText(), text) == 0) {
      key(Game::Event::KeyReturn);
      return true;
    }
    key(Game::Event::KeyDown, 1);
  }
  return false;
}

void HeadlessListener::setVolumes(int sfx, int music) {
  entry(Settings);  // the effects volume, then the music's
  for (int item = 0; item < 2; item++) {
    const int want = item == 0 ? sfx : music;
    // A negative want skips the loop; otherwise at most eight presses are made, so a value the
    // steps never land on cannot hang the test.
    for (int i = 0; want >= 0 && i < 8; i++) {
      const int now = item == 0 ? env()->getSfxVolume() : env()->getMusicVolume();
      if (now == want) break;
      key(now < want ? Game::Event::KeyRight : Game::Event::KeyLeft, 2);
    }
    key(Game::Event::KeyDown, 2);
  }
  key(Game::Event::KeyEscape);
  frames(60);
  // The main menu keeps the entry the player came back from: back to the top,
  // where the callers' walks start.
  for (int i = 0; i < 16 && env()->getMenu()->getSelectionIndex() > 0; i++) key(Game::Event::KeyUp, 1);
}

bool HeadlessListener::writeWav(const std::string& file, const std::vector<int16_t>& s) {
  std::string error;
  return ContentFiles::writeAtomically(file, ContentFiles::makeWav(s, Rate, 16), error);
}
