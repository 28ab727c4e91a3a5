// TrackValidator: the checks a compiled track must pass before it is
// written, each error naming the source line that caused it:
// nothing lies outside the map; every gate crosses the road from edge to
// edge; the road does not cross itself; the road is closed, and the four gates cut it into four sections so
// that no gate can be driven around; the AI path stays on tiles the computer
// drivers do not avoid and crosses each gate once; the eight grid slots
// behind the start line lie on the road; the turbo tiles on any line along
// the lap add up to no more than MaxTurboCells. (The races the tool then
// runs are TrackRaceCheck's.)
#pragma once

#include <string>
#include <vector>

#include "TrackCompiler.h"
#include "TrackSource.h"

class TrackValidator {
public:
  // A map cell in the track file's coordinates; x < 0 for none.
  struct Cell {
    int x = -1, y = -1;
    bool known() const { return x >= 0; }
  };

  // Every check runs; errors come in the order above. With `cells`, it gets
  // the cell each error lies at (for an editor to mark), or none for one that
  // lies nowhere in particular (the turbo over a whole lap).
  static std::vector<std::string> check(const TrackSource& source, const TrackCompiler& track,
                                        std::vector<Cell>* cells = nullptr);

  static constexpr int GridSlots = 8;
  // Where the race puts grid slot `slot` behind the start line: the map
  // cell, and its storage column and row (half the map away).
  static void gridSlot(const TrackCompiler& track, int slot, int& cx, int& cy, unsigned char& column,
                       unsigned char& row);

  // A turbo tile adds 1/16 of a car's velocity to it each step while the car
  // moves on by that velocity, so every cell of turbo driven adds 1/16 cell
  // per step to its speed, whatever the speed. No car moves more than a cell
  // a step however much it meets, and the races the tool runs judge the
  // lines the computer drivers take; this looser bound is for the lines
  // they do not take, a person's: 32 cells add twice that limit, enough to
  // hold a car at it down a whole straight and into the turn after it.
  static constexpr double MaxTurboCells = 32;

  // The most turbo cells a car can drive over in one lap, along any line
  // parallel to the centre line.
  static double longestTurboLine(const TrackCompiler& track);
};
