// ChampionshipPlay: the championship mode as the game runs it, beside the
// plain data and files of Championship.h. It owns the championship under way,
// the best results, its menu entries and its two screens (the standings after
// each race, the podium at the end); the engine hands it the main menu's
// "Championship", the car chosen for a new one, the player's finish and the
// standings' menu, and asks it for the field of its races.
//
// What it needs of the game around it (the screens to go to, the race to
// load, the seats' names, the look of a title) it asks of its Host, which
// the engine is.
#pragma once

#include <string>
#include <vector>

#include "Championship.h"
#include "Menu.h"
#include "engine/Engine.h"

class Environment;

class ChampionshipPlay {
public:
  // Where the championship sends the player.
  enum Screen { MainMenu, ChooseCar, RaceLoading, Standings, Podium, Replay };

  class Host {
  public:
    virtual Environment* getEnvironment() const = 0;
    // To a screen; Replay watches the last race, when its track loads.
    virtual void goToScreen(Screen screen) = 0;
    // The car chosen for a new championship, and the setting of difficulty.
    virtual const char* chosenCar() const = 0;
    virtual int difficultySetting() const = 0;
    // The next race chosen, as the track choice would: its records go to
    // the track's entry too.
    virtual void chooseRace(const std::string& car, const std::string& track) = 0;
    // The computer drove the player's car in the race just finished.
    virtual bool raceSelfDriven() const = 0;
    // The race over: its world, its sounds and its cars go. Before that,
    // keepRaceReplay keeps its record to be watched; false with none.
    virtual bool keepRaceReplay() = 0;
    virtual void endRace() = 0;
    virtual std::string seatName(int seat) const = 0;
    virtual Game::Surface::Pixel getEmphasisColor(Game::Surface* screen) const = 0;
    virtual void renderTitle(Game::Surface* screen, const char* title) = 0;

  protected:
    ~Host() = default;
  };

  ChampionshipPlay(Host& host, Game::Framework* framework);

  // What an observer may read: the championship under way (saved after
  // every race) and the best results shown with it.
  const Championship& current() const { return championship; }
  const Championship::BestResults& best() const { return bestResults; }
  // The field's names by slot: the player's, then each computer seat's
  // driver and car, "Ada (Swift)".
  std::vector<std::string> fieldNames() const;
  // "1st" .. "16th"; "-" for anything else.
  static const char* ordinal(int place);

  // Main menu's "Championship": the saved one's standings, or the car choice.
  void open();
  // The car is chosen: a new field, the first race.
  void start();
  // The player has finished: every car's place (finished cars by their
  // finishing rank, the rest by how far they have come) scores, and the
  // progress is saved.
  void finishRace();
  // Straight from a race's results its replay is kept; back from watching
  // it, it is still there; from anywhere else there is none.
  void enterStandings(bool fromResults, bool fromReplay);
  void handleAction(Menu::Action action, MenuItem* item);
  void renderStandings(Game::Surface* screen);
  void renderPodium(Game::Surface* screen);

private:
  Host& host;
  Game::Framework* framework;
  Championship championship;
  Championship::BestResults bestResults;
  MenuItem menuItemNextRace{"Next Race"}, menuItemNewChampionship{"New Championship"};
  MenuItem menuItemContinue{"Continue"}, menuItemMainMenu{"Main Menu"}, menuItemWatchReplay{"Watch Replay"};
  // From the main menu onto a saved championship: "Continue" and "New
  // Championship"; after a race: the next race or the podium.
  bool resuming = false;
  // The standings after a championship race offer its replay, kept as the
  // race's cars go.
  bool standingsReplay = false;

  bool isInstalled(const Championship& saved, const std::string& path) const;
  void loadRace();
  void save();
  // "Best (Normal): 2nd, 30 points" for the championship's difficulty.
  void renderBest(Game::Surface* screen, int x, int y);
};
