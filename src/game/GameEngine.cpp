#include "GameEngine.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "Car.h"
#include "Championship.h"
#include "Environment.h"
#include "ReplayRace.h"
#include "TagFile.h"
#include "Track.h"

GameEngine::GameEngine(Game::Framework* f)
    : Game::Engine(f), Object(nullptr), framework(f), state(IdleState), oldState(IdleState), env(nullptr), time(0),
      mode(SingleRaceMode), logo(nullptr), allCars(8), allTracks(8), stateChangeTime(0), menuItemList(8),
      helpScreen(f, controls), emphasisColor(0), controlsScreen(f, controls), settingsReturnState(MainMenuState),
      timeTrial(f) {}

// The sets free the cars, tracks and menu entries (in reverse order of
// declaration) before the Object base deletes the environment they use. The
// cars of a race still running go first: they are children of the world, and
// a car taken down by the world's own destructor would reach back into a
// world and an environment half gone.
GameEngine::~GameEngine() {
  if (env) dropRaceCars();
  delete logo;
  helpScreen.dropTiles();
}

void GameEngine::configureVideo(Game::Surface* screen) {
  // A second screen (after a resize) keeps the environment, with its cars,
  // menu and settings, and moves its drawing onto the new surface: the host
  // frees the old one.
  if (env) {
    env->setScreen(screen);
    return;
  }
  env = new Environment(this, framework, screen);
  timeTrial.attach(env);
  nameEntry.attach(env->getPlayerName(), Environment::PlayerNameLength);
  controlsScreen.attach(env);
  helpScreen.attach(env);
  controlsScreen.load();
  loadDifficulty();
  removeStaleTemporaries();
}

void GameEngine::removeStaleTemporaries() {
  // The files read at start (settings, controls, difficulty) clean their own
  // leftovers as they are read, records and ghosts as their track is; the
  // championship's are read only once one is played, and replays only when
  // the player names one, so theirs go here.
  for (const char* name : {Championship::ProgressFile, Championship::BestFile}) {
    const char* path = framework->findResource(name, true);
    if (path && path[0]) WriteTagFile::removeStaleTemporaries(path);
  }
  const char* replay = framework->findResource("replay-.tag", false);
  if (!replay || !replay[0]) return;
  const std::string path = replay;
  const size_t slash = path.rfind('/');
  WriteTagFile::removeStaleTemporaries(slash == std::string::npos ? "" : path.substr(0, slash).c_str(), "replay-",
                                       ".tag");
}

int GameEngine::playerRaceTime() {
  return env && env->getCars().getCount() > 0 ? env->getCars().getItem(0)->getRaceTime() : -1;
}

void GameEngine::configureAudio(Game::SampleChunk* sample) {
  if (env) env->initializeSound(sample);
}

void GameEngine::renderAudio(Game::SampleChunk* sample) {
  if (env) {
    env->renderAudio(sample);
  } else if (sample && sample->data && sample->bytes > 0) {
    memset(sample->data, 0, size_t(sample->bytes));
  }
}

scalar GameEngine::clockTime(unsigned int ticks, unsigned int ticksPerSecond) {
  if (ticksPerSecond == 0) return 0;
  return static_cast<scalar>(static_cast<uint32_t>((uint64_t(ticks) * 256 / ticksPerSecond) * 256));
}

void GameEngine::step() {
  time = clockTime(framework->getTickCount(), framework->getTicksPerSecond());
  // What is left, less than a step, counts towards the next frame's steps:
  // dropped, it would cost a 60-frame host one step in sixteen, the game
  // running slower than its clock and its times longer than at other rates.
  if (!stepClock.begin(time)) return;
  while (stepClock.due()) {
    atomicStep();
    stepClock.stepped();
  }
}

void GameEngine::renderVideo(Game::Surface* frame) {
  if (!env) return;
  // The 2D screens draw on the layer of a frame several times their size
  // (the frame itself otherwise); the world goes on the frame.
  Overlay& overlay = env->getOverlay();
  Game::Surface* screen = overlay.begin(frame);
  env->getMenu()->screen = screen;
  emphasisColor = getEmphasisColor(screen);
  if (state == IdleState) setState(LoadingState);
  step();
  handleMenuAction(env->getMenu()->getAction());
  updateFrameState();
  renderScreen(screen);
  renderSaveFailure(screen);
  overlay.end();
}

void GameEngine::handleEvent(Game::Event* event) {
  // Without a screen there is no environment, and nothing to play.
  if (!env || !event) return;
  if (event->type == Game::Event::FocusLostEvent) {
    // Nothing of a race may go on unseen: it waits in its menu, as after
    // Escape, and the pause does not count in its times.
    if (race.loaded && (state == RaceState || state == RaceCountDownState)) suspendRace();
    return;
  }
  if (state == ControlsState && controlsScreen.capturing() >= 0) {
    controlsScreen.capture(event);
    return;
  }
  // The player's keys and the gamepad become the game's own keys.
  Game::Event translated[2] = {Game::Event(Game::Event::NullEvent), Game::Event(Game::Event::NullEvent)};
  const int count = controls.translate(*event, state == RaceCountDownState || state == RaceState, translated);
  for (int i = 0; i < count; i++) dispatchEvent(&translated[i]);
}

void GameEngine::dispatchEvent(Game::Event* event) {
  env->getMenu()->handleEvent(event);
  handleStateEvent(event);
}

extern "C" Game::Engine* CreateEngine(Game::Framework* framework, int argc, char** argv) {
  GameEngine* engine = new GameEngine(framework);
  for (int i = 1; i + 1 < argc; i++) {
    if (argv[i] && std::strcmp(argv[i], "--replay") == 0) engine->watchAtStart(argv[i + 1]);
    if (argv[i] && std::strcmp(argv[i], "--challenge") == 0) engine->challengeAtStart(argv[i + 1]);
  }
  return engine;
}
