// RaceEnvironment: all the race model (track, cars, computer drivers, race
// progress) reaches of the game around it: the host and its clock, the
// screen's pixel format, the world the cars live in and the pool their meshes
// are drawn from, the track and the race's cars, the effect channels and
// their two sounds, images from the data directory, and saving.
//
// The game's environment implements it; the race sees nothing of the menus,
// fonts, settings or music. Race code also runs without one (a null
// environment): it then loads, plays and saves nothing.
//
// Units: times in whole milliseconds of getTimeInMs, wrapping at 2^32.
#pragma once

#include <functional>

#include "MeshSet.h"
#include "Set.h"
#include "engine/Engine.h"

class Car;
class Channel;
class Track;
class World;
class WriteTagFile;

class RaceEnvironment {
public:
  virtual ~RaceEnvironment() {}

  virtual Game::Framework* getFramework() const = 0;  // null: no files
  virtual Game::Surface* getScreen() const = 0;
  virtual World* getWorld() const = 0;
  virtual Track* getTrack() const = 0;  // null until the race model builds it
  virtual Set<Car*>& getCars() = 0;     // the race's cars, player first
  virtual MeshSet& getMeshPool() = 0;
  virtual int getTimeInMs() = 0;

  // The image in the data directory, in the screen's format; null when
  // missing. The caller owns it.
  virtual Game::Surface* loadImage(const char* name) = 0;

  // Null without audio.
  virtual Channel* getEngineSoundChannel() = 0;
  virtual Channel* getSfxChannel() = 0;
  virtual Game::SampleChunk* getDamageSound() const = 0;    // null when missing
  virtual Game::SampleChunk* getRechargeSound() const = 0;  // null when missing
  // Frees a sample once the audio thread can no longer be playing it.
  virtual void scheduleSampleDeletion(Game::SampleChunk* sample) = 0;

  // Saves `name` in the data directory with the tags `write` puts into it;
  // a failure leaves the old file whole and is reported to the player.
  // True when the file is in place.
  virtual bool saveFile(const char* name, const char* what, const std::function<bool(WriteTagFile&)>& write) = 0;
};
