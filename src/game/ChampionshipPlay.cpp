// ChampionshipPlay: the championship as the player meets it. The main menu's
// entry continues a saved championship or starts one from the car choice;
// each race is loaded from the championship's list with its one field of
// computer drivers; at the player's finish every car's place scores and the
// progress is saved; the standings follow the results, the podium the last
// standings.
#include "ChampionshipPlay.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "BitmapFont.h"
#include "ByteOrder.h"
#include "AddOns.h"
#include "Car.h"
#include "DirectoryList.h"
#include "Environment.h"
#include "Menu.h"
#include "Field.h"
#include "TagFile.h"

namespace {

// The whole encoded state goes into a single tag with id 0. Both the progress file and the
// best-results file are written through here, and the result goes back to saveFile() through its
// callback.
bool writeOneTag(WriteTagFile& file, const std::vector<unsigned char>& bytes) {
  return file.writeTag(0, bytes.data(), static_cast<unsigned int>(bytes.size()), 0);
}

}  // namespace

ChampionshipPlay::ChampionshipPlay(Host& h, Game::Framework* f) : host(h), framework(f) {}

const char* ChampionshipPlay::ordinal(int place) {
  // The dash at index 0 lets a place index the table directly, without subtracting one.
  static const char* const names[] = {"-", "1st", "2nd", "3rd", "4th", "5th", "6th", "7th", "8th",
                                      "9th", "10th", "11th", "12th", "13th", "14th", "15th", "16th"};
  // The table has 17 entries, so 16 gives "16th" while 17, 0 and negative places give "-".
  return place >= 0 && place < int(sizeof names / sizeof names[0]) ? names[place] : "-";
}

// Compares the saved car with the car menu and each saved track with the directories under
// "tracks". The first name not found is reported on stderr, and open() then treats the save as if
// there were none.
bool ChampionshipPlay::isInstalled(const Championship& saved, const std::string& path) const {
  // A championship whose car or tracks have gone since could never go on.
  const std::vector<std::string> cars = AddOns::carMenu(framework, false);
  const std::vector<std::string> tracks = DirectoryList::subdirectories(framework->findResource("tracks", true));
  // Points into the strings of saved, which outlives it here, so no copy of the name is needed.
  const char* missing = nullptr;
  if (std::find(cars.begin(), cars.end(), saved.car) == cars.end()) missing = saved.car.c_str();
  for (const std::string& t : saved.tracks) {
    // Once a name is missing the search is skipped, so a missing car is reported ahead of any
    // missing track.
    if (!missing && std::find(tracks.begin(), tracks.end(), t) == tracks.end()) missing = t.c_str();
  }
  if (!missing) return true;
  fprintf(stderr, "%s: championship progress ignored (\"%s\" is not installed); a new championship starts\n",
          path.c_str(), missing);
  return false;
}

// Chooses between resuming and starting anew. Nothing is written to the progress file here; that
// waits until start() or finishRace().
void ChampionshipPlay::open() {
  const char* found = framework->findResource(Championship::ProgressFile, true);
  const std::string path = found ? found : "";
  if (!path.empty()) WriteTagFile::removeStaleTemporaries(path.c_str());
  // Loaded into a local first, so a file that is damaged, finished or not installable leaves the
  // current championship member untouched.
  Championship saved;
  // The order matters: finished() and isInstalled() look at saved only after load() has succeeded.
  // A finished championship is not resumed, so the menu entry leads to the car choice again.
  if (!path.empty() && saved.load(path.c_str()) && !saved.finished() && isInstalled(saved, path)) {
    championship = saved;
    // Set before the screen change, because enterStandings() reads it to choose between "Continue"
    // and "Next Race".
    resuming = true;
    host.goToScreen(Standings);
    return;
  }
  host.goToScreen(ChooseCar);
}

void ChampionshipPlay::start() {
  const std::vector<std::string> tracks = Championship::trackList(framework->findResource("tracks", true));
  if (tracks.empty()) {
    fprintf(stderr, "No tracks for a championship\n");
    host.goToScreen(MainMenu);
    return;
  }
  // One of the MaxDrivers seats belongs to the player, so the computer drivers may fill at most
  // the rest.
  const int aiCount = std::min(host.getEnvironment()->getAiCount(), Championship::MaxDrivers - 1);
  championship.begin(framework->getTickCount(), host.difficultySetting(), aiCount, host.chosenCar(), tracks);
  resuming = false;
  // Saved before the first race loads, so a player who quits during that race can still resume
  // from the main menu.
  save();
  loadRace();
}

// Needs a race still to run. start() has checked that the track list is not empty, and
// handleAction() sends a finished championship to the podium instead. The race is chosen before
// the screen changes, so the choice is in place when loading begins.
void ChampionshipPlay::loadRace() {
  host.chooseRace(championship.car, championship.nextTrack());
  host.goToScreen(RaceLoading);
}

void ChampionshipPlay::finishRace() {
  // Places by the cars' order now: a finished car keeps its finishing rank,
  // the others count by how far they have come. Should two read the same,
  // the lower slot goes first, so the places are 1 to n.
  const int count = host.getEnvironment()->getCars().getCount();
  // Worked example: positions {3, 1, 1} for slots 0, 1 and 2 sort the slots to {1, 2, 0}, which
  // gives places {3, 1, 2}. Slots 1 and 2 tie, and the lower one gets the better place.
  std::vector<int> slots(static_cast<size_t>(count));
  std::vector<int> position(static_cast<size_t>(count));
  for (int i = 0; i < count; i++) {
    slots[size_t(i)] = i;
    position[size_t(i)] = host.getEnvironment()->getCars().getItem(i)->getPosition();
  }
  // The sort has to be stable: slots start in ascending order, and that order is what settles
  // equal positions.
  std::stable_sort(slots.begin(), slots.end(),
                   [&](int a, int b) { return position[size_t(a)] < position[size_t(b)]; });
  std::vector<int> places(static_cast<size_t>(count));
  // Turns the list around, from "which slot came i-th" to "which place did this slot get", the
  // form addRace() takes.
  for (int i = 0; i < count; i++) places[size_t(slots[size_t(i)])] = i + 1;
  // On a mismatch the function returns before save(), so the progress file keeps its state from
  // before this race.
  if (!championship.addRace(places)) {
    fprintf(stderr, "Championship: the race's field does not match the championship's; the race does not count\n");
    return;
  }
  // Set here but not cleared, so one self-driven race keeps the whole championship out of the best
  // results, even if the player drives the remaining ones.
  if (host.raceSelfDriven()) championship.selfDriven = true;
  if (championship.finished() && !championship.selfDriven) {
    const char* found = framework->findResource(Championship::BestFile, true);
    // Reads the stored results first, so the offer is compared with what is on disk and the other
    // difficulties are written back along with it.
    if (found && found[0]) bestResults.load(found);
    // Slot 0 is the player. The file is rewritten only when offer() accepts the result.
    if (bestResults.offer(championship.difficulty, championship.standingOf(0),
                               championship.drivers[0].points)) {
      const std::vector<unsigned char> bytes = bestResults.encode();
      host.getEnvironment()->saveFile(Championship::BestFile, "Best championship",
                    [&bytes](WriteTagFile& file) { return writeOneTag(file, bytes); });
    }
  }
  // Also runs after the last race. The file then holds a finished championship, which open()
  // declines to resume.
  save();
}

void ChampionshipPlay::save() {
  const std::vector<unsigned char> bytes = championship.encode();
  host.getEnvironment()->saveFile(Championship::ProgressFile, "Championship",
                [&bytes](WriteTagFile& file) { return writeOneTag(file, bytes); });
}

// Prepares the standings screen. The replay flag has three cases: set from keepRaceReplay() after
// results, left as it was when returning from the replay, and cleared on any other way in.
void ChampionshipPlay::enterStandings(bool fromResults, bool fromReplay) {
  if (fromResults) {
    standingsReplay = host.keepRaceReplay();
  } else if (!fromReplay) {
    standingsReplay = false;
  }
  // Must come after keepRaceReplay(), since ending the race discards what the replay would be kept
  // from.
  host.endRace();
  // The best result is shown here and on the podium.
  bestResults = Championship::BestResults();
  const char* found = framework->findResource(Championship::BestFile, true);
  if (found && found[0]) bestResults.load(found);

  Menu* menu = host.getEnvironment()->getMenu();
  menu->clear();
  if (resuming) {
    menu->addItem(&menuItemContinue);
    menu->addItem(&menuItemNewChampionship);
  } else {
    // The same item serves both cases; handleAction() checks finished() again to decide where it
    // leads.
    menuItemNextRace.setText(championship.finished() ? "Podium" : "Next Race");
    menu->addItem(&menuItemNextRace);
  }
  menu->addItem(&menuItemMainMenu);
  // A resumed championship has no race just driven, so no replay is offered for it.
  if (standingsReplay && !resuming) menu->addItem(&menuItemWatchReplay);
  menu->setTopClipping(host.getEnvironment()->getLayoutHeight() - 56);
}

void ChampionshipPlay::handleAction(Menu::Action action, MenuItem* item) {
  if (action == Menu::GoBack) {
    host.goToScreen(MainMenu);
    return;
  }
  if (action != Menu::Select) return;
  if (item == &menuItemContinue || item == &menuItemNextRace) {
    // Cleared on leaving, so the standings after the coming race offer "Next Race" or "Podium"
    // instead of "Continue".
    resuming = false;
    if (championship.finished()) {
      host.goToScreen(Podium);
    } else {
      loadRace();
    }
  } else if (item == &menuItemNewChampionship) {
    // The old progress is not lost yet: its file is replaced when start() saves the new
    // championship, after a car has been chosen.
    resuming = false;
    host.goToScreen(ChooseCar);
  } else if (item == &menuItemMainMenu) {
    host.goToScreen(MainMenu);
  } else if (item == &menuItemWatchReplay) {
    host.goToScreen(Replay);
  }
}

std::vector<std::string> ChampionshipPlay::fieldNames() const {
  // The player's name, then each computer seat's driver with the car that
  // spawnCars picks for the seat from the same seed.
  std::vector<std::string> names;
  names.push_back(host.seatName(0));
  const std::vector<std::string> cars = DirectoryList::subdirectories(framework->findResource("cars", true));
  // A local copy, so this const method leaves the championship's seed alone and repeated calls
  // start from the same value.
  uint32_t seed = championship.seed;
  const std::vector<size_t> drawn = Field::drawCars(seed, championship.aiCount, cars.size());
  // Entry i belongs to seat i + 1. With cars {A, B, C} and a draw of {2, 0}, seat 1 drives C and
  // seat 2 drives A.
  for (size_t i = 0; i < drawn.size(); i++)
    names.push_back(host.seatName(int(i) + 1) + " (" + (cars.empty() ? "?" : cars[drawn[i]]) + ")");
  return names;
}

void ChampionshipPlay::renderStandings(Game::Surface* screen) {
  screen->clear(0);
  BitmapFont* font = host.getEnvironment()->getFont();
  const int h = static_cast<int>(font->getHeight());
  const int W = screen->width;
  const unsigned short emphasis = host.getEmphasisColor(screen);
  int y = static_cast<int>(host.getEnvironment()->getBigFont()->getHeight()) + 6;
  char text[96];
  const int races = int(championship.tracks.size());
  // With two of five races run, a resumed championship shows "Next: race 3 of 5" and the track to
  // come. Straight after the race it shows "After race 2 of 5" and tracks[1], the one just driven.
  if (resuming || championship.racesRun == 0) {
    snprintf(text, sizeof text, "Next: race %d of %d", championship.racesRun + 1, races);
    font->renderText(screen, text, 4, y, emphasis);
    y += h + 1;
    font->renderText(screen, championship.nextTrack().c_str(), 4, y, 0xffff);
  } else {
    snprintf(text, sizeof text, "After race %d of %d", championship.racesRun, races);
    font->renderText(screen, text, 4, y, emphasis);
    y += h + 1;
    font->renderText(screen, championship.tracks[size_t(championship.racesRun - 1)].c_str(), 4, y, 0xffff);
  }
  y += h + 4;

  const std::vector<std::string> names = fieldNames();
  const std::vector<int> order = championship.standings();
  // Two right-aligned columns: totals end 34 pixels from the right edge and the last race's gain
  // ends 4 from it. On a screen 320 wide that is x = 286 and x = 316.
  const int pointsRight = W - 34;
  for (size_t row = 0; row < order.size(); row++) {
    // The row is the rank and d the driver's slot. Names and drivers are looked up by slot, and
    // slot 0, the player, gets the emphasis colour.
    const int d = order[row];
    const Championship::Driver& driver = championship.drivers[size_t(d)];
    const unsigned short colour = d == 0 ? emphasis : 0xffff;
    snprintf(text, sizeof text, "%d", int(row) + 1);
    font->renderText(screen, text, 4, y, colour);
    font->renderText(screen, size_t(d) < names.size() ? names[size_t(d)].c_str() : "?", 20, y, colour);
    snprintf(text, sizeof text, "%d", driver.points);
    font->renderText(screen, text, pointsRight - font->getTextWidth(text), y, colour);
    // Before the first race there is no last place to score, so the gain column stays empty.
    if (championship.racesRun > 0) {
      snprintf(text, sizeof text, "+%d", Championship::pointsForPlace(driver.lastPlace));
      font->renderText(screen, text, W - 4 - font->getTextWidth(text), y, colour);
    }
    y += h + 1;
  }
  // Under the table: the player's car and the best result at this difficulty.
  y += 3;
  snprintf(text, sizeof text, "Your car: %s", championship.car.c_str());
  font->renderText(screen, text, 4, y, 0xffff);
  y += h + 1;
  renderBest(screen, 4, y);
  host.renderTitle(screen, "Standings");
  host.getEnvironment()->getMenu()->render(host.getEnvironment()->getRenderContext());
}

void ChampionshipPlay::renderPodium(Game::Surface* screen) {
  screen->clear(0);
  BitmapFont* font = host.getEnvironment()->getFont();
  const int h = static_cast<int>(font->getHeight());
  const int W = screen->width;
  const unsigned short emphasis = host.getEmphasisColor(screen);
  const std::vector<std::string> names = fieldNames();
  const std::vector<int> order = championship.standings();
  char text[96];

  // Three steps, the winner's in the middle and highest, each driver's name
  // above and points on the step.
  const Game::PixelFormat& f = screen->format;
  // Takes a quarter of full red and green and half of full blue, whatever the pixel format. With
  // 5-6-5 bits that is 7, 15 and 15, a dark blue.
  const Game::Surface::Pixel stepColour = static_cast<Game::Surface::Pixel>(
      (((1u << f.rsize) - 1) >> 2) << f.rshift | (((1u << f.gsize) - 1) >> 2) << f.gshift |
      (((1u << f.bsize) - 1) >> 1) << f.bshift);
  const int base = screen->height * 2 / 3;
  const int stepW = W / 3 - 4;
  // At a width of 320 each step is 102 wide, and the steps start at x = 2, 108 and 215. Heights
  // are multiples of the font height, so there is room for two lines of text on each step.
  const struct {
    int place, x, height;
  } steps[] = {{2, 2, 4 * h}, {1, W / 3 + 2, 6 * h}, {3, 2 * W / 3 + 2, 3 * h}};
  for (const auto& s : steps) {
    // With fewer than three drivers the steps without an owner are left out.
    if (s.place > int(order.size())) continue;
    const int d = order[size_t(s.place - 1)];
    const int top = base - s.height;
    for (int row = top; row < base; row++) {
      // Pixels are written directly, so rows outside the surface are skipped here and columns past
      // the right edge by the inner loop.
      if (row < 0 || row >= screen->height) continue;
      for (int col = s.x; col < s.x + stepW && col < W; col++) screen->pixels[row * W + col] = stepColour;
    }
    const unsigned short colour = d == 0 ? emphasis : 0xffff;
    const char* name = size_t(d) < names.size() ? names[size_t(d)].c_str() : "?";
    font->renderText(screen, name, s.x + stepW / 2 - font->getTextWidth(name) / 2, top - h - 2, colour);
    snprintf(text, sizeof text, "%d", s.place);
    font->renderText(screen, text, s.x + stepW / 2 - font->getTextWidth(text) / 2, top + 2, 0xffff);
    snprintf(text, sizeof text, "%d pts", championship.drivers[size_t(d)].points);
    font->renderText(screen, text, s.x + stepW / 2 - font->getTextWidth(text) / 2, top + h + 4, 0xffff);
  }

  int y = base + 4;
  const int place = championship.standingOf(0);
  snprintf(text, sizeof text, "You: %s of %d, %d points", ordinal(place), int(order.size()),
           championship.drivers.empty() ? 0 : championship.drivers[0].points);
  font->renderText(screen, text, 4, y, emphasis);
  y += h + 2;
  renderBest(screen, 4, y);
  // order[0] is the leader, so an empty field must be ruled out before reading it.
  if (!order.empty()) {
    const int champion = order[0];
    snprintf(text, sizeof text, "Champion: %s",
             size_t(champion) < names.size() ? names[size_t(champion)].c_str() : "?");
    font->renderText(screen, text, 4, static_cast<int>(host.getEnvironment()->getBigFont()->getHeight()) + 6,
                     champion == 0 ? emphasis : 0xffff);
  }
  host.renderTitle(screen, "Podium");
}

void ChampionshipPlay::renderBest(Game::Surface* screen, int x, int y) {
  char text[96];
  // A difficulty outside the table falls back to entry 0, so byDifficulty is not indexed out of
  // range.
  const int diff = championship.difficulty >= 0 && championship.difficulty < Championship::DifficultyCount
                       ? championship.difficulty
                       : 0;
  const Championship::Best& best = bestResults.byDifficulty[diff];
  // Places count from 1, so a place of 0 marks a difficulty with no result yet.
  if (best.place > 0) {
    snprintf(text, sizeof text, "Best (%s): %s, %d points", Car::difficultyName(diff), ordinal(best.place),
             best.points);
  } else {
    snprintf(text, sizeof text, "Best (%s): none yet", Car::difficultyName(diff));
  }
  host.getEnvironment()->getFont()->renderText(screen, text, x, y, 0xffff);
}
