// TimeTrialChallenge: the time trial's side of challenges. Racing one: the
// file the player was sent, checked against the installed track and car,
// whose lap is the ghost of every lap of the run and whose time is the mark
// (the player's own faster laps still become the player's own ghost file).
// Sharing one: the player's best ghost of a track with a car written as
// "challenge-TRACK-CAR.tag" into the player's directory, and a notice that
// says where.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Challenge.h"
#include "Menu.h"
#include "engine/Engine.h"

class Environment;

class TimeTrialChallenge {
public:
  // Reads `path` and checks that its track and car are installed and the
  // same versions; false with `why` (the challenge is then not raced).
  bool load(Environment* env, const std::string& path, std::string& why);
  bool active() const { return racing; }
  const Challenge& get() const { return challenge; }
  // Back to the player's own time trials.
  void drop() { racing = false; }

  // The race menu's entry, offered while the player has a ghost of the
  // track with the car.
  MenuItem menuItemShare{"Share Challenge"};
  static bool canShare(Environment* env, const std::string& ghostFile);
  // Writes the challenge of the ghost in `ghostFile` (made with `check`),
  // reports where on standard output and on screen; false when it could not
  // be written (the notice then says why).
  bool share(Environment* env, const std::string& track, const std::string& car, uint32_t check,
             const std::string& ghostFile);

  // The notice of a challenge refused where the player chose it.
  void noteRefusal(Environment* env, const std::string& why) { setNotice(env, "Challenge refused:", why); }
  // The challenge files in `folder` ("challenge-*.tag", regular files, in
  // name order; at most MaxListed).
  static std::vector<std::string> listFiles(const std::string& folder);
  static constexpr size_t MaxListed = 64;

  // The notice after a share, at the foot of the screen for a few seconds.
  void renderNotice(Environment* env, Game::Surface* screen);
  static constexpr unsigned int NoticeMs = 4000;

  // The resolved path of the compiled track file, or "".
  static std::string trackFile(Environment* env, const std::string& track);

private:
  Challenge challenge;
  bool racing = false;
  char notice[2][96] = {};  // two lines: what happened, and the file or why
  int noticeTime = 0;
  void setNotice(Environment* env, const std::string& first, const std::string& second);
};
