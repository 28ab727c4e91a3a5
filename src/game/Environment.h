// Environment: the hub through which every game object reaches what the game
// shares: the framebuffer and the host, the rasterizer and view drawing into
// it, the two fonts, the world with its pool of meshes, the race track, the
// menu, the mixer and music player with the two effect sounds, the race cars,
// the player's name and the settings file.
//
// The engine builds exactly one, as its child, once the host has a screen.
// The environment owns everything it builds; the screen and the framework
// belong to the host, the cars in carPool to the engine's race logic.
//
// Two threads meet here. The main thread changes what the mixer reads either
// by a plain value write (volumes, pitches) or by a request that the audio
// thread carries out at the start of its next buffer, before mixing: changing
// or stopping music, freeing samples, stopping the effect channels. The music
// player's playback state is touched only on the audio thread (and by the
// destructor, once the host has stopped audio); the main thread only sets its
// volume. A music request is read and decoded on the main thread and handed
// over whole, so the audio thread never opens a file; a newer request replaces
// one still waiting (the latest wins), since the audio thread takes requests
// only once a buffer, and a screen may ask twice within one.
//
// It is the race model's environment too (RaceEnvironment): the track, the
// cars, the mesh pool, the effect sounds, images and saving.
//
// An environment built without a framework (the renderer's tests and tools
// draw scenes with no host) loads and saves nothing and its clock stands at 0.
//
// Units: volumes 0..64; times in whole milliseconds of getTimeInMs.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>

#include "MeshSet.h"
#include "Object.h"
#include "Overlay.h"
#include "RaceEnvironment.h"
#include "TagFile.h"
#include "Set.h"
#include "engine/Engine.h"

class BitmapFont;
class Car;
class Channel;
class Menu;
class Mixer;
class ModPlayer;
class GroundBands;
class ModSong;
class Rasterizer;
class Track;
class View;
class World;

class Environment : public Object, public RaceEnvironment {
public:
  enum Limits {
    MixerChannels = 6,
    EngineSoundChannel = 4,
    SfxChannel = 5,
    MaxVolume = 64,
    // The volumes of a game without a settings file.
    DefaultMusicVolume = 40,
    DefaultSfxVolume = 48,
    MaxAiCount = 7,  // what the settings menu offers
    // A race draws aiCount + 1 cars, and the mesh pool sorts at most
    // MeshSet::MaxSorted meshes a frame; a settings file may ask for more
    // than the menu offers, but no more than that.
    MaxStoredAiCount = MeshSet::MaxSorted - 1,
    PlayerNameLength = 8,
    MusicNameSize = 256,
    SettingsFileSize = 40,
  };

  Environment(Object* parent, Game::Framework* _framework, Game::Surface* _screen);
  virtual ~Environment();

  Game::Surface* getScreen() const override { return screen; }
  Game::Framework* getFramework() const override { return framework; }
  Rasterizer* getRasterizer() const { return rasterizer; }
  // The view the world is drawn with, on the frame at its full resolution;
  // what the 2D layer drew so far goes onto the frame first, to lie under it.
  View* getView() {
    overlay.flush();
    return view;
  }
  // The threads the ground is drawn on, beside the main thread; null for the
  // main thread alone (the host asks for one drawing thread).
  GroundBands* getGroundBands() const { return groundBands; }
  World* getWorld() const override { return world; }
  Track* getTrack() const override { return track; }
  Set<Car*>& getCars() override { return carPool; }
  MeshSet& getMeshPool() override { return meshPool; }
  Game::SampleChunk* getDamageSound() const override { return effects.damageSound; }
  Game::SampleChunk* getRechargeSound() const override { return effects.rechargeSound; }
  // What the world is drawn with this frame.
  RenderContext getRenderContext() const {
    overlay.flush();
    return RenderContext{view, groundBands};
  }
  // The 2D layer of a frame several times the layout's size.
  Overlay& getOverlay() { return overlay; }
  // The height the 2D screens are laid out for on this screen.
  int getLayoutHeight() const { return screen ? screen->height / Overlay::factorFor(screen->width, screen->height) : 0; }
  Menu* getMenu() const { return menu; }
  BitmapFont* getFont() const { return fonts.font; }
  BitmapFont* getBigFont() const { return fonts.bigFont; }
  // The minimap's marks: the player's car and the others.
  Game::Surface* getCarDot() const { return mapDots.carDot; }
  Game::Surface* getEnemyCarDot() const { return mapDots.enemyCarDot; }
  Mixer* getMixer() const { return mixer; }          // null without audio
  ModPlayer* getModPlayer() const { return modplayer; }  // null without audio
  // Not terminated when all PlayerNameLength are used.
  char* getPlayerName() { return playerName; }
  // The last music asked for; main thread only.
  const char* getScheduledMusicName() const { return audioRequests.scheduledMusicName; }
  // Samples waiting for the audio thread to free them.
  int getPendingSampleDeletions();
  bool isSfxStopScheduled() const { return audioRequests.stopSfxScheduled; }

  // Moves all drawing onto a new framebuffer (the host's screen after a
  // resize): the rasterizer and view are rebuilt on it, and nothing keeps the
  // old one. Everything else reaches the screen through getScreen each frame.
  void setScreen(Game::Surface* newScreen);
  // The ground's drawing threads for the screen, as many as the host asks
  // for (none beside the main thread for one).
  void makeGroundBands();

  // The image in the data directory, converted to the screen's format; null
  // when missing. The caller owns it.
  Game::Surface* loadImage(const char* name) override;

  void initializeSound(Game::SampleChunk* sample);
  Channel* getEngineSoundChannel() override;
  Channel* getSfxChannel() override;

  void muteSoundEffects(bool mute);
  void stopSoundEffects();
  // Asks for the module file `name` (a resolved path; "" is silence). The
  // same name as the last request leaves the music playing undisturbed.
  void scheduleMusicChange(const char* name);
  bool isMusicChangeScheduled() const { return audioRequests.scheduledSong.load(std::memory_order_acquire) != nullptr; }
  void stopMusic() { scheduleMusicChange(""); }
  void scheduleSampleDeletion(Game::SampleChunk* sample) override;

  // Audio thread: the pending requests, then one mixed buffer.
  void renderAudio(Game::SampleChunk* sample);
  void doScheduledAudioEvents();

  int getSfxVolume() const { return sfxVolume; }
  int getMusicVolume() const { return musicVolume; }
  int getAiCount() const { return aiCount; }
  void setSfxVolume(int v);
  // The engine channel's volume for an effects volume: half of it, since the
  // engine sounds all the time and its notes lie where the songs' bass lines
  // do (flat out, at the whole volume it would cover them); the short effects
  // play at the whole volume.
  static int engineVolume(int sfxVolume) { return sfxVolume / 2; }
  void setMusicVolume(int v);
  void setVolumes();
  void setAiCount(int c);

  // Milliseconds of the host's clock, wrapping at 2^32 (about 49 days with a
  // millisecond tick) rather than at the 32-bit product ticks × 1000.
  int getTimeInMs() override;
  static unsigned int timeInMs(unsigned int ticks, unsigned int ticksPerSecond);
  // A race watched again reads the clock its record kept, not the host's:
  // while held, getTimeInMs gives `ms`.
  void holdClock(uint32_t ms) {
    clock.held = true;
    clock.heldMs = ms;
  }
  void releaseClock() { clock.held = false; }

  void loadSettings();
  // False when the file could not be written; the old one then stays, and
  // the failure is reported (saveFile).
  bool saveSettings();
  // Saves the settings only when they differ from what the file was last
  // read or written with: the game calls it whenever the player may have
  // changed one, and a file that needs no change is not rewritten.
  bool saveChangedSettings();

  // Every file the game saves goes through here: `name` in the data
  // directory, the tags `write` puts into it (false: give up), then the
  // commit. A save that fails leaves the old file whole and says so, in one
  // line on standard error and, for a while, at the foot of the screen
  // ("Records not saved: disk full"); the game goes on. `what` names the
  // file for the player ("settings", "records"). True when the file is in
  // place.
  bool saveFile(const char* name, const char* what, const std::function<bool(WriteTagFile&)>& write) override;
  // The same for a file that must not replace one already there (a new
  // replay): 0 when saved, EEXIST (not reported) when the name is taken,
  // else the errno of the failure, which is reported as saveFile does.
  int saveNewFile(const char* name, const char* what, const std::function<bool(WriteTagFile&)>& write);
  void reportSaveFailure(const char* what, const char* path, int error);
  // The line about the last failed save, while it is to be shown; null when
  // there is none.
  const char* getSaveFailure();
  // A failed save's line stays on screen this many milliseconds.
  static constexpr unsigned int SaveFailureShowMs = 5000;
  // The player's words for why a save failed.
  static const char* describeSaveError(int error);

private:
  Track* track;  // the race track; the race model builds it, null until then
  struct Fonts {
    BitmapFont* font = nullptr;
    BitmapFont* bigFont = nullptr;
  } fonts;
  struct MapDots {
    Game::Surface* carDot = nullptr;
    Game::Surface* enemyCarDot = nullptr;
  } mapDots;
  struct EffectSounds {
    Game::SampleChunk* damageSound = nullptr;
    Game::SampleChunk* rechargeSound = nullptr;
  } effects;
  Mixer* mixer;          // null without audio
  ModPlayer* modplayer;  // null without audio
  MeshSet meshPool;
  OwningSet<Game::Surface*> texturePool;  // the font images
  Set<Car*> carPool;  // the race's cars, player first; the engine owns them
  char playerName[PlayerNameLength];  // not terminated when all 8 are used
  Menu* menu;
  Game::Surface* screen;       // the host's framebuffer; not owned
  Game::Framework* framework;  // the host; not owned
  Rasterizer* rasterizer;
  View* view;
  World* world;
  GroundBands* groundBands;  // null when the ground is drawn on one thread
  // What the main thread asks of the audio thread, carried out at the start
  // of its next buffer.
  struct AudioRequests {
    Set<Game::SampleChunk*> sampleDeletionQueue{8, false};  // guarded by sampleDeletionLock
    std::mutex sampleDeletionLock;
    char scheduledMusicName[MusicNameSize] = {};  // the last music asked for; main thread only
    // The decoded song waiting for the audio thread (empty: silence); null
    // when none waits. Whoever takes the pointer out owns the song.
    std::atomic<ModSong*> scheduledSong{nullptr};
    std::atomic<bool> stopSfxScheduled{false};
  } audioRequests;
  int sfxVolume;
  int musicVolume;
  int aiCount;

  int save(const char* name, const char* what, const std::function<bool(WriteTagFile&)>& write,
           WriteTagFile::Mode mode);
  // Mutable: handing out what the world is drawn with puts the layer's
  // pixels under it first, which changes the frame, not the environment.
  mutable Overlay overlay;
  // The settings as last read from or written to the file.
  struct SettingsValues {
    char playerName[PlayerNameLength];
    int sfxVolume, musicVolume, aiCount;
  } storedSettings;
  SettingsValues currentSettings() const;
  // The last failed save's line, and getTimeInMs when it failed.
  struct SaveFailure {
    char text[80] = {};
    unsigned int time = 0;
  } saveFailure;
  // A race watched again reads its record's clock (holdClock).
  struct HeldClock {
    bool held = false;
    uint32_t heldMs = 0;
  } clock;
};
