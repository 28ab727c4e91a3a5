/*
 * Decides whether a challenge's track can be raced here and builds it when needed. prepare tries a
 * shipped track, then the player's own add-on, then the source carried in the challenge, and the
 * first that applies settles the answer.
 */
#include "ChallengeTrack.h"

#include "AddOns.h"
#include "Challenge.h"
#include "TrackPlace.h"

namespace ChallengeTrack {

std::string compiledFile(Game::Framework* framework, const std::string& track) {
  const std::string name = TrackPlace::file(framework, track, "track.trk");
  const char* resolved = framework ? framework->findResource(name.c_str(), true) : nullptr;
  return resolved ? resolved : "";
}

bool prepare(Game::Framework* framework, const Challenge& challenge, std::string& why) {
  const std::string& name = challenge.track;
  const std::string quoted = "\"" + name + "\"";
  if (TrackPlace::isShipped(framework, name)) {
    // A carried source means the sender raced an add-on, so the shipped track of that name will do
    // only if its check is equal. Without a source no check is compared here.
    if (!challenge.source.empty() && TrackPlace::check(framework, name) != challenge.trackCheck) {
      why = "its add-on track " + quoted + " has the name of a shipped track here";
      return false;
    }
    return true;
  }
  std::string error;
  if (!AddOns::ownSource(framework, name).empty()) {
    // The player's own add-on of that name: raced only when it is the same.
    if (AddOns::prepareTrack(framework, name, error) && TrackPlace::check(framework, name) == challenge.trackCheck) {
      return true;
    }
    // Renaming helps only when the challenge carries a source: with the name free, that source can
    // be built further down.
    why = challenge.source.empty() ? "made on another version of the track"
                                   : "your own add-on track " + quoted + " is another track; rename yours to race it";
    return false;
  }
  if (challenge.source.empty()) {
    why = "the track " + quoted + " is not installed";
    return false;
  }
  if (!AddOns::buildCarried(framework, name, challenge.source, error)) {
    why = "its track does not build: " + error;
    return false;
  }
  if (TrackPlace::check(framework, name) != challenge.trackCheck) {
    why = "made on another version of the track";
    return false;
  }
  return true;
}

}  // namespace ChallengeTrack
