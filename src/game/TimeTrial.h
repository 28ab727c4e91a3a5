// TimeTrial: the player's car alone on the track, racing the ghost of its best
// lap so far. Every lap is recorded (its start state, inputs, gate times); the
// best so far is the ghost, a second car of the same model outside the race's
// pool (it touches nothing and is touched by nothing), silent and drawn
// stippled, driven from the start of every later lap by the lap's inputs. The
// fastest lap of a track with a car is kept in a file beside the track's
// records.
//
// The game engine owns one and hands it the race's moments: the field built
// (prepare), a run's start, each race step before and after the cars move, and
// the drawing of the race view and the results. The ghost's car is owned with
// the race's cars, so that it goes when they go (dropGhost forgets it).
//
// A challenge run is a time trial whose ghost is the sender's lap for every
// lap of the run and whose mark is its time; the player's own faster laps
// still go to the player's own ghost file, which the race menu offers to
// share. The results and the track menu show the medal a best lap won
// (TimeTrialMedals.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "GhostLap.h"
#include "Medals.h"
#include "Set.h"
#include "StepLog.h"
#include "TimeTrialChallenge.h"
#include "engine/Engine.h"

class Car;
class Environment;

class TimeTrial {
public:
  // How long a gap to the ghost shows after its gate.
  static constexpr int GhostGapShowMs = 3000;
  // The key that starts the next run against the new ghost, on the results.
  static constexpr int32_t NextRunKey = Game::Event::KeyR;

  explicit TimeTrial(Game::Framework* framework) : framework(framework), ghostInputs(ghostLap.inputs) {}
  TimeTrial(const TimeTrial&) = delete;
  TimeTrial& operator=(const TimeTrial&) = delete;

  // The environment the race runs in; set once it exists.
  void attach(Environment* environment) { env = environment; }

  // A new field for this track and car: the ghost's car, and the ghost's
  // lap from its file.
  void prepare(OwningSet<Car*>& owner, const char* track, const char* car);
  // The ghost's car, without its lap: a restart builds the field anew.
  void makeGhostCar(OwningSet<Car*>& owner);
  // The race's cars have gone, the ghost's with them.
  void dropGhost() {
    ghostCar = nullptr;
    ghostRunning = false;
  }
  void startRun();
  // Around each race step's car updates. lapSelfDriven: the computer drove
  // the player's car at some step of the lap under way.
  void stepBefore(uint32_t raceStep);
  void stepAfter(uint32_t raceStep, bool lapSelfDriven);
  // The gap to the ghost taken at a gate, at takenMs (Environment::getTimeInMs).
  void showGap(int gap, int takenMs);

  // The key on the results that races the new ghost.
  bool isNextRunKey(const Game::Event* event) const;
  void renderGhostGap(Game::Surface* screen) const;
  // The run's laps below the title row, the best in the emphasis colour;
  // then the ghost. selfDriven: the run set no record.
  void renderResults(Game::Surface* screen, bool selfDriven, Game::Surface::Pixel emphasis) const;

  // Challenges: the one raced (when active), the track menu's files, the
  // share notice.
  TimeTrialChallenge& challenge() { return challengeRun; }
  const TimeTrialChallenge& challenge() const { return challengeRun; }
  // The race menu's "Share Challenge": offered while the player has a ghost
  // of the run's track with its car; shares it.
  bool canShare() const { return TimeTrialChallenge::canShare(env, ghostFilePath()); }
  void share() { challengeRun.share(env, track, car, ghostDataCheck(), ghostFilePath()); }

  // The medal times of the shipped tracks ("medals.txt" in `folder`).
  void readMedals(const char* folder) { medals = Medals::read(folder); }
  // A track's medals: a shipped one's from that list, an add-on's from its
  // source or the maker's best run, `playersBest` ms (AddOnMedals.h); null
  // for none.
  const Medals::Entry* medalsOf(const std::string& trackName, int playersBest = -1) const;
  // After the add-ons are listed again (a source may have changed).
  void forgetAddOnMedals() { addOnMedals.clear(); }

  // What an observer may read.
  const Car* ghost() const { return ghostCar; }
  const GhostLap& ghostBest() const { return ghostLap; }
  bool isGhostRunning() const { return ghostRunning; }
  uint32_t ghostSteps() const { return ghostStep; }
  bool improved() const { return ghostImproved; }
  int gap() const { return ghostGap; }
  bool isGapShown() const { return ghostGapShown; }
  int gapTakenMs() const { return ghostGapTime; }
  const std::vector<int>& laps() const { return trialLaps; }

private:
  Game::Framework* framework;
  Environment* env = nullptr;
  std::string track, car;    // the run's, named by their folders
  Car* ghostCar = nullptr;   // owned with the race's cars; null outside a time trial
  GhostLap ghostLap;         // the ghost's lap; empty before the first
  GhostLap lapUnderWay;      // the player's lap being recorded
  bool lapRecording = false; // lapUnderWay has begun
  uint32_t lapFirstStep = 0; // the race step it began at
  int lapsBefore = 0, gateBefore = 0, lapStartBefore = 0;  // the player's, before this step
  bool ghostRunning = false;
  uint32_t ghostStep = 0;    // steps of the ghost's lap run so far
  StepLog::Cursor ghostInputs;
  int ghostGap = 0;          // ms behind the ghost at the last gate (negative: ahead)
  bool ghostGapShown = false;  // a gap is to be shown
  int ghostGapTime = 0;      // when it was taken (getTimeInMs)
  bool ghostImproved = false;  // this run gave the ghost a faster lap
  std::vector<int> trialLaps;  // this run's lap times, ms
  TimeTrialChallenge challengeRun;
  int ownGhostTime = -1;     // ms of the player's own ghost while racing a challenge
  std::vector<Medals::Entry> medals;
  struct AddOnMedalsKept {
    std::string track;
    int playersBest;
    bool has;
    Medals::Entry entry;
  };
  // Looked up once a track and best lap: the menus ask every frame.
  mutable std::vector<AddOnMedalsKept> addOnMedals;

  void startGhost();
  void lapFinished(Car* player, int lapTime, bool lapSelfDriven);
  std::string ghostFilePath() const;
  uint32_t ghostDataCheck() const;
  void loadGhost();
  void saveGhost(const GhostLap& lap);
  // A lap of a challenge run: the player's own ghost file if it is faster.
  void challengeLapFinished(int lapTime);
  // The medal the run's best lap won and the next to chase, from y; the
  // verdict on the mark above it when racing a challenge.
  void renderMedals(Game::Surface* screen, int y, int bestLap, bool selfDriven, Game::Surface::Pixel emphasis) const;
};
