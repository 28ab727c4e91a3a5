// The page's entry points: main() starts the host, the browser's events and
// Web Audio call in through the functions below.
#include <emscripten.h>
#include <emscripten/html5.h>

#include "framework/web/WebFramework.h"
#include "framework/web/WebKeys.h"

namespace {

WebFramework* host = nullptr;

void step() {
  host->step();
  EM_ASM({ if (Module.skimmerFeedAudio) Module.skimmerFeedAudio(); });
}

EM_BOOL keyEvent(int type, const EmscriptenKeyboardEvent* e, void*) {
  const int code = WebKeys::codeFor(e->key, e->code);
  if (type == EMSCRIPTEN_EVENT_KEYDOWN) {
    // Browsers let sound start only from a player's gesture.
    EM_ASM({ if (Module.skimmerAudio && Module.skimmerAudio.state != 'running') Module.skimmerAudio.resume(); });
    // The desktop sends no repeats: a held key is one press.
    if (!e->repeat) host->key(code, true, WebKeys::characterFor(e->key));
  } else {
    host->key(code, false);
  }
  // Keys the game knows are the game's: arrows must not scroll the page.
  // The function keys (F5 reloads, F11 fills the screen) and the browser's
  // own shortcuts do their work as well.
  const bool functionKey = code >= 282 && code <= 296;
  return code != 0 && !functionKey && !(e->ctrlKey || e->metaKey);
}

EM_BOOL touchEvent(int type, const EmscriptenTouchEvent* e, void*) {
  EM_ASM({ if (Module.skimmerAudio && Module.skimmerAudio.state != 'running') Module.skimmerAudio.resume(); });
  double width = 0, height = 0;
  emscripten_get_element_css_size("#screen", &width, &height);
  for (int i = 0; i < e->numTouches; i++) {
    const EmscriptenTouchPoint& t = e->touches[i];
    if (!t.isChanged) continue;
    const bool down = type == EMSCRIPTEN_EVENT_TOUCHSTART || type == EMSCRIPTEN_EVENT_TOUCHMOVE;
    host->touch(int(t.identifier), double(t.targetX), double(t.targetY), width, height, down);
  }
  return EM_TRUE;
}

}  // namespace

extern "C" {

// Web Audio asks for the next buffer: its samples' address in the heap.
EMSCRIPTEN_KEEPALIVE const int16_t* skimmer_web_audio() { return host->fillAudio(); }

// The page's touch buttons: a Controls action (0 to 5) or the up and down
// arrows (TouchControls::UpButton, DownButton).
EMSCRIPTEN_KEEPALIVE void skimmer_web_button(int action, int down) { host->button(action, down != 0); }

// A character typed on the phone's keyboard, as the key of that character.
EMSCRIPTEN_KEEPALIVE void skimmer_web_typed(int code, int character) { host->typed(code, character); }

// The page was hidden (the player switched tabs or apps).
EMSCRIPTEN_KEEPALIVE void skimmer_web_hidden() { host->focusLost(); }
}

int main() {
  host = new WebFramework();
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, keyEvent);
  emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, keyEvent);
  emscripten_set_touchstart_callback("#screen", nullptr, EM_TRUE, touchEvent);
  emscripten_set_touchmove_callback("#screen", nullptr, EM_TRUE, touchEvent);
  emscripten_set_touchend_callback("#screen", nullptr, EM_TRUE, touchEvent);
  emscripten_set_touchcancel_callback("#screen", nullptr, EM_TRUE, touchEvent);
  // The page's audio worklet (index.html) asks for sound through
  // skimmer_web_audio, as many small buffers a frame as keep it fed.
  EM_ASM({ if (Module.skimmerStartAudio) Module.skimmerStartAudio($0, $1); }, WebFramework::AudioRate,
         WebFramework::AudioBufferFrames);
  host->begin();
  // Paced by the browser's animation frames; main returns at once and the
  // page keeps running.
  emscripten_set_main_loop(step, 0, 0);
  return 0;
}
