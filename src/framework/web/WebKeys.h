// WebKeys: the browser's key names turned into the key codes the game and its
// saved bindings use on the desktop (Return 13, Escape 27, letters 97..122,
// arrows 273..276, F1 282 ...), so a key rebound on one host works on the
// other.
#pragma once

class WebKeys {
public:
  // The code for a keyboard event's `key` (what the key types, "a", "Enter",
  // "ArrowLeft") and `code` (which key it is, "KeyA", "Numpad4"); 0 for a
  // key the game has no code for. Letters come lowercase whatever the shift
  // state; the keypad is told apart by `code`, as the desktop tells it.
  static int codeFor(const char* key, const char* code);
  // What the key types, for the name entry: a `key` of one printable ASCII
  // character as it is (shift applied), 0 for anything else.
  static int characterFor(const char* key);
};
