// The track file with its tile map and AI path: loaded for a race as the game
// loads it (with the overview map and the tile images it names), then asked
// what a race asks: cells, normals, gates, the grid, and the AI path's nearest
// and next points, from every part of the map and from far off it.
#include "FuzzSupport.h"
#include "Track.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Game16& g = fuzz::game();
  fuzz::writeFile("tracks/fuzz/track.trk", data, size);
  Track* track = g.env.getTrack();
  if (track->load("fuzz", 4, false)) {
    Vector out;
    for (int z = -40; z <= 40; z += 5) {
      for (int x = -40; x <= 40; x += 5) {
        // Cells of 8192 across the map and beyond both of its ends.
        const Vector pos(x * 8192 * 4, 0, z * 8192 * 4);
        track->getCell(pos);
        track->getNormal(pos);
        track->getNearestGateIndex(pos);
        track->getNearestPointOnAiPath(pos, out);
        track->isAiPathInReach(pos);
        track->getNextPointOnAiPath(pos, out, 3);
      }
    }
    for (int car = 0; car < 8; car++) track->getStartingPosition(car);
    track->getStartingAngle();
    for (unsigned int n = 0; n < unsigned(Track::getGateCount()); n++) track->getGate(n);
  }
  track->unload();
  return 0;
}
