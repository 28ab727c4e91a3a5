// The time trial as the player meets it: chosen from the main menu by keys,
// the car alone on the track whatever the settings' count, five laps driven
// by the computer after R, the ghost of the best lap beside the player from
// the next lap on, the gap at each gate, the ghost's file, and the key on the
// results that starts the next run against the new ghost.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <vector>

#include "Car.h"
#include "GameFixture.h"
#include "GhostLap.h"
#include "Track.h"

namespace {

typedef GameEngine E;

// The race step the player's car had run to after each frame, and its state.
using Trace = std::vector<std::optional<Car::State>>;

struct GhostSample {
  int lapTime;  // of the lap the ghost drove
  uint32_t step;
  Car::State state;
};

void chooseTimeTrial(GameFixture& g) {
  g.startTimeTrial();
}

// The lap driven again by a car of the same model that is in no race: the
// state after each step.
std::vector<Car::State> freshRun(GameFixture& g, const GhostLap& lap) {
  Car* car = new Car(g.env());
  car->load("arrow");
  car->silent = true;
  car->restoreState(lap.start);
  std::vector<Car::State> states{car->saveState()};
  StepLog::Cursor inputs(lap.inputs);
  for (uint32_t j = 0; j < lap.steps; j++) {
    car->applyInputs(inputs.value(j));
    car->update(g.env()->getTrack());
    states.push_back(car->saveState());
  }
  delete car;
  return states;
}

bool samePlace(const Car::State& a, const Car::State& b) {
  return a.origin == b.origin && a.velocity == b.velocity && a.angle == b.angle && a.gateIndex == b.gateIndex &&
         a.lapCount == b.lapCount;
}

TEST(GameTimeTrialTest, AloneAgainstTheGhostOfTheBestLap) {
  GameFixture g;
  g.start();
  g.env()->setAiCount(5);  // a time trial takes no computer cars all the same
  chooseTimeTrial(g);
  ASSERT_EQ(g.engine()->getState(), E::RaceIntroState);
  EXPECT_EQ(g.engine()->getMode(), E::TimeTrialMode);
  ASSERT_EQ(g.env()->getCars().getCount(), 1);
  const RaceSession& race = g.engine()->getRace();
  const TimeTrial& t = g.engine()->getTimeTrial();
  ASSERT_NE(t.ghost(), nullptr);
  EXPECT_FALSE(t.ghostBest().valid());
  EXPECT_FALSE(g.data.exists(GameTestData::OvalArrowGhost));

  g.choose(E::KeyReturn);  // the countdown
  Car* player = g.env()->getCars().getItem(0);

  Trace trace;
  std::map<int, GhostLap> ghosts;  // every lap the ghost drove, by its time
  std::vector<GhostSample> samples;
  std::vector<int> gaps;
  int lastGapTime = 0;
  // The player drives by the keys: only the player's laps become ghosts.
  for (int i = 0; i < 600 * 1000 / int(GameFixture::FrameTicks) && g.engine()->getState() != E::RaceOutroState; i++) {
    g.pilotFrame();
    ASSERT_EQ(g.env()->getCars().getCount(), 1);
    if (g.engine()->getState() != E::RaceState) continue;
    const uint32_t step = race.step;
    if (trace.size() <= step) trace.resize(step + 1);
    trace[step] = player->saveState();
    if (t.isGhostRunning()) {
      ghosts[t.ghostBest().lapTime] = t.ghostBest();
      samples.push_back({t.ghostBest().lapTime, t.ghostSteps(), t.ghost()->saveState()});
    }
    if (t.isGapShown() && t.gapTakenMs() != lastGapTime) {
      lastGapTime = t.gapTakenMs();
      gaps.push_back(t.gap());
    }
  }
  ASSERT_EQ(g.engine()->getState(), E::RaceOutroState);
  const E::RaceResult result = race.result;
  ASSERT_TRUE(result.finished);
  EXPECT_EQ(player->getLapCount(), Car::LapsPerRace);

  // The ghost is the best lap, and it is in its file.
  ASSERT_TRUE(t.ghostBest().valid());
  EXPECT_EQ(t.ghostBest().lapTime, result.bestLap);
  EXPECT_TRUE(t.improved());
  ASSERT_TRUE(g.data.exists(GameTestData::OvalArrowGhost));
  std::printf("five-lap time trial: best lap %d ms, %u steps, %zu input changes; ghost file %zu bytes\n",
              t.ghostBest().lapTime, t.ghostBest().steps, t.ghostBest().inputs.getChanges().size(),
              g.data.read(GameTestData::OvalArrowGhost).size());
  ghosts[t.ghostBest().lapTime] = t.ghostBest();

  // A ghost ran from lap 2 on, and the gap showed at the gates: three gates
  // and the line of laps 2 to 5.
  EXPECT_FALSE(samples.empty());
  EXPECT_GE(gaps.size(), 4u * (Car::LapsPerRace - 1) - 1);

  for (const auto& [lapTime, lap] : ghosts) {
    SCOPED_TRACE(lapTime);
    const std::vector<Car::State> fresh = freshRun(g, lap);
    // The fresh run ends its lap on its last step, not before.
    EXPECT_EQ(fresh.back().lapCount, lap.start.lapCount + 1);
    EXPECT_EQ(fresh[fresh.size() - 2].lapCount, lap.start.lapCount);
    // The ghost drove exactly the fresh run.
    int compared = 0;
    for (const GhostSample& s : samples) {
      if (s.lapTime != lapTime) continue;
      ASSERT_LT(s.step, fresh.size());
      ASSERT_TRUE(samePlace(s.state, fresh[s.step])) << "ghost step " << s.step;
      compared++;
    }
    // And the fresh run is the player's lap: some start step K puts every
    // state the frames saw during the lap on the fresh run.
    bool found = false;
    for (size_t k = 0; k < trace.size() && !found; k++) {
      int seen = 0;
      bool all = true;
      for (size_t j = 0; j < fresh.size() && all; j++) {
        if (k + j >= trace.size() || !trace[k + j]) continue;
        all = samePlace(*trace[k + j], fresh[j]);
        seen++;
      }
      found = all && seen > int(lap.steps) / 3;
    }
    EXPECT_TRUE(found) << "the lap is not one the player drove";
    // Only the last best lap may have had no later lap to be the ghost of.
    if (lapTime != t.ghostBest().lapTime) {
      EXPECT_GT(compared, 0);
    }
  }

  // The results offer the next run against the new ghost.
  EXPECT_TRUE(GameFixture::textAt(g.screen(), g.env()->getFont(), "R: race the new ghost", 4,
                                  2 * int(g.env()->getFont()->getHeight()) + 76 + int(g.env()->getFont()->getHeight()), 0xffff));
  const GhostLap best = t.ghostBest();
  g.host.pressAndReleaseKey(E::KeyR);
  g.frames(1);
  ASSERT_EQ(g.engine()->getState(), E::RaceCountDownState);
  EXPECT_TRUE(t.isGhostRunning());
  EXPECT_TRUE(t.ghost()->saveState() == best.start);
  EXPECT_FALSE(t.improved());
  EXPECT_EQ(g.env()->getCars().getCount(), 1);
}

// The best lap saved on one visit is the ghost of the next: the same lap,
// read back from its file, and it sets off with the player.
TEST(GameTimeTrialTest, TheSavedGhostComesBack) {
  GameTestData::Options options;
  GameFixture g(options);
  g.start();
  chooseTimeTrial(g);
  const TimeTrial& t = g.engine()->getTimeTrial();
  ASSERT_TRUE(g.driveToFinish());
  const GhostLap saved = t.ghostBest();
  ASSERT_TRUE(saved.valid());
  g.choose(E::KeyReturn);  // the results: the race menu
  g.chooseEntry(3);        // "Main Menu"
  ASSERT_EQ(g.engine()->getState(), E::MainMenuState);
  chooseTimeTrial(g);
  ASSERT_EQ(g.engine()->getState(), E::RaceIntroState);
  const GhostLap& back = t.ghostBest();
  ASSERT_TRUE(back.valid());
  EXPECT_EQ(back.lapTime, saved.lapTime);
  EXPECT_EQ(back.steps, saved.steps);
  EXPECT_TRUE(back.start == saved.start);
  for (int gate = 0; gate < GhostLap::GateCount; gate++) EXPECT_EQ(back.gateTime[gate], saved.gateTime[gate]);
  EXPECT_EQ(back.inputs.getChanges().size(), saved.inputs.getChanges().size());
  g.choose(E::KeyReturn);  // the countdown: the ghost waits at its start
  EXPECT_TRUE(t.isGhostRunning());
  EXPECT_TRUE(t.ghost()->saveState() == saved.start);

  // Another car on the same track has no ghost yet.
  g.host.pressAndReleaseKey(E::KeyEscape);
  g.frames(2);
  g.chooseEntry(3);  // "Main Menu"
  g.startTimeTrial(1);
  ASSERT_EQ(g.engine()->getState(), E::RaceIntroState);
  EXPECT_FALSE(t.ghostBest().valid());
}

// A ghost file of the right names but made with another car's profile (or
// a changed track) is refused at the intro, with its line on stderr.
TEST(GameTimeTrialTest, AGhostOfChangedDataIsRefused) {
  GameFixture g;
  g.start();
  chooseTimeTrial(g);
  const TimeTrial& t = g.engine()->getTimeTrial();
  ASSERT_TRUE(g.driveToFinish());
  const std::vector<unsigned char> file = g.data.read(GameTestData::OvalArrowGhost);
  ASSERT_FALSE(file.empty());
  g.choose(E::KeyReturn);
  g.chooseEntry(3);
  // The car's handling changes.
  g.data.write("cars/arrow/acceleration.dat",
               std::vector<unsigned char>{'9', '0', '0', '0', ' ', '9', '9', ' ', '7', '0', '\n'});
  testing::internal::CaptureStderr();
  chooseTimeTrial(g);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(t.ghostBest().valid());
  EXPECT_NE(err.find("ghost-arrow.tag ignored: made with another version of the car or the track"), std::string::npos)
      << err;
  // The file itself is left for the car it was made with.
  EXPECT_EQ(g.data.read(GameTestData::OvalArrowGhost), file);
}

// The gap: green and negative ahead of the ghost, red and positive behind,
// for a few seconds after the gate.
TEST(GameTimeTrialTest, TheGapAtTheGate) {
  GameFixture g;
  g.start();
  // A time trial of its own on the game's environment, its gap set by hand.
  TimeTrial trial(&g.host);
  trial.attach(g.env());
  Game::Surface* s = g.screen();
  const Game::PixelFormat& f = s->format;
  const auto green = static_cast<Game::Surface::Pixel>(((1u << f.gsize) - 1) << f.gshift);
  const auto red = static_cast<Game::Surface::Pixel>(((1u << f.rsize) - 1) << f.rshift);
  const struct {
    int gap;
    int age;  // ms since the gate
    const char* text;
    Game::Surface::Pixel color;
  } cases[] = {
      {-430, 0, "-0.43", green},   {1234, 100, "+1.23", red},    {0, 2000, "0.00", green},
      {-61999, 2999, "-61.99", green}, {5, 3000, nullptr, 0},   {-5, 10000, nullptr, 0},
  };
  // Before the first gate nothing shows.
  s->clear(0);
  trial.renderGhostGap(s);
  for (int i = 0; i < s->width * s->height; i++) ASSERT_EQ(s->pixels[i], 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.gap);
    trial.showGap(c.gap, g.env()->getTimeInMs() - c.age);
    s->clear(0);
    trial.renderGhostGap(s);
    if (!c.text) {
      bool blank = true;
      for (int i = 0; i < s->width * s->height; i++) blank &= s->pixels[i] == 0;
      EXPECT_TRUE(blank);
      continue;
    }
    const int x = (s->width - g.env()->getBigFont()->getTextWidth(c.text)) / 2;
    EXPECT_TRUE(GameFixture::textAt(s, g.env()->getBigFont(), c.text, x, int(g.env()->getFont()->getHeight()) * 2 + 8, c.color));
  }
}

}  // namespace
