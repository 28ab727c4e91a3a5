// A small race world for the race model's tests: an environment over a
// 176 x 208 screen, with RaceFramework looking up files in a fresh temporary
// data directory and a clock the test sets, and helpers to give the track a
// tile map made in code and to put cars into the pool.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "Car.h"
#include "Environment.h"
#include "RaceFramework.h"
#include "TempDirectory.h"
#include "Track.h"
#include "World.h"
#include "engine/Video.h"

namespace racetest {

struct RaceFixture {
  TempDirectory directory;
  std::string dataDirectory;
  RaceFramework framework;
  Game::PixelFormat format;
  Game::Surface screen;
  Environment env;

  RaceFixture()
      : dataDirectory(directory.path()),
        framework(dataDirectory),
        format(16),
        screen(&format, 176, 208),
        env(nullptr, &framework, &screen) {}

  Track* track() { return env.getTrack(); }

  // Gives the track a 256 x 256 tile map filled with `tile` (no file involved).
  void makeMap(unsigned char tile) {
    Track* t = track();
    delete t->texture;
    Game::PixelFormat eight(8);
    t->texture = new Game::Surface(&eight, 256, 256);
    for (int i = 0; i < 256 * 256; i++) tiles()[i] = tile;
  }
  unsigned char* tiles() { return reinterpret_cast<unsigned char*>(track()->texture->pixels); }
  // The tile under the world position, as the cars see it.
  void setTileAt(const Vector& pos, unsigned char tile) { track()->setCell(pos, tile); }

  // A car in the world, appended to the pool; the world deletes it.
  Car* addCar() {
    Car* car = new Car(&env);
    env.getCars().add(car);
    return car;
  }

  // The clock runs 128 ticks a second: tick t is t * 1000 / 128 ms.
  void setTicks(unsigned int t) { framework.setTickCount(t); }
};

}  // namespace racetest
