// The race tool (skimmer_race) run by a whole-game test on the files the game
// saved: its exit status, and what it printed on both streams in `out`.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

inline int runRaceTool(const std::string& arguments, std::string& out) {
  FILE* pipe = popen((std::string(SKIMMER_RACE_TOOL) + " " + arguments + " 2>&1").c_str(), "r");
  if (!pipe) return -1;
  char buffer[512];
  out.clear();
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  const int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
