// A car as its author writes it (".car", plain text, ';' comments): its
// shape, its livery and its acceleration profile.
//
//   length L                 nose to tail in world units (one map cell is 0.125)
//   width W, height H        the body's largest cross-section, world units
//   nose N                   0 .. 1: how far forward the widest section sits
//                            (small: a wedge; 0.5: a cigar)
//   fins N                   0, 1 or 2 tail fins
//   paint #rrggbb            body colour
//   trim #rrggbb             livery colour
//   canopy #rrggbb
//   livery stripes|checks|flames|chevrons|band
//   about TEXT               one line about the car for the car choice:
//                            printable ASCII, at most 80 characters
//   profile THRESHOLD ACC TURN
//                            one acceleration entry a line, in order: up to
//                            8; thresholds (squared speed, 16.16) must rise
//                            and the last must be 2147483647, so that every
//                            speed finds an entry
#pragma once

#include <string>
#include <vector>

#include "MeshFile.h"
#include "RgbImage.h"
#include "SourceText.h"

class CarDesign {
public:
  struct ProfileEntry {
    long threshold, acc, turn;
  };

  double length = 0.125, width = 0.07, height = 0.035, nose = 0.35;
  int fins = 1;
  unsigned paint = 0xc83030, trim = 0xf0f0f0, canopy = 0x203050;
  std::string livery = "stripes";
  std::string about;
  static constexpr size_t MaxAboutLength = 80;
  std::vector<ProfileEntry> profile;

  bool load(const std::string& fileName);
  bool parse(SourceText& source);
  const std::string& getError() const { return error; }

  // The profile's soundness: 1 to 8 entries, thresholds rising, the last
  // covering every speed. Empty when sound, else what is wrong.
  static std::string checkProfile(const std::vector<ProfileEntry>& profile);

  // "acceleration.dat": one "threshold acc turn" line per entry.
  std::string profileText() const;
  // "about.txt": the line about the car, with a line end.
  std::string aboutText() const { return about + "\n"; }
  // The model: nose along +x, y up, the belly at y = 0; 150 to 300 faces.
  MeshFile makeMesh() const;
  // 256 x 256: u runs once around the body from the top, v from tail to nose.
  RgbImage makeTexture() const;

private:
  bool parseLines(SourceText& source);
  std::string error;
};
