// An add-on car as the player drops it in: a NAME.car source in the player's
// cars folder, listed (and so built) as the car menu lists it. A source the
// listing accepts must have left a build that loads as a car with a mesh;
// one it refuses must have left none.
#include <cstdlib>
#include <filesystem>

#include "AddOns.h"
#include "Car.h"
#include "FuzzSupport.h"
#include "TrackPlace.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Game16& g = fuzz::game();
  fuzz::writeFile("cars/fuzz.car", data, size);
  const std::vector<AddOns::Entry> cars = AddOns::cars(&g.host);
  if (cars.size() != 1 || cars[0].name != "fuzz") abort();
  const std::filesystem::path built =
      std::filesystem::path(fuzz::scratchDirectory()) / TrackPlace::CarCacheFolder / "fuzz" / "acceleration.dat";
  std::error_code ignored;
  if (cars[0].kind == AddOns::Refused) {
    if (cars[0].reason.empty() || std::filesystem::exists(built, ignored)) abort();
    return 0;
  }
  if (cars[0].kind != AddOns::AddOn || !std::filesystem::exists(built, ignored)) abort();
  Car car(&g.env);
  car.silent = true;
  if (!car.load("fuzz") || !car.getMesh()) abort();
  return 0;
}
