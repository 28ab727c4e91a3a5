#include "Environment.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "BitmapFont.h"
#include "ByteOrder.h"
#include "Car.h"
#include "DamagedFile.h"
#include "GroundBands.h"
#include "Menu.h"
#include "Mixer.h"
#include "ModPlayer.h"
#include "ModSong.h"
#include "Rasterizer.h"
#include "TagFile.h"
#include "Track.h"
#include "View.h"
#include "World.h"

namespace {

enum SettingsTag { NameTag = 0, SfxVolumeTag = 1, MusicVolumeTag = 2, AiCountTag = 3 };

int clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

}  // namespace

Environment::Environment(Object* parent, Game::Framework* _framework, Game::Surface* _screen)
    : Object(parent), track(nullptr), mixer(nullptr), modplayer(nullptr), texturePool(4),
      carPool(8, false), menu(nullptr), screen(_screen), framework(_framework), rasterizer(nullptr), view(nullptr),
      world(nullptr), groundBands(nullptr), sfxVolume(DefaultSfxVolume),
      musicVolume(DefaultMusicVolume), aiCount(3) {
  rasterizer = new Rasterizer(screen);
  view = new View(rasterizer);
  makeGroundBands();

  Game::Surface* image = loadImage("fonts/default.png");
  if (image) texturePool.add(image);
  fonts.font = new BitmapFont(image);
  image = loadImage("fonts/big.png");
  if (image) texturePool.add(image);
  fonts.bigFont = new BitmapFont(image);

  world = new World(this);
  world->getRenderableSet().add(&meshPool);

  track = new Track(this, this);

  menu = new Menu(this, framework, fonts.font, screen);
  menu->overlay = &overlay;

  playerName[0] = 0;
  memset(playerName + 1, ' ', PlayerNameLength - 1);

  mapDots.carDot = loadImage("reddot.png");
  mapDots.enemyCarDot = loadImage("bluedot.png");

  storedSettings = currentSettings();
  loadSettings();
}

Environment::~Environment() {
  doScheduledAudioEvents();
  saveSettings();
  delete groundBands;
  delete view;
  delete rasterizer;
  delete world;
  delete modplayer;
  delete mixer;
  delete fonts.font;
  delete fonts.bigFont;
  delete menu;
  delete mapDots.carDot;
  delete mapDots.enemyCarDot;
  delete effects.damageSound;
  delete effects.rechargeSound;
  // Whatever is still queued was handed over while a mixer existed and has
  // just been freed; the track, a child object, goes with the Object base.
  delete audioRequests.scheduledSong.exchange(nullptr);
}

void Environment::setScreen(Game::Surface* newScreen) {
  delete view;
  delete rasterizer;
  screen = newScreen;
  if (menu) menu->screen = screen;
  rasterizer = new Rasterizer(screen);
  view = new View(rasterizer);
  makeGroundBands();
}

void Environment::makeGroundBands() {
  delete groundBands;
  groundBands = nullptr;
  const int threads = framework ? framework->getRenderThreads() : 1;
  if (threads > 1) groundBands = new GroundBands(screen, threads);
}

Game::Surface* Environment::loadImage(const char* name) {
  if (!framework) return nullptr;
  const char* path = framework->findResource(name, true);
  if (!path || !path[0]) return nullptr;
  return framework->loadImage(path, &screen->format);
}

void Environment::initializeSound(Game::SampleChunk* sample) {
  // The host opens its audio device once; a second call, or one without a
  // buffer to take the rate from, leaves things as they are.
  if (mixer || !sample || !framework) return;
  mixer = new Mixer(sample->rate, MixerChannels);
  mixer->setGain(Mixer::GameGain);
  modplayer = new ModPlayer(mixer);
  const char* path = framework->findResource("sound/damage.wav", true);
  effects.damageSound = path ? framework->loadSample(path, nullptr) : nullptr;
  path = framework->findResource("sound/recharge.wav", true);
  effects.rechargeSound = path ? framework->loadSample(path, nullptr) : nullptr;
  setVolumes();
}

Channel* Environment::getEngineSoundChannel() { return mixer ? mixer->getChannel(EngineSoundChannel) : nullptr; }

Channel* Environment::getSfxChannel() { return mixer ? mixer->getChannel(SfxChannel) : nullptr; }

void Environment::muteSoundEffects(bool mute) {
  if (!mixer) return;
  mixer->getChannel(EngineSoundChannel)->setVolume(mute ? 0 : engineVolume(sfxVolume));
  mixer->getChannel(SfxChannel)->setVolume(mute ? 0 : sfxVolume);
}

void Environment::stopSoundEffects() { audioRequests.stopSfxScheduled.store(true, std::memory_order_release); }

void Environment::scheduleMusicChange(const char* name) {
  if (!mixer || !name) return;
  if (strncmp(name, audioRequests.scheduledMusicName, MusicNameSize) == 0) return;
  strncpy(audioRequests.scheduledMusicName, name, MusicNameSize - 1);
  audioRequests.scheduledMusicName[MusicNameSize - 1] = 0;
  // A file that cannot be read gives an empty song: silence.
  ModSong* song = new ModSong;
  ModPlayer::decode(audioRequests.scheduledMusicName, *song);
  // The release publishes the song; a request the audio thread has not taken
  // comes back here and is dropped.
  delete audioRequests.scheduledSong.exchange(song, std::memory_order_acq_rel);
}

void Environment::scheduleSampleDeletion(Game::SampleChunk* sample) {
  if (!sample) return;
  // Without a mixer nothing can be playing it.
  if (!mixer) {
    delete sample;
    return;
  }
  std::lock_guard<std::mutex> hold(audioRequests.sampleDeletionLock);
  audioRequests.sampleDeletionQueue.add(sample);
}

void Environment::renderAudio(Game::SampleChunk* sample) {
  doScheduledAudioEvents();
  if (mixer) {
    mixer->render(sample);
  } else if (sample && sample->data && sample->bytes > 0) {
    memset(sample->data, 0, size_t(sample->bytes));
  }
}

void Environment::doScheduledAudioEvents() {
  if (!mixer) return;

  if (ModSong* song = audioRequests.scheduledSong.exchange(nullptr, std::memory_order_acq_rel)) {
    modplayer->stop();
    if (song->isEmpty()) {
      modplayer->unload();
    } else {
      modplayer->adopt(std::move(*song));
      modplayer->play();
    }
    delete song;
  }

  // The main thread holds the lock only for an append; should it hold it
  // now, the samples wait for the next buffer rather than the audio thread
  // waiting for the main thread.
  std::unique_lock<std::mutex> hold(audioRequests.sampleDeletionLock, std::try_to_lock);
  if (hold.owns_lock() && audioRequests.sampleDeletionQueue.getCount() > 0) {
    // A car dropped while its engine still sounds hands over a chunk that a
    // channel is playing: stop it here, on the mixing thread, before freeing.
    for (Game::SampleChunk* s : audioRequests.sampleDeletionQueue) {
      for (int ch = 0; ch < mixer->channelCount; ch++) mixer->getChannel(ch)->stopIfPlaying(s);
      delete s;
    }
    audioRequests.sampleDeletionQueue.clear();
  }
  if (hold.owns_lock()) hold.unlock();

  if (audioRequests.stopSfxScheduled.load(std::memory_order_acquire)) {
    mixer->getChannel(EngineSoundChannel)->stop();
    mixer->getChannel(SfxChannel)->stop();
    audioRequests.stopSfxScheduled.store(false, std::memory_order_release);
  }
}

void Environment::setSfxVolume(int v) {
  sfxVolume = clamp(v, 0, MaxVolume);
  if (!mixer) return;
  mixer->getChannel(EngineSoundChannel)->setVolume(engineVolume(sfxVolume));
  mixer->getChannel(SfxChannel)->setVolume(sfxVolume);
}

void Environment::setMusicVolume(int v) {
  musicVolume = clamp(v, 0, MaxVolume);
  if (mixer) modplayer->setVolume(musicVolume);
}

void Environment::setVolumes() {
  setSfxVolume(sfxVolume);
  setMusicVolume(musicVolume);
}

void Environment::setAiCount(int c) { aiCount = clamp(c, 0, MaxAiCount); }

unsigned int Environment::timeInMs(unsigned int ticks, unsigned int ticksPerSecond) {
  if (ticksPerSecond == 0) return 0;
  return static_cast<unsigned int>(uint64_t(ticks) * 1000 / ticksPerSecond);
}

int Environment::getTimeInMs() {
  if (clock.held) return static_cast<int>(clock.heldMs);
  if (!framework) return 0;
  return static_cast<int>(timeInMs(framework->getTickCount(), framework->getTicksPerSecond()));
}

void Environment::loadSettings() {
  if (!framework) return;
  const char* path = framework->findResource("settings.tag", true);
  if (!path || !path[0]) return;
  // A save cut short by a killed game left its temporary beside the file.
  WriteTagFile::removeStaleTemporaries(path);
  TagFile file(path, TagFile::MaxRecordFileBytes);
  // Each value is taken only when its tag holds exactly what the field holds
  // (a name of 1 to 8 bytes); anything else counts as damage: the defaults
  // come back and the file is kept aside rather than overwritten.
  const SettingsValues defaults = currentSettings();
  bool damaged = !file.file;
  for (;;) {
    const int id = file.readTag();
    if (id < NameTag || id > AiCountTag) {
      damaged = damaged || id >= 0 || file.endedInsideATag();
      break;
    }
    const unsigned int size = file.getDataSize();
    unsigned char data[PlayerNameLength];
    if (id == NameTag) {
      if (size < 1 || size > PlayerNameLength || file.readData(data, PlayerNameLength) == 0) {
        damaged = true;
        break;
      }
      memcpy(playerName, data, size);
      continue;
    }
    if (size != 4 || file.readData(data, 4) == 0) {
      damaged = true;
      break;
    }
    const int value = static_cast<int>(ByteOrder::readLE32(data));
    switch (id) {
      case SfxVolumeTag: sfxVolume = value; break;
      case MusicVolumeTag: musicVolume = value; break;
      default: aiCount = value; break;
    }
  }
  if (damaged && DamagedFile::setAside(path, "Settings")) {
    memcpy(playerName, defaults.playerName, PlayerNameLength);
    sfxVolume = defaults.sfxVolume;
    musicVolume = defaults.musicVolume;
    aiCount = defaults.aiCount;
  }
  // Out-of-range values from a damaged or edited file would overflow the
  // settings menu's steps or ask for more cars than can be drawn; every value
  // the menu can set is kept as read.
  sfxVolume = clamp(sfxVolume, 0, MaxVolume);
  musicVolume = clamp(musicVolume, 0, MaxVolume);
  aiCount = clamp(aiCount, 0, MaxStoredAiCount);
  storedSettings = currentSettings();
}

Environment::SettingsValues Environment::currentSettings() const {
  SettingsValues v;
  memcpy(v.playerName, playerName, PlayerNameLength);
  v.sfxVolume = sfxVolume;
  v.musicVolume = musicVolume;
  v.aiCount = aiCount;
  return v;
}

bool Environment::saveChangedSettings() {
  const SettingsValues now = currentSettings();
  if (memcmp(now.playerName, storedSettings.playerName, PlayerNameLength) == 0 &&
      now.sfxVolume == storedSettings.sfxVolume && now.musicVolume == storedSettings.musicVolume &&
      now.aiCount == storedSettings.aiCount) {
    return true;
  }
  return saveSettings();
}

bool Environment::saveSettings() {
  if (!framework) return false;
  const SettingsValues values = currentSettings();
  if (!saveFile("settings.tag", "Settings", [this](WriteTagFile& file) {
    unsigned char value[4];
    bool ok = file.writeTag(NameTag, reinterpret_cast<const unsigned char*>(playerName), PlayerNameLength, 0);
    ByteOrder::writeLE32(value, static_cast<uint32_t>(sfxVolume));
    ok = file.writeTag(SfxVolumeTag, value, 4, 0) && ok;
    ByteOrder::writeLE32(value, static_cast<uint32_t>(musicVolume));
    ok = file.writeTag(MusicVolumeTag, value, 4, 0) && ok;
    ByteOrder::writeLE32(value, static_cast<uint32_t>(aiCount));
    ok = file.writeTag(AiCountTag, value, 4, 0) && ok;
    return ok;
  })) {
    return false;
  }
  storedSettings = values;
  return true;
}

bool Environment::saveFile(const char* name, const char* what, const std::function<bool(WriteTagFile&)>& write) {
  return save(name, what, write, WriteTagFile::Replace) == 0;
}

int Environment::saveNewFile(const char* name, const char* what, const std::function<bool(WriteTagFile&)>& write) {
  return save(name, what, write, WriteTagFile::CreateNew);
}

int Environment::save(const char* name, const char* what, const std::function<bool(WriteTagFile&)>& write,
                      WriteTagFile::Mode mode) {
  const char* resolved = framework ? framework->findResource(name, false) : name;
  if (!resolved || !resolved[0]) {
    reportSaveFailure(what, name, ENOENT);
    return ENOENT;
  }
  // findResource's buffer is the host's and the next lookup reuses it.
  const std::string path = resolved;
  WriteTagFile file(path.c_str(), mode);
  if (write(file) && file.commit()) return 0;
  file.discard();
  const int error = file.error() ? file.error() : EIO;
  // A name already taken is the caller's to handle (it tries the next one).
  if (mode == WriteTagFile::CreateNew && error == EEXIST) return error;
  reportSaveFailure(what, path.c_str(), error);
  return error;
}

const char* Environment::describeSaveError(int error) {
  switch (error) {
  case ENOSPC:
  case EDQUOT:
  case EFBIG:  // a file-size limit leaves no more room than a full disk
    return "disk full";
  case EROFS:
    return "read-only disk";
  case EACCES:
  case EPERM:
    return "no permission";
  case ENOENT:
  case ENOTDIR:
    return "no such folder";
  case ENAMETOOLONG:
    return "folder name too long";
  default:
    return "write error";
  }
}

void Environment::reportSaveFailure(const char* what, const char* path, int error) {
  snprintf(saveFailure.text, sizeof saveFailure.text, "%s not saved: %s", what, describeSaveError(error));
  saveFailure.time = static_cast<unsigned int>(getTimeInMs());
  fprintf(stderr, "%s (%s: %s)\n", saveFailure.text, path ? path : "", strerror(error ? error : EIO));
}

const char* Environment::getSaveFailure() {
  if (!saveFailure.text[0]) return nullptr;
  if (static_cast<unsigned int>(getTimeInMs()) - saveFailure.time >= SaveFailureShowMs) {
    saveFailure.text[0] = 0;
    return nullptr;
  }
  return saveFailure.text;
}

int Environment::getPendingSampleDeletions() {
  std::lock_guard<std::mutex> hold(audioRequests.sampleDeletionLock);
  return audioRequests.sampleDeletionQueue.getCount();
}
