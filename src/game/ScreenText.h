// The fixed lines of the text screens, in one place: the game draws them, the
// tests check the screens against them, and the content preview and its test
// lay them out in the generated fonts.
#pragma once

#include <iterator>

namespace ScreenText {

// A text screen's line: a role or key name in white at x = 8, or (detail) its
// detail in the emphasis colour at x = 16.
struct Line {
  const char* text;
  bool detail;
};

inline constexpr Line Credits[] = {
    {"Code, Graphics, Models", false},
    {"The Skimmer team", true},
    {"Tracks, Graphics", false},
    {"The Skimmer team", true},
    {"and its test drivers", true},
    {"Music", false},
    {"The Skimmer team", true},
};

// The keys as shipped; the help screen puts the player's own keys in the
// detail lines.
inline constexpr Line Help[] = {
    {"Steering", false},
    {"Left and right arrow", true},
    {"Acceleration", false},
    {"A", true},
    {"Brake", false},
    {"Z", true},
    {"Menu", false},
    {"Escape", true},
};

// Shown only when the screen has room for it below the required lines.
inline constexpr Line HelpSelfDriving[] = {
    {"Self-driving", false},
    {"R", true},
};

inline constexpr int CreditCount = int(std::size(Credits));
inline constexpr int HelpCount = int(std::size(Help));

}  // namespace ScreenText
