// The acceleration profile (text): read as a car reads it, then the car
// driven round the test track with thrust and steering, every step looking
// its acceleration up by its speed.
#include <cstdlib>

#include "Car.h"
#include "FuzzSupport.h"
#include "Track.h"
#include "TrackBuilder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Game16& g = fuzz::game();
  static Track* track = [&g] {
    if (!TrackBuilder().write(fuzz::scratchDirectory(), "fuzz") || !g.env.getTrack()->load("fuzz", 4, false)) abort();
    return g.env.getTrack();
  }();
  const std::string path = fuzz::writeFile("cars/fuzz/acceleration.dat", data, size);
  Car car(&g.env);
  car.loadProfile(path.c_str());
  car.setOrigin(track->getStartingPosition(0));
  car.setThrust(true);
  for (int step = 0; step < 512; step++) {
    car.setSteering((step / 64) % 3 - 1);
    car.setBrake(step % 128 >= 120);
    car.update(track);
  }
  return 0;
}
