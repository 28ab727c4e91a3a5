// The real modules written by others that the module tests play: the classic
// modules of a Debian game-data package, unpacked into the build tree by
// scripts/fetch-test-data.sh (third-party files, never committed).
#pragma once

#include <cctype>
#include <string>

#include <gtest/gtest.h>

inline const std::string RealModuleDir = std::string(SKIMMER_FETCHED_DATA_DIR) + "/modules/";

inline const char* const RealModules[] = {
    "area1-game.mod",         "area2-game.mod",   "area3-game.mod",
    "area4-game.mod",         "area5-game.mod",   "fridge-in-space_from_reg-zbb.mod",
    "gardien-go.mod",         "high-score.mod",   "in-game-music-1_reg.mod",
    "mon-lapin_reg-zbb.mod",  "over-theme.mod",   "tecno-winn.mod",
    "tecnoballz.mod",         "termigator_reg-zbb.mod",
};

// A test name for a module: its file name up to the first dot, with letters
// and digits kept and anything else made an underscore.
inline std::string realModuleName(const ::testing::TestParamInfo<const char*>& info) {
  std::string name;
  for (const char* c = info.param; *c && *c != '.'; c++) name += std::isalnum((unsigned char)*c) ? *c : '_';
  return name;
}
