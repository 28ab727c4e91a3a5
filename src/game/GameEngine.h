// GameEngine: the game's side of the host interface and the root of the
// game's object tree. The host hands it a screen (configureVideo, which builds
// the Environment) and perhaps an audio buffer, forwards every input event
// and asks for one frame at a time; the engine runs its state machine, the
// fixed-step game logic and the drawing of each screen. The public part is
// what the host calls and an observer may read; the state is private.
//
// Its code lives in one source per concern:
//   GameEngine.cpp        construction, the clock and fixed steps, the frame
//                         order, event dispatch and the host calls
//   GameEngineStates.cpp  the state machine: the table with a row for each
//                         state (stateRow), then each state's own work:
//                         entering, leaving, its steps, keys and menu choices
//   GameEngineRace.cpp    the race: spawning, its keys, its steps, records
//   GameEngineScreens.cpp what each menu screen draws
//   GameEngineRaceDisplay.cpp the race view and its display
//   GameEngineResults.cpp the finishing order, the seats' names and shades
//   GameEngineChampionship.cpp the engine as the championship's host
//   GameEngineReplay.cpp  recording the race; the engine as the replay viewer's host
//   GameEngineSettings.cpp the settings kept in files of their own
//   GameEngineChallenge.cpp challenges and medals in the menus
// It keeps the race under way in a RaceSession (its cars, its record, its
// clocks, the player's result) and what the player chose on the menus in
// PlayerChoices; and it hands these modes and screens to objects of their own:
//   TimeTrial             the time trial and its ghost, medals, the challenge
//                         raced (TimeTrialChallenge: its file, the share)
//   NameEntry             the name of a new record, entered on the results
//   ControlsScreen        the controls screen: the player's bindings edited
//   MenuEntries           the fixed entries of the main, race and settings menus
//   HelpScreen            the help's pages: the keys and the ground
//   ChampionshipPlay      the championship mode, its standings and podium
//   ReplayViewer          the replay viewer, saved replays
//   TrackEditor           the track editor (GameEngineTrackEditor.cpp hands over)
//
// Time: the engine clock `time` counts seconds in 16.16 (65536 is one second)
// to 1/256 second; game logic runs only in fixed steps of 1/128 second
// (RaceStepTime, 512: src/race/RaceStep.h), so a step does the same work at
// any frame rate. A frame runs the whole steps that have come due and carries
// the rest of its time to the next, so at any frame rate the game runs
// RaceStepsPerSecond steps a second of its clock (at 60
// frames, 2 or 3 a frame). Replays hold the clock of every step, so they run
// alike whatever the rate they were recorded or are watched at.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ChampionshipPlay.h"
#include "ContentName.h"
#include "Controls.h"
#include "ControlsScreen.h"
#include "FixedPointMath.h"
#include "FixedPointVector.h"
#include "GhostLap.h"
#include "HelpScreen.h"
#include "Menu.h"
#include "MenuEntries.h"
#include "NameEntry.h"
#include "Object.h"
#include "PlayerChoices.h"
#include "RaceSession.h"
#include "RaceStep.h"
#include "Replay.h"
#include "ReplayViewer.h"
#include "Set.h"
#include "StepClock.h"
#include "StepLog.h"
#include "TimeFormat.h"
#include "TimeTrial.h"
#include "TrackOrder.h"
#include "engine/Engine.h"

class BitmapFont;
class Car;
class Environment;
class TrackEditor;
class Track;
class View;

class GameEngine : public Game::Engine,
                   public Object,
                   private ChampionshipPlay::Host,
                   private ReplayViewer::Host {
public:
  enum State {
    IdleState = 0,
    LoadingState = 1,
    MainMenuState = 2,
    CreditsState = 3,
    HelpState = 4,
    SettingsMenuState = 5,
    ChooseCarState = 6,
    ChooseTrackState = 7,
    RaceLoadingState = 8,
    RaceIntroState = 9,
    RaceCountDownState = 10,
    RaceMenuState = 11,
    RaceOutroState = 12,
    RaceState = 13,
    QuitState = 14,
    // The player's keys and buttons, reached from the settings menu.
    ControlsState = 15,
    // The championship's table after each race, and its podium at the end.
    ChampionshipStandingsState = 16,
    ChampionshipPodiumState = 17,
    // A race watched again from its record.
    ReplayState = 18,
    // The track editor (TrackEditor), reached from the main menu.
    TrackEditorState = 19,
  };
  static constexpr int StateCount = 20;

  // What the player chose from the main menu. A single race is the game's
  // first mode; the others build on its screens and its race.
  enum Mode {
    SingleRaceMode = 0,
    TimeTrialMode = 1,
    ChampionshipMode = 2,
  };

  // The fixed step is the race's, RaceStepTime (1/128 second in 16.16).
  enum Timing {
    MaxCatchUpTime = StepClock::MaxCatchUpTime,  // a longer gap is a stall: skipped, not caught up
    // The results jingle's length in steps: 64 rows of 6 ticks at tempo 140
    // are 6.9 s, and its last chord is cut before that.
    ResultsJingleSteps = 7 * RaceStepsPerSecond,
  };

  // The player's result and own laps of the race under way (RaceSession.h).
  using RaceResult = RaceSession::Result;
  using OwnLaps = RaceSession::OwnLaps;

  explicit GameEngine(Game::Framework* framework);
  ~GameEngine() override;

  void renderVideo(Game::Surface* screen) override;
  void renderAudio(Game::SampleChunk* sample) override;
  void handleEvent(Game::Event* event) override;
  void configureVideo(Game::Surface* screen) override;
  void configureAudio(Game::SampleChunk* sample) override;
  int playerRaceTime() override;
  bool wantsPointer() override;

  // The clock: 16.16 seconds to 1/256 second. The tick product is formed in
  // 64 bits, so the clock wraps at 2^32 (about 18 hours) instead of running
  // backwards after 2^24 ticks; step() measures across the wrap.
  static scalar clockTime(unsigned int ticks, unsigned int ticksPerSecond);

  // What an observer (a test, a benchmark) may read between frames.
  State getState() const { return state; }
  Mode getMode() const { return mode; }
  Environment* getEnvironment() const override { return env; }  // null until configureVideo
  const TimeTrial& getTimeTrial() const { return timeTrial; }
  const NameEntry& getNameEntry() const { return nameEntry; }
  const Controls& getControls() const { return controls; }
  const ControlsScreen& getControlsScreen() const { return controlsScreen; }
  const MenuEntries& getMenuItems() const { return menuItems; }
  // The track editor, once opened (null before).
  TrackEditor* getTrackEditor() const { return trackEditor.get(); }
  const ChampionshipPlay& getChampionship() const { return championshipPlay; }
  const ReplayViewer& getReplayViewer() const { return replayViewer; }
  const RaceSession& getRace() const { return race; }
  const PlayerChoices& getChoices() const { return choices; }
  const StepClock& getStepClock() const { return stepClock; }
  // Every car and track installed, as loaded at start (the track menu's order).
  const Set<Car*>& getAllCars() const { return allCars; }
  const Set<Track*>& getAllTracks() const { return allTracks; }
  Game::Surface* getLogo() const { return logo; }  // the main menu's and the credits'; null elsewhere
  // The seat's driver: the player's name at seat 0, a name of its own at
  // every other.
  std::string seatName(int seat) const override;
  // The race's seats, winner first: the finished by their place, then the
  // rest by their live position.
  std::vector<int> finishingOrder();
  // The colour of what stands out, in the screen's pixel format.
  Game::Surface::Pixel getEmphasisColor(Game::Surface* screen) const override;
  // The speed the race display shows for a car's speed.
  static int displayedSpeed(scalar speed);

  // Starts the game straight into watching the replay in this file (the
  // host's --replay); a replay that cannot be watched is reported on
  // standard error and the game starts at the main menu.
  void watchAtStart(const char* path) { replayViewer.watchAtStart(path); }
  // Starts the game straight into a time trial against the challenge in
  // this file (the host's --challenge); one that cannot be raced is reported
  // on standard error and the game starts at the main menu.
  void challengeAtStart(const char* path) { timeTrial.challenge().raceAtStart(path); }

  // Key codes the states react to, by their names here too.
  using enum Game::Event::Key;

  enum RaceRules {
    // "mm:ss'hh" and its terminator, with room for a negative or huge time.
    FormattedTimeSize = TimeFormat::Size,
  };

private:
  // The tests reach the state below through their probe (tests/support).
  friend class GameEngineProbe;

  Game::Framework* framework;
  State state;
  State oldState;
  Environment* env;  // null until configureVideo
  scalar time;
  StepClock stepClock;  // the steps each frame runs
  Mode mode;
  MenuEntries menuItems;
  Game::Surface* logo;
  OwningSet<Car*> allCars;
  OwningSet<Track*> allTracks;
  int stateChangeTime;
  OwningSet<MenuItem*> menuItemList;
  // The name of a new record, entered on the results.
  NameEntry nameEntry;
  // Where Escape from the race menu goes back to: the race, its countdown or
  // its results, whichever the player paused (not a screen opened from it).
  State raceMenuReturnState = RaceState;
  // The race under way and what the player chose for it.
  RaceSession race;
  PlayerChoices choices;

  void step();
  void atomicStep();
  void preventWarping() { stepClock.skipToNow(); }

  // State machine (GameEngineStates.cpp).
  void setState(State newState);
  void leaveState(State leaving);
  void enterState(State entered);
  // A state's row: the methods that enter and leave it, step it, take its
  // keys and its menu's choices and draw it; null where it has none.
  struct StateRow {
    State state;
    void (GameEngine::*enter)() = nullptr;
    void (GameEngine::*leave)() = nullptr;
    void (GameEngine::*step)() = nullptr;   // each fixed step
    void (GameEngine::*frame)() = nullptr;  // each frame, by the host's clock
    void (GameEngine::*event)(Game::Event* event) = nullptr;
    void (GameEngine::*menuAction)(Menu::Action action, MenuItem* item) = nullptr;
    void (GameEngine::*render)(Game::Surface* screen) = nullptr;
  };
  static const StateRow& stateRow(State s);
  // The states' own work, named in their rows.
  void handleIdleEvent(Game::Event* event);
  void enterLoadingState();
  void enterMainMenuState();
  void leaveMainMenuState();
  void handleMainMenuAction(Menu::Action action, MenuItem* item);
  void enterCreditsState();
  void leaveCreditsState();
  // The keys back to the main menu of a screen without a menu.
  void handleBackKeys(Game::Event* event);
  void enterHelpState();
  void leaveHelpState();
  void handleHelpEvent(Game::Event* event);
  void enterSettingsMenuState();
  void leaveSettingsMenuState();
  void handleSettingsAction(Menu::Action action, MenuItem* item);
  void enterChooseCarState();
  void handleChooseCarAction(Menu::Action action, MenuItem* item);
  void enterChooseTrackState();
  void handleChooseTrackAction(Menu::Action action, MenuItem* item);
  void enterRaceLoadingState();
  void frameRaceLoading();
  void enterRaceIntroState();
  void handleRaceIntroEvent(Game::Event* event);
  void enterRaceCountDownState();
  void enterRaceMenuState();
  void leaveRaceMenuState();
  void handleRaceMenuAction(Menu::Action action, MenuItem* item);
  void enterRaceOutroState();
  void enterQuitState();
  void enterControlsState();
  void handleControlsAction(Menu::Action action, MenuItem* item);
  // Asks for the selected track's music (nothing changes when it is playing).
  void requestTrackMusic();
  void handleMenuAction(Menu::Action action);
  // State changes a frame makes by the host's clock (the loading screen
  // handing over to the race it has loaded), before the frame is drawn.
  void updateFrameState();
  // Whether the player's result beats the track's records; sets race.madeRecord.
  void judgeRecords();
  void handleStateEvent(Game::Event* event);
  void fillMenuWithNames(Menu* menu, const std::vector<std::string>& names);
  void fillMenuWithTracks(Menu* menu);
  // allTracks anew, each track of the track menu's with its records and map.
  void loadAllTracks();

  // The results and who drove (GameEngineResults.cpp).
  // The shade mixed into a seat's car (none at seat 0).
  static void paintLivery(Game::Surface* texture, int seat);
  // "+1.23", "+1:02.34": a time behind the winner's.
  static void formatGap(char* out, int milliseconds);
  // Every car's line from `top`: place, driver, car, time or gap; the
  // player's line marked. Returns the row below the list.
  int renderFinishingOrder(Game::Surface* screen, int top);

  // The race (GameEngineRace.cpp).
  // The race's cars are race.cars; addRaceCar is the one way they are made
  // and dropRaceCars the one way they go.
  Car* addRaceCar(const char* name);
  void dropRaceCars();
  void spawnCars();
  // Each computer car's driver drawn from the race record's seed and
  // difficulty, and every car on the grid: a new race and a restart alike.
  void seatDrivers();
  void handleRaceEvent(Game::Event* event);
  // Into the race menu, the clock noted so that the pause does not count.
  void suspendRace();
  void handleRaceOutroEvent(Game::Event* event);
  void confirmRaceResults();
  void takeRaceResult(Car* car);
  // Around each race step's car updates: who drove the player's car, and
  // the player's own best lap.
  void noteOwnLapsBefore();
  void noteOwnLapsAfter();
  void stepCountDown();
  void stepRace();
  void stepRaceOutro();
  // One step of the race's record (race.step, race.playerInputs): the
  // player's controls taken before the cars move (Car::packInputs), which it
  // returns.
  uint32_t recordRaceStep();
  // The countdown's text for this frame; at 64 and below it starts the race.
  const char* updateCountDown();

  // Screens (GameEngineScreens.cpp).
  void renderScreen(Game::Surface* screen);
  // The line about a save that failed, over any screen, while it shows.
  void renderSaveFailure(Game::Surface* screen);
  static void formatTime(char* out, int milliseconds);
  void renderTitle(Game::Surface* s, const char* title) override;
  void renderMainMenu(Game::Surface* screen);
  void renderCredits(Game::Surface* screen);
  void renderHelp(Game::Surface* screen);
  // The help's pages (HelpScreen.h).
  HelpScreen helpScreen;
  void renderSettings(Game::Surface* screen);
  void renderControls(Game::Surface* screen);
  void renderChooseCar(Game::Surface* screen);
  // The car's name, its line and its bars (top speed, acceleration, handling).
  void renderCarFacts(Game::Surface* screen, Car* car, const char* name);
  void renderFactBar(Game::Surface* screen, int x, int y, int w, int h, int length);
  void renderChooseTrack(Game::Surface* screen);
  void renderTrackRecords(Game::Surface* screen, Track* track);
  // The lap's length and the difficulty from the track order.
  void renderTrackFacts(Game::Surface* screen, Track* track, const std::string& level);
  static int trackLengthMetres(const Track* track);
  void renderRaceLoading(Game::Surface* screen);
  void renderRaceIntro(Game::Surface* screen);
  void lookAtCarFromBehind(Car* car);
  void rotateAroundCar(Car* car, int dist);
  void rotateAroundPosition(const Vector& pos, scalar scale);
  void renderRotatingQuad(View* view, Game::Surface* texture, scalar depth);
  // The quad of renderRotatingQuad centred at `centre` (y is its depth).
  void renderRotatingQuadAt(View* view, Game::Surface* texture, const Vector& centre);
  // The track choice's turning map, between the records and the list.
  void renderTrackMapAside(Game::Surface* map);

  // The race view and its display (GameEngineRaceDisplay.cpp).
  static bool isWrecked(Car* car);
  void renderRace(Game::Surface* screen);
  // The race under its menu.
  void renderRaceMenu(Game::Surface* screen);
  void renderOSD(Game::Surface* screen);
  // A timer's name after its time, in the emphasis colour.
  void renderTimerLabel(Game::Surface* screen, const char* label, int x, int y);
  void renderCountDown(Game::Surface* screen, const char* text);
  void renderLowEnergy(Game::Surface* screen);
  // "Wrecked!", and what the player can press then.
  void renderWreckPrompt(Game::Surface* screen);
  // The keys that start or restart a race: "Return or A".
  void describeStartKeys(char* out, size_t size) const;
  // The wreck's static and the damage shake (HudPixels), seeded by the clock.
  void renderStatic(Game::Surface* screen);
  void renderDamage(Game::Surface* screen);
  void renderLapTimes(Game::Surface* screen);

  Game::Surface::Pixel emphasisColor;  // of the current frame

  // The player's keys and gamepad. Every event passes through `controls`
  // before the menu and the states see it; the controls screen
  // (ControlsScreen.h) edits them, loads and saves them.
  Controls controls;
  ControlsScreen controlsScreen;
  State settingsReturnState;      // where the settings menu goes back to

  void dispatchEvent(Game::Event* event);

  // The difficulty setting (choices.difficulty), loaded and saved in
  // GameEngineSettings.cpp.
  void loadDifficulty();
  // Leftovers of saves cut short by a killed game, of the player's files not
  // read at start.
  void removeStaleTemporaries();
  void saveDifficulty();

  // The time trial (TimeTrial.h): the player's car alone against its ghost.
  TimeTrial timeTrial;
  // Challenges and medals in the menus (GameEngineChallenge.cpp).
  // The screen after loading when a challenge was asked for at start.
  State startChallenge();
  // Loads the challenge at `path` and selects its track and car for its time
  // trial; false when it is refused (said on stderr and in a notice).
  bool raceChallenge(const std::string& path);
  void addChallengeMenuItem(Menu* menu);
  bool handleChallengeMenuItem(MenuItem* item);
  // The time trial's track menu lists the challenge files in the player's
  // "tracks" folder after the tracks.
  void addChallengeTrackItems(Menu* menu);
  // True when the selection is one of them: its time trial starts, or it is
  // refused with a notice and the menu stays.
  bool chooseChallengeTrackItem(Menu* menu);
  void renderTrackMedal(Game::Surface* screen, Track* track, int index);
  // Under the intro's title: the time to beat, when racing a challenge.
  void renderChallengeIntro(Game::Surface* screen, int y);

  // The championship mode, its standings and podium (ChampionshipPlay.cpp),
  // and the engine as its host (GameEngineChampionship.cpp).
  ChampionshipPlay championshipPlay{*this, framework};
  void goToScreen(ChampionshipPlay::Screen screen) override;
  const char* chosenCar() const override { return choices.car; }
  int difficultySetting() const override { return choices.difficulty; }
  void chooseRace(const std::string& car, const std::string& track) override;
  bool raceSelfDriven() const override { return race.result.selfDriven; }
  bool keepRaceReplay() override;
  void endRace() override;
  // Its states' rows in the state table hand over to it.
  void enterChampionshipStandings() {
    championshipPlay.enterStandings(oldState == RaceOutroState, oldState == ReplayState);
  }
  void handleChampionshipAction(Menu::Action action, MenuItem* item) { championshipPlay.handleAction(action, item); }
  void renderChampionshipStandings(Game::Surface* screen) { championshipPlay.renderStandings(screen); }
  void renderChampionshipPodium(Game::Surface* screen) { championshipPlay.renderPodium(screen); }

  // Replays (GameEngineReplay.cpp). Every race keeps its record as it runs
  // (race.record, with the player's controls in race.playerInputs); the viewer
  // (ReplayViewer.cpp) runs one again on fresh cars of the same field.
  ReplayViewer replayViewer{*this, framework};
  // The replay state's row in the state table hands over to the viewer.
  void enterReplayState() { replayViewer.enter(replayOpenedFrom()); }
  void leaveReplayState() { replayViewer.leave(); }
  void stepReplay() { replayViewer.step(); }
  void handleReplayEvent(Game::Event* event) { replayViewer.handleEvent(event); }
  void renderReplay(Game::Surface* screen) { replayViewer.render(screen); }
  // Hooks the race calls at its moments.
  // The recorded field on the grid again as new cars: a race restarted
  // starts as the race did, which its replay relies on.
  void respawnField();
  void noteCountDown();
  void noteRaceStart();
  void notePauseShift(int ms);
  void recordRaceClock();
  // The engine as the viewer's host.
  void replayScreen(ReplayViewer::Screen screen) override;
  ReplayViewer::Screen replayOpenedFrom() const;
  bool raceHasRun() const override { return race.step > 0; }
  Replay raceReplay() const override;
  int holdRacePause() override;
  void resumeRacePause(int ms) override { race.suspendTime = ms; }
  void watchedTrackLoaded(const std::string& track) override;
  void makeField(const std::vector<std::string>& cars) override;
  void renderReplayView(Game::Surface* screen, Car* car) override;
  // The car the race display follows: the player's, or the replay camera's.
  Car* viewedCar();

  // The track editor: a screen of its own, made when first opened
  // (GameEngineTrackEditor.cpp).
  struct TrackEditorDeleter {
    void operator()(TrackEditor* editor) const;
  };
  std::unique_ptr<TrackEditor, TrackEditorDeleter> trackEditor;
  void enterTrackEditor();
  void handleTrackEditorEvent(Game::Event* event);
  void handleTrackEditorAction(Menu::Action action, MenuItem* item);
  void stepTrackEditor();
  void renderTrackEditor(Game::Surface* screen);
  // What the editor asked for after an event or a menu choice.
  void followTrackEditor();
  // A time trial on the editor's track; the way back to the main menu
  // leads to the editor instead while it runs.
  bool testDriving = false;
  // A race on the edited track: a time trial (Test Drive) or against the
  // computer drivers (Race It).
  void startTestDrive(Mode raceMode);
  // Into the editor instead of the main menu after a test drive.
  void returnToTrackEditor();
};
