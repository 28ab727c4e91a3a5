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
//   GameEngineStates.cpp  the state machine: entering and leaving each state,
//                         menu actions, the per-step work of each state
//   GameEngineRace.cpp    the race: spawning, its keys, its steps, records
//   GameEngineScreens.cpp what each state draws
//   GameEngineRaceDisplay.cpp the race view and its display
//   GameEngineResults.cpp the finishing order, the seats' names and shades
//   GameEngineTimeTrial.cpp the time trial and its ghost lap
//   GameEngineChampionship.cpp the championship, its standings and podium
//   GameEngineReplay.cpp  recording the race, the replay viewer, saved replays
//   GameEngineControls.cpp the controls screen and its bindings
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

#include "Championship.h"
#include "ContentName.h"
#include "Controls.h"
#include "FixedPointMath.h"
#include "FixedPointVector.h"
#include "GhostLap.h"
#include "Medals.h"
#include "Menu.h"
#include "Object.h"
#include "RaceStep.h"
#include "Replay.h"
#include "Set.h"
#include "StepLog.h"
#include "TimeTrialChallenge.h"
#include "TrackOrder.h"
#include "engine/Engine.h"

class BitmapFont;
class Car;
class Environment;
class ReplayRace;
class Track;
class View;

class GameEngine : public Game::Engine, public Object {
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
  };
  static constexpr int StateCount = 19;

  // What the player chose from the main menu. A single race is the game's
  // first mode; the others build on its screens and its race.
  enum Mode {
    SingleRaceMode = 0,
    TimeTrialMode = 1,
    ChampionshipMode = 2,
  };

  // The fixed step is the race's, RaceStepTime (1/128 second in 16.16).
  enum Timing {
    MaxCatchUpTime = 32767,   // a longer gap is a stall: skipped, not caught up
    // The results jingle's length in steps: 64 rows of 6 ticks at tempo 140
    // are 6.9 s, and its last chord is cut before that.
    ResultsJingleSteps = 7 * RaceStepsPerSecond,
  };

  // The player's race as it stood on crossing the finish line. After the
  // finish the computer drives the player's car on, and its later laps are
  // not the player's: the results show these times, the records are judged
  // on them and they are what is saved.
  struct RaceResult {
    bool finished = false;  // taken for the race under way
    int bestLap = -1;       // ms, of the laps the player drove; -1: none
    int raceTime = -1;      // ms; -1: none
    int rank = 0;
    bool lapRecord = false;    // the best lap beats the track's (decided on
    bool totalRecord = false;  // entering the results); likewise the race
    bool announced = false;    // the results jingle has been asked for
    int jingleSteps = 0;       // race steps the results have run since
    // The computer drove the player's car (R) at some moment before the
    // finish: the race time is no record and counts for no championship
    // best result.
    bool selfDriven = false;
  };

  // Which laps the player drove. A lap in which the computer drove the
  // player's car at any step is not the player's: it sets no record and
  // becomes no ghost; a race with such a lap sets no race record and no
  // championship best result.
  struct OwnLaps {
    bool lapSelfDriven = false;   // the lap under way, so far
    bool raceSelfDriven = false;  // the race so far
    int bestLap = -1;             // ms, the best lap the player drove; -1: none
    int lapsBefore = 0;           // the player's laps and lap start before this step
    int lapStartBefore = 0;
  };

  explicit GameEngine(Game::Framework* framework);
  ~GameEngine() override;

  void renderVideo(Game::Surface* screen) override;
  void renderAudio(Game::SampleChunk* sample) override;
  void handleEvent(Game::Event* event) override;
  void configureVideo(Game::Surface* screen) override;
  void configureAudio(Game::SampleChunk* sample) override;
  int playerRaceTime() override;

  // The clock: 16.16 seconds to 1/256 second. The tick product is formed in
  // 64 bits, so the clock wraps at 2^32 (about 18 hours) instead of running
  // backwards after 2^24 ticks; step() measures across the wrap.
  static scalar clockTime(unsigned int ticks, unsigned int ticksPerSecond);

  // What an observer (a test, a benchmark) may read between frames.
  State getState() const { return state; }
  Mode getMode() const { return mode; }
  Environment* getEnvironment() const { return env; }  // null until configureVideo

  // Starts the game straight into watching the replay in this file (the
  // host's --replay); a replay that cannot be watched is reported on
  // standard error and the game starts at the main menu.
  void watchAtStart(const char* path) { startReplayPath = path ? path : ""; }
  // Starts the game straight into a time trial against the challenge in
  // this file (the host's --challenge); one that cannot be raced is reported
  // on standard error and the game starts at the main menu.
  void challengeAtStart(const char* path) { startChallengePath = path ? path : ""; }

  // Key codes the states react to, by their names here too.
  using enum Game::Event::Key;

  enum RaceRules {
    // The name entry cycles its letters through '.' to '~'.
    NameLetterFirst = '.',
    NameLetterLast = '~',
    // "mm:ss'hh" and its terminator, with room for a negative or huge time.
    FormattedTimeSize = 32,
  };

private:
  // The tests reach the state below through their probe (tests/support).
  friend class GameEngineProbe;

  Game::Framework* framework;
  State state;
  State oldState;
  Environment* env;  // null until configureVideo
  scalar time;
  scalar lastTime;  // clock up to which steps have run; 0: not started
  bool madeRecord;
  bool raceLoaded;
  Mode mode;
  MenuItem menuItemPractice, menuItemTimeTrial, menuItemChampionship, menuItemSettings, menuItemQuit, menuItemHelp, menuItemCredits;
  Game::Surface* logo;
  OwningSet<Car*> allCars;
  OwningSet<Track*> allTracks;
  int raceCountDown;
  int stateChangeTime;
  int raceSuspendTime;
  MenuItem menuItemContinue, menuItemRestart, menuItemMainMenu, menuItemSfxVolume, menuItemMusicVolume,
      menuItemAiCount;
  OwningSet<MenuItem*> menuItemList;
  char selectedCar[ContentName::BufferSize];
  char selectedTrack[ContentName::BufferSize];
  int selectedTrackIndex;
  int playerNameIndex;
  int playerNameCounter;
  bool buttonUp, buttonDown;
  // Where Escape from the race menu goes back to: the race, its countdown or
  // its results, whichever the player paused (not a screen opened from it).
  State raceMenuReturnState = RaceState;
  // The main menu's entry the player left it from, for coming back from the
  // screens it opens.
  int mainMenuSelection = 0;

  RaceResult raceResult;
  OwnLaps ownLaps;

  void step();
  void atomicStep();
  void preventWarping() { lastTime = time; }

  // State machine (GameEngineStates.cpp).
  void setState(State newState);
  void leaveState(State leaving);
  void enterState(State entered);
  void enterLoadingState();
  void enterMainMenuState();
  void enterCreditsState();
  void enterRaceIntroState();
  // Asks for the selected track's music (nothing changes when it is playing).
  void requestTrackMusic();
  void handleMenuAction(Menu::Action action);
  // State changes a frame makes by the host's clock (the loading screen
  // handing over to the race it has loaded), before the frame is drawn.
  void updateFrameState();
  // Whether the player's result beats the track's records; sets madeRecord.
  void judgeRecords();
  void handleStateEvent(Game::Event* event);
  void copySelectedMenuItem(Menu* menu, char* out, unsigned int outSize);
  void fillMenuWithDirectories(Menu* menu, const char* path);
  // The tracks, gentlest first, with their difficulties: the track menu's
  // entries and allTracks in the same order.
  std::vector<TrackOrder::Entry> trackMenu;
  void fillMenuWithTracks(Menu* menu);

  // The results and who drove (GameEngineResults.cpp).
  // The seat's driver: the player's name at seat 0, a name of its own at
  // every other; and the shade mixed into a seat's car (none at seat 0).
  std::string seatName(int seat) const;
  static void paintLivery(Game::Surface* texture, int seat);
  // The race's seats, winner first: the finished by their place, then the
  // rest by their live position.
  std::vector<int> finishingOrder();
  // "+1.23", "+1:02.34": a time behind the winner's.
  static void formatGap(char* out, int milliseconds);
  // Every car's line from `top`: place, driver, car, time or gap; the
  // player's line marked. Returns the row below the list.
  int renderFinishingOrder(Game::Surface* screen, int top);

  // The race (GameEngineRace.cpp).
  // The race's cars, player first, owned here and nowhere else; env->carPool
  // lists the same cars for the race code. addRaceCar is the one way they
  // are made and dropRaceCars the one way they go.
  OwningSet<Car*> raceCars;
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
  void stepNameEntry();
  // The race's own record, kept from its first step: the steps run since the
  // start (the countdown's do not count) and the player's controls at each,
  // taken before the cars move (Car::packInputs).
  uint32_t raceStep;
  StepLog playerInputs;
  void recordRaceStep();
  // A typed character or Backspace into the name entry; false for a key
  // that types nothing there.
  bool typeNameCharacter(const Game::Event* event);
  // Moves the letter under the cursor one step along the cycle.
  void changeNameLetter(int delta);
  // The countdown's text for this frame; at 64 and below it starts the race.
  const char* updateCountDown();

  // Screens (GameEngineScreens.cpp).
  void renderScreen(Game::Surface* screen);
  // The line about a save that failed, over any screen, while it shows.
  void renderSaveFailure(Game::Surface* screen);
  Game::Surface::Pixel getEmphasisColor(Game::Surface* screen) const;
  static void formatTime(char* out, int milliseconds);
  void renderTitle(Game::Surface* s, const char* title);
  void renderMainMenu(Game::Surface* screen);
  void renderCredits(Game::Surface* screen);
  void renderHelp(Game::Surface* screen);
  // The help's second page: the ground's tiles, each with its picture (from
  // the first installed track that has it), energy, wrecks, self-driving.
  // Return, A or Right turn the page on, Left back; Escape or Z leave.
  int helpPage = 0;
  static constexpr int HelpPages = 2;
  static constexpr int HelpTileCount = 5;
  Game::Surface* helpTiles[HelpTileCount] = {};
  void loadHelpTiles();
  void dropHelpTiles();
  void handleHelpEvent(Game::Event* event);
  void renderHelpGround(Game::Surface* screen);
  // Draws the picture shrunk (or grown) to size x size at (x, y).
  static void renderScaledPicture(Game::Surface* screen, const Game::Surface* picture, int x, int y, int size);
  void renderSettings(Game::Surface* screen);
  void renderChooseCar(Game::Surface* screen);
  // The car's name, its line and its bars (top speed, acceleration, handling).
  void renderCarFacts(Game::Surface* screen, Car* car, const char* name);
  void renderFactBar(Game::Surface* screen, int x, int y, int w, int h, int length);
  // Copies into row (of rowSize bytes) the words of text that fit in width
  // pixels and returns where the rest of the text begins.
  static const char* wrapLine(BitmapFont* font, const char* text, int width, char* row, size_t rowSize);
  void renderChooseTrack(Game::Surface* screen);
  void renderTrackRecords(Game::Surface* screen, Track* track);
  // The lap's length and the difficulty from the track order.
  void renderTrackFacts(Game::Surface* screen, Track* track, const std::string& difficulty);
  static int trackLengthMetres(const Track* track);
  // Where a record's time would stand when the track has none.
  static constexpr const char* NoRecordText = "no record yet";
  void renderRaceLoading(Game::Surface* screen);
  void renderRaceIntro(Game::Surface* screen);
  void lookAtCarFromBehind(Car* car);
  void rotateAroundCar(Car* car, int dist);
  static constexpr scalar CarPreviewScale = 0x60000;
  static constexpr scalar CarPreviewLift = 0x2000;
  void rotateAroundPosition(const Vector& pos, scalar scale);
  void renderRotatingQuad(View* view, Game::Surface* texture, scalar depth);
  // The quad of renderRotatingQuad centred at `centre` (y is its depth).
  void renderRotatingQuadAt(View* view, Game::Surface* texture, const Vector& centre);
  // The track choice's turning map, between the records and the list.
  void renderTrackMapAside(Game::Surface* map);
  static constexpr scalar MapCameraDistance = 0x80000;
  static constexpr scalar MapLift = -0x20000;

  // The race view and its display (GameEngineRaceDisplay.cpp).
  static bool isWrecked(Car* car);
  static int displayedSpeed(scalar speed);
  void renderRace(Game::Surface* screen);
  void renderOSD(Game::Surface* screen);
  void renderEnergyBar(Game::Surface* screen, int energy, int x, int y, int h);
  // The solid ground under the energy bar: the energy left in red, the rest dark.
  void fillEnergyBar(Game::Surface* screen, int energy, int x, int y, int h);
  // A timer's name after its time, in the emphasis colour.
  void renderTimerLabel(Game::Surface* screen, const char* label, int x, int y);
  void renderCountDown(Game::Surface* screen, const char* text);
  // Below this much energy (of 100) the display warns; at 0 the car is wrecked.
  static constexpr int LowEnergy = 25;
  void renderLowEnergy(Game::Surface* screen);
  // "Wrecked!", and what the player can press then.
  void renderWreckPrompt(Game::Surface* screen);
  // The keys that start or restart a race: "Return or A".
  void describeStartKeys(char* out, size_t size) const;
  void renderStatic(Game::Surface* screen);
  void renderDamage(Game::Surface* screen);
  void renderLapTimes(Game::Surface* screen);
  void renderTextEntryDialog(Game::Surface* screen, const char* text, unsigned int len, unsigned int selectedIndex);

  Game::Surface::Pixel emphasisColor;  // of the current frame

  // The player's keys and gamepad (GameEngineControls.cpp). Every event
  // passes through `controls` before the menu and the states see it.
  Controls controls;
  int rebindAction;               // the action waiting for a key or button; -1: none
  State settingsReturnState;      // where the settings menu goes back to
  MenuItem menuItemControls, menuItemDefaults;
  MenuItem* menuItemBindings[Controls::ActionCount];

  void dispatchEvent(Game::Event* event);
  void enterControlsState(int selection);
  void handleControlsAction(Menu::Action action, MenuItem* item);
  void captureBinding(Game::Event* event);
  void loadControls();
  void saveControls();
  void renderControls(Game::Surface* screen);
  static void describeBinding(const Controls& controls, Controls::Action action, char* out, size_t size);

  // How well the computer drivers drive (Car::Difficulty), a setting kept in
  // "difficulty.tag" beside the settings file and saved when it changes.
  int difficulty;
  MenuItem menuItemDifficulty;
  void loadDifficulty();
  // Leftovers of saves cut short by a killed game, of the player's files not
  // read at start.
  void removeStaleTemporaries();
  void saveDifficulty();

  // The time trial (GameEngineTimeTrial.cpp): the player's car alone on the
  // track. Every lap is recorded (its start state, inputs, gate times); the
  // best so far is the ghost, a second car of the same model outside the
  // race's pool (it touches nothing and is touched by nothing), silent and
  // drawn stippled, driven from the start of every later lap by the lap's
  // inputs. The fastest lap of a track with a car is kept in a file.
  Car* ghostCar;             // owned by raceCars; null outside a time trial
  GhostLap ghostLap;         // the ghost's lap; empty before the first
  GhostLap lapUnderWay;      // the player's lap being recorded
  bool lapRecording;         // lapUnderWay has begun
  uint32_t lapFirstStep;     // the race step it began at
  int lapsBefore, gateBefore, lapStartBefore;  // the player's, before this step
  bool ghostRunning;
  uint32_t ghostStep;        // steps of the ghost's lap run so far
  StepLog::Cursor ghostInputs;
  int ghostGap;              // ms behind the ghost at the last gate (negative: ahead)
  bool ghostGapShown;        // a gap is to be shown
  int ghostGapTime;          // when it was taken (getTimeInMs)
  bool ghostImproved;        // this run gave the ghost a faster lap
  std::vector<int> trialLaps;  // this run's lap times, ms
  static constexpr int GhostGapShowMs = 3000;
  // The key that starts the next run against the new ghost, on the results.
  static constexpr int32_t NextRunKey = KeyR;
  void prepareTimeTrial();
  // The ghost's car, without its lap: a restart builds the field anew.
  void makeGhostCar();
  void startTimeTrialRun();
  void startGhost();
  void stepTimeTrialBefore();
  void stepTimeTrialAfter();
  void lapFinished(Car* player, int lapTime);
  void showGhostGap(int gap);
  bool handleTimeTrialResultsKey(Game::Event* event);
  void renderGhostGap(Game::Surface* screen);
  void renderTimeTrialResults(Game::Surface* screen);
  std::string ghostFilePath() const;
  void loadGhost();
  void saveGhost(const GhostLap& lap);
  uint32_t ghostDataCheck() const;

  // Challenges and medals (GameEngineChallenge.cpp): a time trial against a
  // lap someone sent, the race menu's "Share Challenge", the medals of the
  // time trial's results and of the track menu.
  TimeTrialChallenge challengeRun;
  std::string startChallengePath;
  int ownGhostTime = -1;  // ms of the player's own ghost while racing a challenge
  std::vector<Medals::Entry> medals;
  // The screen after loading when a challenge was asked for at start.
  State startChallenge();
  // Loads the challenge at `path` and selects its track and car for its time
  // trial; false when it is refused (said on stderr and in a notice).
  bool raceChallenge(const std::string& path);
  // The ghost of a challenge run: the sender's lap; the player's own kept aside.
  bool loadChallengeGhost();
  // A lap of a challenge run: the player's own ghost file if it is faster.
  void challengeLapFinished(int lapTime);
  void addChallengeMenuItem(Menu* menu);
  bool handleChallengeMenuItem(MenuItem* item);
  // The time trial's track menu lists the challenge files in the player's
  // "tracks" folder after the tracks: the first one's entry, and their paths.
  int firstChallengeEntry = -1;
  struct ChallengeFile {
    std::string path;
    std::string track, car;  // empty when it cannot be read
    int lapTime = -1;
    std::string why;         // why not
  };
  std::vector<ChallengeFile> challengeFiles;
  void addChallengeTrackItems(Menu* menu);
  // Where the track's records would be: the challenge's track, car and mark.
  void renderChallengeEntry(Game::Surface* screen, int index);
  // True when the selection is one of them: its time trial starts, or it is
  // refused with a notice and the menu stays.
  bool chooseChallengeTrackItem(Menu* menu);
  // The medal the run's best lap won and the next to chase, from y; the
  // mark when racing a challenge. Returns the row below.
  int renderTrialMedals(Game::Surface* screen, int y, int bestLap);
  void renderTrackMedal(Game::Surface* screen, Track* track, int index);
  // Under the intro's title: the time to beat, when racing a challenge.
  void renderChallengeIntro(Game::Surface* screen, int y);

  // The championship (GameEngineChampionship.cpp).
  Championship championship;  // the one under way, saved after every race
  Championship::BestResults championshipBest;
  MenuItem menuItemNextRace, menuItemNewChampionship;
  // From the main menu onto a saved championship: "Continue" and "New
  // Championship"; after a race: the next race or the podium.
  bool championshipResuming;
  // Main menu's "Championship": the saved one's standings, or the car choice.
  void openChampionship();
  bool isInstalled(const Championship& saved, const std::string& path);
  // The car is chosen: a new field, the first race.
  void startChampionship();
  void loadChampionshipRace();
  // The player has finished: every car's place (finished cars by their
  // finishing rank, the rest by how far they have come) scores, and the
  // progress is saved.
  void finishChampionshipRace();
  void saveChampionship();
  void enterChampionshipStandings();
  void handleChampionshipAction(Menu::Action action, MenuItem* item);
  // The field's names by slot: the player's, then each computer seat's
  // driver and car, "Ada (Swift)".
  std::vector<std::string> championshipNames();
  void renderChampionshipStandings(Game::Surface* screen);
  void renderChampionshipPodium(Game::Surface* screen);
  // "Best (Normal): 2nd, 30 points" for the championship's difficulty.
  void renderBestChampionship(Game::Surface* screen, int x, int y);
  static const char* ordinal(int place);

  // Replays (GameEngineReplay.cpp). Every race keeps its record as it runs
  // (raceRecord, with the player's controls in playerInputs); watching one
  // runs it again on fresh cars of the same field.
  Replay raceRecord;
  uint32_t racePauseTotal = 0;
  Replay watchedRecord;
  std::unique_ptr<ReplayRace> replayRace;
  std::string startReplayPath;
  State replayReturnState = MainMenuState;
  // The standings after a championship race offer its replay, kept here as
  // the race's cars go.
  bool standingsReplay = false;
  // The watched record's track, loaded for a replay away from its race
  // (at start, or from the standings); false with a line on stderr.
  bool loadWatchedTrack(const char* from);
  int replaySuspendTime = 0;  // the race menu's pause, kept while watching
  int replaySpeed = 2;        // index into the speeds, 2: real time
  int replayCredit = 0;       // quarter steps owed
  bool replayPaused = false;
  int replayCamera = 0;       // the car the camera follows
  MenuItem menuItemWatchReplay{"Watch Replay"}, menuItemSaveReplay{"Save Replay"};
  char replayNotice[ContentName::BufferSize + 64] = {};
  unsigned int replayNoticeTime = 0;
  // Hooks the race calls at its moments.
  // The recorded field on the grid again as new cars: a race restarted
  // starts as the race did, which its replay relies on.
  void respawnField();
  void noteCountDown();
  void noteRaceStart();
  void notePauseShift(int ms);
  void recordRaceClock();
  void addReplayMenuItems(Menu* menu);
  void handleReplayMenuItem(MenuItem* item);
  // The screen after loading: a replay asked for at start, or the main menu.
  State firstScreen();
  void enterReplayState();
  void leaveReplayState();
  // Fresh cars of the watched field, run to `step`.
  void restartReplay(uint32_t step);
  void stepReplay();
  void handleReplayEvent(Game::Event* event);
  void leaveReplay();
  void saveReplay();
  void renderReplay(Game::Surface* screen);
  void renderReplayNotice(Game::Surface* screen);
  // The car the race display follows: the player's, or the replay camera's.
  Car* viewedCar();
};
