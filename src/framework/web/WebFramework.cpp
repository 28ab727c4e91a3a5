#include "framework/web/WebFramework.h"

#include <emscripten.h>
#include <emscripten/html5.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Controls.h"
#include "framework/web/PictureHash.h"
#include "framework/web/TouchControls.h"

using Game::Event;
using Game::PixelFormat;
using Game::SampleChunk;
using Game::SampleFormat;
using Game::Surface;

namespace {

const int GameWidth = 176;
const int GameHeight = 208;

HeadlessFramework::Options loaderOptions() {
  HeadlessFramework::Options o;
  o.video = false;
  o.recordLookups = false;
  return o;
}

bool isRegularFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Makes every directory on the way to the file at path.
void makeParents(const std::string& path) {
  // The search starts at 1 to skip the leading slash: "/saves/a/b" makes /saves and /saves/a, not
  // b. Directories that already exist merely make mkdir fail, which is ignored.
  for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1))
    mkdir(path.substr(0, at).c_str(), 0755);
}

}  // namespace

WebFramework::WebFramework()
    : engine(nullptr), screen(nullptr), audio(nullptr), loaders(loaderOptions()), ended(false), saveAsked(false),
      fixedStep(0), fixedTicks(0), frameHash(0), raceMs(-1), frameMsTotal(0), framesTimed(0) {
  PixelFormat screenFormat = Game::rgb565Format();
  screen = new Surface(&screenFormat, GameWidth, GameHeight);
  SampleFormat mono16(16, 1);
  audio = new SampleChunk(&mono16, AudioBufferFrames, AudioRate);
  memset(audio->data, 0, size_t(audio->bytes));
}

WebFramework::~WebFramework() {
  delete engine;
  delete screen;
  delete audio;
}

void WebFramework::exit() {
  // Called from inside the engine (its Quit): the engine is let go once the
  // frame has returned from it, in finish().
  if (ended) return;
  // Cancelling stops later frames, but the current step() runs on, which is why it tests this flag
  // after calling the engine.
  ended = true;
  emscripten_cancel_main_loop();
}

void WebFramework::finish() {
  // Deleting the engine saves what it holds; the last write-back follows.
  delete engine;
  engine = nullptr;
  EM_ASM({
    FS.syncfs(false, function(err) {
      if (err) console.error('skimmer: saving to IndexedDB failed: ' + err);
    });
    if (Module.skimmerAudio) Module.skimmerAudio.suspend();
    Module.skimmerEnded = true;
    if (typeof say == 'function') say('The game has ended. Reload the page to play again.');
  });
}

unsigned int WebFramework::getTickCount() {
  // The fixed clock stands still within a frame: with a step of 40 the engine is created at 0 and
  // renders its first frame at 40.
  if (fixedStep) return fixedTicks;
  // Milliseconds since the page started, wrapping as the desktop's counter.
  return static_cast<unsigned int>(static_cast<unsigned long long>(emscripten_get_now()));
}

const char* WebFramework::findResource(const char* name, bool mustExist) {
  if (!name) name = "";
  const std::string saved = std::string(SaveDirectory) + "/" + name;
  if (!mustExist) {
    // Only a file the game writes is asked for without having to exist: it
    // goes to the saves, and the frame ends with a write-back.
    makeParents(saved);
    saveAsked = true;
    resourcePath = saved;
  } else {
    // A player's file wins over the data's, as on the desktop; a folder of
    // the player's does not hide the data's (their "tracks" beside the
    // shipped ones).
    resourcePath = isRegularFile(saved) ? saved : std::string(DataDirectory) + "/" + name;
  }
  return resourcePath.c_str();
}

Surface* WebFramework::loadImage(const char* name, PixelFormat* pf) { return loaders.loadImage(name, pf); }

SampleChunk* WebFramework::loadSample(const char* name, SampleFormat* sf) { return loaders.loadSample(name, sf); }

void WebFramework::begin() {
  // Zero, or no clock in the address, means real time; 5000 is cut to 1000.
  fixedStep = unsigned(EM_ASM_INT({
    var m = /[?&]clock=([0-9]+)/.exec(window.location.search);
    return m ? Math.min(1000, parseInt(m[1], 10)) : 0;
  }));
  EM_ASM({
    Module.skimmerReady = false;
    try {
      FS.mkdir('/saves');
      FS.mount(IDBFS, {}, '/saves');
    } catch (e) {
      console.error('skimmer: no persistent storage: ' + e);
    }
    FS.syncfs(true, function(err) {
      if (err) console.error('skimmer: reading IndexedDB failed, starting afresh: ' + err);
      // Set even when reading failed, or step() would wait for ever.
      Module.skimmerReady = true;
    });
  });
}

void WebFramework::startEngine() {
  static char program[] = "skimmer";
  static char option[] = "--challenge";
  // Where the page put the challenge its address carried.
  static char challenge[] = "/challenge.tag";
  static char* argv[] = {program, option, challenge, nullptr};
  const bool fromLink = EM_ASM_INT({ return Module.skimmerChallenge ? 1 : 0; }) != 0;
  engine = CreateEngine(this, fromLink ? 3 : 1, argv);
  if (!engine) {
    exit();
    finish();
    return;
  }
  engine->configureVideo(screen);
  engine->configureAudio(audio);
  EM_ASM({ if (Module.skimmerStarted) Module.skimmerStarted(); });
}

void WebFramework::step() {
  if (ended) return;
  if (!engine) {
    if (!EM_ASM_INT({ return Module.skimmerReady ? 1 : 0; })) return;
    startEngine();
    if (!engine) return;
  }
  fixedTicks += fixedStep;
  pollGamepad();
  while (!events.empty() && !ended) {
    Event e = events.front();
    events.pop_front();
    engine->handleEvent(&e);
  }
  if (!ended) {
    const double before = emscripten_get_now();
    engine->renderVideo(screen);
    frameMsTotal += emscripten_get_now() - before;
    framesTimed++;
  }
  if (ended) {
    finish();
    return;
  }
  frameHash = pictureHash(screen);
  // The player's race time, for the page's checks of a paused race.
  raceMs = engine->playerRaceTime();
  present();
  if (saveAsked) {
    saveAsked = false;
    EM_ASM({
      FS.syncfs(false, function(err) {
        if (err) console.error('skimmer: saving to IndexedDB failed: ' + err);
        Module.skimmerSyncs = (Module.skimmerSyncs || 0) + 1;
      });
      if (Module.skimmerSaved) Module.skimmerSaved();
    });
  }
}

void WebFramework::present() {
  // The page takes the 5:6:5 picture as it is (a WebGL texture) and lays it
  // out itself; the figures after it are for the page's checks.
  EM_ASM(
      {
        Module.skimmerShow($0, $1, $2, $3);
        Module.skimmerFrames = (Module.skimmerFrames || 0) + 1;
        if (!Module.skimmerFirstFrameMs) Module.skimmerFirstFrameMs = performance.now();
        Module.skimmerFrameMs = $4;
        Module.skimmerRaceMs = $6;
        if (!Module.skimmerHashes) Module.skimmerHashes = [];
        if (Module.skimmerHashes.length < 600) Module.skimmerHashes.push($5 >>> 0);
      },
      screen->pixels, GameWidth, GameHeight, screen->pitch, framesTimed ? frameMsTotal / framesTimed : 0.0,
      frameHash, raceMs);
}

void WebFramework::focusLost() {
  // Handled at once, not queued: a hidden page draws no frame that would
  // take a queued event, and the race clock must stop now.
  if (!engine || ended) return;
  Event e(Event::FocusLostEvent);
  engine->handleEvent(&e);
}

void WebFramework::typed(int code, int character) {
  queueKey(code, true, character);
  queueKey(code, false);
}

// Each call refills the same buffer, about 93 ms of sound, so the caller must copy the samples out
// before the next one.
const int16_t* WebFramework::fillAudio() {
  if (engine && !ended) {
    engine->renderAudio(audio);
  } else {
    // Without this the last buffer rendered would repeat after the game ends.
    memset(audio->data, 0, size_t(audio->bytes));
  }
  return reinterpret_cast<const int16_t*>(audio->data);
}

int WebFramework::audioFrames() const { return audio->length; }

void WebFramework::queueKey(int code, bool down, int character) {
  if (code <= 0) return;
  Event e(down ? Event::KeyPressEvent : Event::KeyReleaseEvent);
  e.key.code = code;
  e.key.character = down ? character : 0;
  events.push_back(e);
  // The last keys pressed and what they typed, for the page's checks of
  // touch and keys.
  if (down) EM_ASM({
      if (!Module.skimmerKeys) Module.skimmerKeys = [];
      if (!Module.skimmerTyped) Module.skimmerTyped = [];
      Module.skimmerKeys.push($0);
      Module.skimmerTyped.push($1);
      if (Module.skimmerKeys.length > 64) Module.skimmerKeys.shift();
      if (Module.skimmerTyped.length > 64) Module.skimmerTyped.shift();
    }, code, character);
}

void WebFramework::key(int code, bool down, int character) { queueKey(code, down, character); }

void WebFramework::touch(int id, double x, double y, double width, double height, bool down) {
  if (engine && screen && engine->wantsPointer()) {
    Event e(Event::NullEvent);
    if (pointer.translate(id, x, y, width, height, down, screen->width, screen->height, e)) events.push_back(e);
    return;
  }
  pointer.reset();
  size_t held = 0;
  while (held < touches.size() && touches[held].id != id) held++;
  int newKey = 0;
  if (down) {
    Controls controls;
    controls.load(findResource("controls.tag", true));
    newKey = TouchControls::keyFor(TouchControls::zoneAt(x, y, width, height), controls);
  }
  const int oldKey = held < touches.size() ? touches[held].key : 0;
  if (newKey == oldKey) return;
  if (oldKey) queueKey(oldKey, false);
  if (newKey) queueKey(newKey, true);
  if (held < touches.size()) {
    if (newKey) touches[held].key = newKey;
    else touches.erase(touches.begin() + long(held));
  } else if (newKey) {
    touches.push_back({id, newKey});
  }
}

void WebFramework::button(int action, bool down) {
  if (action == TouchControls::UpButton || action == TouchControls::DownButton) {
    queueKey(action == TouchControls::UpButton ? Event::KeyUp : Event::KeyDown, down);
    return;
  }
  if (action < 0 || action >= Controls::ActionCount) return;
  Controls controls;
  controls.load(findResource("controls.tag", true));
  queueKey(TouchControls::keyForButton(Controls::Action(action), controls), down);
}

void WebFramework::pollGamepad() {
  std::vector<Event> out;
  EmscriptenGamepadEvent pad;
  bool connected = false;
  // The sample call must come first: the other two read the snapshot it takes. Only the first pad,
  // index 0, is used.
  if (emscripten_sample_gamepad_data() == EMSCRIPTEN_RESULT_SUCCESS && emscripten_get_num_gamepads() > 0 &&
      emscripten_get_gamepad_status(0, &pad) == EMSCRIPTEN_RESULT_SUCCESS) {
    connected = pad.connected;
  }
  if (connected) {
    bool pressed[64];
    for (int i = 0; i < pad.numButtons && i < 64; i++) pressed[i] = pad.digitalButton[i];
    gamepad.update(true, pad.axis, pad.numAxes, pressed, pad.numButtons < 64 ? pad.numButtons : 64, out);
  } else {
    // Called even without a pad, because this is what releases the axes and buttons a vanished one
    // still held; with nothing held it adds no events.
    gamepad.update(false, nullptr, 0, nullptr, 0, out);
  }
  for (const Event& e : out) events.push_back(e);
}
