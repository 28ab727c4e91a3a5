/*
 * Turns what a player does at the keyboard into calls on the headless host, and reads back music,
 * volumes and pixels for the tests to check. After start(), game time passes through frames(),
 * which steps the clock, runs the engine and fills the audio buffers that are due. The menu
 * helpers build on choose() and chooseEntry(), and the race helpers on those, so they depend on
 * the screen and the selection they start from. The driving helpers share a record of held keys,
 * which has to match the events sent to the host.
 */
#include "GameFixture.h"

#include <cstring>
#include <string>
#include <vector>

#include "Car.h"
#include "ContentFiles.h"
#include "Menu.h"
#include "Mixer.h"
#include "SurfaceImage.h"

namespace {

HeadlessFramework::Options hostOptions(const std::string& dataDirectory, bool audio) {
  HeadlessFramework::Options options;
  options.dataDirectory = dataDirectory;
  options.audio = audio;
  // The SDL host's buffer: the audio thread takes requests about every
  // 93 ms, several frames apart, never after each frame.
  options.audioFrames = GameFixture::AudioFrames;
  return options;
}

}  // namespace

// data is declared before host, so the directory path exists when the host's options are built
// from it; the order of the two members matters.
GameFixture::GameFixture(const GameTestData::Options& options, bool audio)
    : data(options), host(hostOptions(data.path, audio)) {}

// Stops the game while data is still alive, since the members are destroyed after this body.
GameFixture::~GameFixture() { host.stop(); }

void GameFixture::start(unsigned int startTicks) {
  host.setTicks(startTicks);
  host.start();
  host.frame();
  host.renderDueAudio();
}

void GameFixture::frames(int n) {
  for (int i = 0; i < n; i++) {
    host.advanceTicks(FrameTicks);
    // A false from the host ends the run early: the remaining frames and this frame's audio are
    // dropped.
    if (!host.frame()) return;
    host.renderDueAudio();
  }
}

void GameFixture::press(int code) { host.pressKey(code); }

void GameFixture::release(int code) { host.releaseKey(code); }

void GameFixture::choose(int code) {
  host.pressAndReleaseKey(code);
  // 14 frames are 224 ms of game time, and the chosen screen may already be running by the end of
  // them.
  frames(14);
}

// downs counts from the entry selected now, not from the top; 0 presses Return alone. Each Down
// gets a frame of its own.
void GameFixture::chooseEntry(int downs) {
  for (int i = 0; i < downs; i++) {
    host.pressAndReleaseKey(GameEngine::KeyDown);
    frames(1);
  }
  choose(GameEngine::KeyReturn);
}

void GameFixture::toFirstEntry() {
  // The main menu keeps the entry the player came back from.
  for (int i = 0; i < 16 && env()->getMenu()->getSelectionIndex() > 0; i++) {
    host.pressAndReleaseKey(GameEngine::KeyUp);
    frames(1);
  }
}

void GameFixture::replaySpeed(int index) {
  // The starting speed is read once, so at most one of the two loops runs: from 2 to 4 sends Up
  // twice, from 4 to 1 sends Down three times.
  const int from = engine()->getReplayViewer().speed();
  for (int i = from; i < index; i++) host.pressAndReleaseKey(GameEngine::KeyUp);
  for (int i = from; i > index; i--) host.pressAndReleaseKey(GameEngine::KeyDown);
  frames(1);
  EXPECT_EQ(engine()->getReplayViewer().speed(), index) << "the replay's speed by keys";
}

void GameFixture::startRace(int carDowns, int trackDowns) {
  toFirstEntry();
  chooseEntry(0);  // "Single Race"
  chooseEntry(carDowns);
  chooseEntry(trackDowns);
  frames(3);  // "Loading...", then the load
}

// choose() isn't used for the track, because its 14 frames could run past the loading state. The
// last loop stops on the first frame that shows it, or gives up after 14, which the caller has to
// check.
void GameFixture::toRaceLoading(int carDowns, int trackDowns) {
  toFirstEntry();
  chooseEntry(0);  // "Single Race"
  chooseEntry(carDowns);
  for (int i = 0; i < trackDowns; i++) {
    host.pressAndReleaseKey(GameEngine::KeyDown);
    frames(1);
  }
  // The track menu's swoosh runs out, then "Loading..." shows for a frame.
  host.pressAndReleaseKey(GameEngine::KeyReturn);
  for (int i = 0; i < 14 && engine()->getState() != GameEngine::RaceLoadingState; i++) frames(1);
}

void GameFixture::startTimeTrial(int carDowns, int trackDowns) {
  toFirstEntry();
  chooseEntry(TimeTrial);
  chooseEntry(carDowns);
  chooseEntry(trackDowns);
  frames(3);  // "Loading...", then the load
}

void GameFixture::holdKey(int code, bool& held, bool down) {
  if (held == down) return;
  if (down) {
    press(code);
  } else {
    release(code);
  }
  held = down;
}

void GameFixture::pilotFrame() {
  Car* car = env()->getCars().getCount() > 0 ? env()->getCars().getItem(0) : nullptr;
  // Handed back from the computer, the car has every control off: the
  // player's hands are off the keys too, and press them anew.
  if (car && car->aiEnabled && engine()->getState() == GameEngine::RaceState && !car->hasFinished()) {
    holdKey(GameEngine::KeyA, thrustHeld, false);
    holdKey(GameEngine::KeyZ, brakeHeld, false);
    if (steeringHeld != 0) release(steeringHeld > 0 ? GameEngine::KeyRight : GameEngine::KeyLeft);
    steeringHeld = 0;
  }
  // The counter stands last in the condition, so it counts just the race frames under the player's
  // control. The pilot decides on counts 0, 4, 8 and so on, 64 ms apart.
  if (car && engine()->getState() == GameEngine::RaceState && !car->aiEnabled && pilotFrames++ % 4 == 0) {
    // What the pilot would set, taken back at once: the keys set it.
    const bool thrust = car->thrust, brake = car->brake;
    const int steering = car->steering;
    // decide() writes its choice into the car's own controls. They are read out as wishes and the
    // old values put back, so that the car changes through key events.
    pilot.decide(*car, *env()->getTrack());
    // Brake wins when the pilot sets both, so at most one of A and Z ends up held.
    const bool wantBrake = car->brake, wantThrust = car->thrust && !car->brake;
    const int wantSteering = car->steering;
    car->setThrust(thrust);
    car->setBrake(brake);
    car->setSteering(steering);
    // A's press lifts the brake and Z's the thrust: the one let go goes
    // first, so that the one held stays.
    holdKey(GameEngine::KeyA, thrustHeld, false);
    holdKey(GameEngine::KeyZ, brakeHeld, false);
    if (wantThrust) holdKey(GameEngine::KeyA, thrustHeld, true);
    if (wantBrake) holdKey(GameEngine::KeyZ, brakeHeld, true);
    if (wantSteering != steeringHeld) {
      // The old arrow is let go before the new one is pressed: from -1 to 1 releases Left, then
      // presses Right.
      if (steeringHeld != 0) release(steeringHeld > 0 ? GameEngine::KeyRight : GameEngine::KeyLeft);
      if (wantSteering != 0) press(wantSteering > 0 ? GameEngine::KeyRight : GameEngine::KeyLeft);
      steeringHeld = wantSteering;
    }
  }
  frames(1);
}

void GameFixture::toRace() {
  startRace();
  choose(GameEngine::KeyReturn);
  throughCountdown();
  // A failed ASSERT leaves this helper but not the calling test, which goes on.
  ASSERT_EQ(engine()->getState(), GameEngine::RaceState);
}

bool GameFixture::driveToFinish(int maxSeconds) {
  choose(GameEngine::KeyReturn);  // the countdown
  pilotFrames = 0;
  // The limit is game time counted in frames: 600 s gives 600000 / 16 = 37500.
  const int limit = maxSeconds * 1000 / int(FrameTicks);
  for (int i = 0; i < limit && engine()->getState() != GameEngine::RaceOutroState; i++) pilotFrame();
  // Every key let go; the results take no key press from this.
  holdKey(GameEngine::KeyA, thrustHeld, false);
  holdKey(GameEngine::KeyZ, brakeHeld, false);
  if (steeringHeld != 0) release(steeringHeld > 0 ? GameEngine::KeyRight : GameEngine::KeyLeft);
  steeringHeld = 0;
  frames(1);
  return engine()->getState() == GameEngine::RaceOutroState;
}

bool GameFixture::selfDriveToFinish(int maxSeconds) {
  choose(GameEngine::KeyReturn);  // the countdown
  // R until the car drives itself (a second press if the first only
  // switched it off).
  for (int i = 0; i < 2 && !env()->getCars().getItem(0)->aiEnabled; i++) {
    host.pressAndReleaseKey(GameEngine::KeyR);
    frames(1);
  }
  const int limit = maxSeconds * 1000 / int(FrameTicks);
  for (int i = 0; i < limit && engine()->getState() != GameEngine::RaceOutroState; i++) frames(1);
  return engine()->getState() == GameEngine::RaceOutroState;
}

std::string GameFixture::music() const {
  std::string name = env()->getScheduledMusicName();
  std::string prefix = data.path + "/";
  // compare() looks at no more than the prefix's length, so a shorter or empty name fails to match
  // and is returned as it is.
  if (name.compare(0, prefix.size(), prefix) == 0) name = name.substr(prefix.size());
  return name;
}

bool GameFixture::effectsMuted() const {
  Channel* engineChannel = env()->getEngineSoundChannel();
  Channel* sfx = env()->getSfxChannel();
  // A channel that doesn't exist counts as not muted.
  return engineChannel && sfx && engineChannel->getVolume() == 0 && sfx->getVolume() == 0;
}

uint64_t GameFixture::frameHash() const {
  uint64_t h = 1469598103934665603ull;
  const Game::Surface* s = screen();
  for (int i = 0; i < s->width * s->height; i++) {
    // Splitting the pixel by value feeds its low byte first on any machine, so byte order doesn't
    // change the hash.
    uint16_t p = s->pixels[i];
    h = (h ^ (p & 0xff)) * 1099511628211ull;
    h = (h ^ (p >> 8)) * 1099511628211ull;
  }
  return h;
}

bool GameFixture::writeFrame(const std::string& file) const {
  std::string error;
  if (ContentFiles::writePng(file, surfaceImage(*screen()), error)) return true;
  fprintf(stderr, "%s\n", error.c_str());
  return false;
}

bool GameFixture::chooseEntryText(const char* text) {
  Menu* menu = env()->getMenu();
  for (int i = 0; i < menu->getItemCount(); i++) {
    if (std::string(menu->getItem(unsigned(i))->getText()) == text) {
      chooseEntry(i - menu->getSelectionIndex());
      return true;
    }
  }
  return false;
}

bool GameFixture::resultsToTimeTrialTracks() {
  choose(Game::Event::KeyReturn);
  if (!chooseEntryText("Main Menu")) return false;
  toFirstEntry();
  chooseEntry(TimeTrial);
  chooseEntry(0);
  return true;
}

bool GameFixture::shownAt(const char* text, int x, bool emphasis) {
  const Game::PixelFormat& f = screen()->format;
  // The red mask comes from the pixel format: 5 bits at shift 11 give 31 << 11, or 0xf800.
  const Game::Surface::Pixel colour =
      emphasis ? Game::Surface::Pixel((((1u << f.rsize) - 1) << f.rshift) & 0xffff) : Game::Surface::Pixel(0xffff);
  for (int y = 0; y + int(env()->getFont()->getHeight()) <= screen()->height; y++) {
    if (textAt(screen(), env()->getFont(), text, x, y, colour)) return true;
  }
  return false;
}

::testing::AssertionResult GameFixture::textAt(Game::Surface* screen, BitmapFont* font, const char* text, int x, int y,
                                               Game::Surface::Pixel mask) {
  // The text is drawn alone on a surface of the same size and format. Zero marks a pixel it left
  // untouched, so mask must not be 0, and what the screen shows around the letters is ignored.
  Game::Surface reference(&screen->format, screen->width, screen->height);
  reference.clear(0);
  font->renderText(&reference, text, x, y, mask);
  int drawn = 0;
  for (int py = 0; py < screen->height; py++) {
    for (int px = 0; px < screen->width; px++) {
      Game::Surface::Pixel want = reference.getPixel(px, py);
      if (!want) continue;
      drawn++;
      if (screen->getPixel(px, py) != want) {
        return ::testing::AssertionFailure() << "\"" << text << "\" at (" << x << ", " << y << "): pixel (" << px
                                             << ", " << py << ") is " << screen->getPixel(px, py) << ", not " << want;
      }
    }
  }
  // Without this, an empty text would match whatever the screen shows.
  if (drawn == 0) return ::testing::AssertionFailure() << "\"" << text << "\" draws nothing";
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult GameFixture::menuEntryShown(int index) const {
  Menu* menu = env()->getMenu();
  MenuItem* item = menu->getItem(unsigned(index));
  if (!item) return ::testing::AssertionFailure() << "no entry " << index;
  BitmapFont* font = env()->getFont();
  const int pitch = int(font->getHeight()) + 2;
  // Entries are placed relative to the selected one: with a pitch of 10, entry 0 lies 30 pixels
  // above a selected entry 3.
  const int y = menu->selectionBarTargetY + (index - menu->getSelectionIndex()) * pitch + menu->offsetY;
  const int x = screen()->width / 2 - font->getTextWidth(item->getText()) / 2;
  return textAt(screen(), font, item->getText(), x, y, 0xffff);
}
