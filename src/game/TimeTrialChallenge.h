// TimeTrialChallenge: the time trial's side of challenges. Racing one: the
// file the player was sent, checked against the installed track and car
// (an add-on track built from the source it carries, ChallengeTrack.h),
// whose lap is the ghost of every lap of the run and whose time is the mark
// (the player's own faster laps still become the player's own ghost file).
// Sharing one: the player's best ghost of a track with a car (and an add-on
// track's source) written as "challenge-TRACK-CAR.tag" into the player's directory, and a notice that
// says where. Choosing one: the challenge files in the player's "tracks"
// folder as entries of the time trial's track menu, after the tracks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Challenge.h"
#include "Menu.h"
#include "engine/Engine.h"

class Environment;

class TimeTrialChallenge {
public:
  // Reads `path` and checks that its car is installed, its track installed
  // or built from its source, and both the same versions; false with `why` (the challenge is then not raced).
  bool load(Environment* env, const std::string& path, std::string& why);
  bool active() const { return racing; }
  const Challenge& get() const { return challenge; }
  // Back to the player's own time trials.
  void drop() { racing = false; }

  // The file to race as the game starts (the host's --challenge), taken once.
  void raceAtStart(const char* path) { startPath = path ? path : ""; }
  bool hasStartPath() const { return !startPath.empty(); }
  std::string takeStartPath() {
    const std::string path = startPath;
    startPath.clear();
    return path;
  }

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
  // The entries of the challenge files in `folder` ("" for none), added to
  // the track menu after the tracks.
  void addTrackItems(Menu* menu, const std::string& folder);
  // The path of the file of the menu's entry `index`; null for a track.
  const std::string* entryPath(int index) const;
  // Where the track's records would be: the entry's track, car and mark, or
  // why it is refused.
  void renderEntry(Environment* env, Game::Surface* screen, int index, Game::Surface::Pixel emphasis) const;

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
  std::string startPath;
  struct ListedFile {
    std::string path;
    std::string track, car;  // empty when it cannot be read
    int lapTime = -1;
    std::string why;         // why not
  };
  int firstEntry = -1;  // the menu's entry of the first listed file
  std::vector<ListedFile> listed;
  std::vector<std::unique_ptr<MenuItem>> listedItems;
  const ListedFile* entry(int index) const;
  void setNotice(Environment* env, const std::string& first, const std::string& second);
};
