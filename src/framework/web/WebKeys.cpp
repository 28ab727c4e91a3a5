#include "framework/web/WebKeys.h"

#include <cstring>

namespace {

struct Named {
  const char* name;
  int code;
};

// Keys known by what they do, whatever the layout.
const Named byKey[] = {
    {"Backspace", 8},   {"Tab", 9},          {"Enter", 13},     {"Pause", 19},       {"Escape", 27},
    {"Delete", 127},    {"ArrowUp", 273},    {"ArrowDown", 274}, {"ArrowRight", 275}, {"ArrowLeft", 276},
    {"Insert", 277},    {"Home", 278},       {"End", 279},      {"PageUp", 280},     {"PageDown", 281},
    {"NumLock", 300},   {"CapsLock", 301},   {"ScrollLock", 302}, {"Spacebar", 32},
};

// Keys whose two sides or keypad twin the desktop tells apart: by position.
const Named byCode[] = {
    {"Numpad0", 256},       {"Numpad1", 257},       {"Numpad2", 258},     {"Numpad3", 259},
    {"Numpad4", 260},       {"Numpad5", 261},       {"Numpad6", 262},     {"Numpad7", 263},
    {"Numpad8", 264},       {"Numpad9", 265},       {"NumpadDecimal", 266}, {"NumpadDivide", 267},
    {"NumpadMultiply", 268}, {"NumpadSubtract", 269}, {"NumpadAdd", 270},  {"NumpadEnter", 271},
    {"NumpadEqual", 272},   {"ShiftRight", 303},    {"ShiftLeft", 304},   {"ControlRight", 305},
    {"ControlLeft", 306},   {"AltRight", 307},      {"AltLeft", 308},     {"MetaRight", 309},
    {"MetaLeft", 310},
};

int find(const Named* table, size_t count, const char* name) {
  for (size_t i = 0; i < count; i++)
    if (std::strcmp(table[i].name, name) == 0) return table[i].code;
  return 0;
}

}  // namespace

int WebKeys::codeFor(const char* key, const char* code) {
  if (!key) key = "";
  if (!code) code = "";
  if (int c = find(byCode, sizeof byCode / sizeof byCode[0], code)) return c;
  // Function keys F1..F15.
  if (key[0] == 'F' && key[1] >= '1' && key[1] <= '9') {
    int n = key[1] - '0';
    if (key[2] >= '0' && key[2] <= '9' && key[3] == 0) n = n * 10 + (key[2] - '0');
    else if (key[2] != 0) n = 0;
    if (n >= 1 && n <= 15) return 281 + n;
  }
  if (int c = find(byKey, sizeof byKey / sizeof byKey[0], key)) return c;
  // The digit row gives its digit with or without shift, as on the desktop.
  if (std::strncmp(code, "Digit", 5) == 0 && code[5] >= '0' && code[5] <= '9' && code[6] == 0) return code[5];
  // One printable ASCII character: its own code, letters lowercase.
  const unsigned char c = static_cast<unsigned char>(key[0]);
  if (c != 0 && key[1] == 0 && c >= 32 && c < 127) return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
  return 0;
}

int WebKeys::characterFor(const char* key) {
  if (!key) return 0;
  const unsigned char c = static_cast<unsigned char>(key[0]);
  return c >= 32 && c < 127 && key[1] == 0 ? c : 0;
}
