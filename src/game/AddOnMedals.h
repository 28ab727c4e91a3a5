// AddOnMedals: the medal times of a track that is not shipped. From its
// source's "medals" line when it has one; else, on the player's own add-on,
// from the maker's best run: the player's best lap there is the maker's time
// and the others follow from it as the shipped tracks' follow from ours (gold
// the maker's time 3 % slower, silver 10 % and bronze 25 % slower than gold).
// A track raced from a challenge's source has medals only from such a line:
// its maker is someone else.
#pragma once

#include <string>

#include "Medals.h"
#include "engine/Engine.h"

namespace AddOnMedals {

// The times from a maker's best lap of `makersLap` ms (rounded to 10 ms).
Medals::Times fromMakersLap(int makersLap);

// The medals of the track `name` given the player's best lap there
// (`playersBest`, <= 0 for none); false when it has none.
bool of(Game::Framework* framework, const std::string& name, int playersBest, Medals::Times& times);

}  // namespace AddOnMedals
