// ChallengeTrack: the track a challenge was driven on, made ready to race on
// this game. A shipped track is raced as installed. An add-on travels as its
// source inside the challenge and is built here as the player's add-ons are,
// under the sender's name: that name must be free (no shipped track has it),
// and where the player has an add-on of that name of their own, that one is
// raced only when it is the very track (the same check); otherwise the
// challenge is refused with one line why. The built track's check must be
// the challenge's, or the lap was driven on another version.
#pragma once

#include <string>

#include "engine/Engine.h"

class Challenge;

namespace ChallengeTrack {

// True when the challenge's track is ready to load by its name; false with
// `why`, one line.
bool prepare(Game::Framework* framework, const Challenge& challenge, std::string& why);

// The resolved path of a track's compiled file (shipped or add-on), or "".
std::string compiledFile(Game::Framework* framework, const std::string& track);

}  // namespace ChallengeTrack
