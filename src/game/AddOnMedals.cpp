/*
 * Supplies the medal times of a track outside the shipped set. The source text is parsed first,
 * and a Maker time above zero there decides. Otherwise the player's best lap is the base, provided
 * the source is the player's own.
 */
#include "AddOnMedals.h"

#include <algorithm>
#include <vector>

#include "AddOns.h"

#include "SourceText.h"
#include "TrackSource.h"

namespace AddOnMedals {

namespace {

int roundedTo10(long long ms) { return static_cast<int>((ms + 5) / 10 * 10); }

}  // namespace

Medals::Times fromMakersLap(int makersLap) {
  Medals::Times t;
  // A lap of 60000 ms gives 61855, rounded to 61860, for gold, then 68050 for silver and 77330 for
  // bronze.
  t[Medals::Maker] = makersLap;
  // Each at least 10 ms slower than the next, however short the lap.
  t[Medals::Gold] = std::max(roundedTo10(makersLap * 100LL / 97), makersLap + 10);
  t[Medals::Silver] = std::max(roundedTo10(t[Medals::Gold] * 110LL / 100), t[Medals::Gold] + 10);
  t[Medals::Bronze] = std::max(roundedTo10(t[Medals::Gold] * 125LL / 100), t[Medals::Silver] + 10);
  return t;
}

bool of(Game::Framework* framework, const std::string& name, int playersBest, Medals::Times& times) {
  std::vector<unsigned char> bytes;
  if (!AddOns::sourceOf(framework, name, bytes)) return false;
  SourceText lines;
  lines.setText(name + AddOns::TrackSuffix, std::string(bytes.begin(), bytes.end()));
  TrackSource source;
  // A source that fails to parse falls through to the player's lap, just as one without a Maker
  // time does.
  if (source.parse(lines) && source.medals[Medals::Maker] > 0) {
    std::copy(source.medals, source.medals + Medals::Count, times.begin());
    return true;
  }
  if (playersBest <= 0 || AddOns::ownSource(framework, name).empty()) return false;
  times = fromMakersLap(playersBest);
  return true;
}

}  // namespace AddOnMedals
