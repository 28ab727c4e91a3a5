#include "AddOns.h"

bool AddOns::buildTrack(Game::Framework*, const std::string& name, const std::string&, std::string& error) {
  error = name + TrackSuffix + ": this game cannot build tracks yet";
  return false;
}
