// The time trial's results: the medal the run's best lap won and the time of
// the next one, and when racing a challenge whether its mark was beaten.
#include <cstdio>

#include "AddOnMedals.h"
#include "BitmapFont.h"
#include "Environment.h"
#include "Menu.h"
#include "TimeFormat.h"
#include "TimeTrial.h"
#include "Track.h"
#include "TrackPlace.h"

const Medals::Entry* TimeTrial::medalsOf(const std::string& trackName, int playersBest) const {
  if (const Medals::Entry* shipped = Medals::find(medals, trackName)) return shipped;
  if (TrackPlace::isShipped(framework, trackName)) return nullptr;
  for (const AddOnMedalsKept& kept : addOnMedals) {
    if (kept.track == trackName && kept.playersBest == playersBest) return kept.has ? &kept.entry : nullptr;
  }
  // A few tracks at the most are asked about between two listings.
  if (addOnMedals.size() >= 64) addOnMedals.clear();
  AddOnMedalsKept kept{trackName, playersBest, false, Medals::Entry{trackName, {}}};
  kept.has = AddOnMedals::of(framework, trackName, playersBest, kept.entry.times);
  addOnMedals.push_back(kept);
  return addOnMedals.back().has ? &addOnMedals.back().entry : nullptr;
}

void TimeTrial::renderMedals(Game::Surface* screen, int y, int bestLap, bool selfDriven,
                             Game::Surface::Pixel emphasis) const {
  const int h = static_cast<int>(env->getFont()->getHeight());
  char text[64], time[TimeFormat::Size];
  if (challengeRun.active()) {
    // Under the mark (the ghost's line), where a new ghost's key would be.
    const int mark = challengeRun.get().lap.lapTime;
    const bool beaten = bestLap > 0 && bestLap < mark && !selfDriven;
    env->getFont()->renderText(screen, beaten ? "Challenge beaten!" : "Challenge not beaten", 4, y - h - 4,
                          beaten ? emphasis : 0xffff);
  }
  // On the player's own add-on the maker's best run is the player's best,
  // this run's included.
  int makers = env->getTrack()->getBestLapTime(nullptr, 0);
  if (!selfDriven && bestLap > 0 && (makers <= 0 || bestLap < makers)) makers = bestLap;
  const Medals::Entry* entry = medalsOf(track, makers);
  if (!entry) return;
  // One line: the medal won and the time of the next, "Gold, next Maker's:".
  // A self-driven run wins none.
  const Medals::Medal won = selfDriven ? Medals::None : Medals::won(entry->times, bestLap);
  const Medals::Medal next = Medals::next(won);
  if (next == Medals::None) {
    std::snprintf(text, sizeof text, "%s medal!", Medals::name(won));
  } else {
    std::snprintf(text, sizeof text, "%s, next %s:", won == Medals::None ? "No medal" : Medals::name(won),
                  Medals::name(next));
    TimeFormat::format(time, entry->times[next]);
  }
  env->getMenu()->dimScreen(screen, y - 2, y + h + 2);
  env->getFont()->renderText(screen, text, 4, y, won == Medals::None ? 0xffff : emphasis);
  if (next != Medals::None) env->getFont()->renderText(screen, time, 108, y, 0xffff);
}
