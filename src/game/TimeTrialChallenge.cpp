/*
 * Runs the file side of challenges: loading one to race, writing one from a ghost file, and
 * listing those in a folder as menu entries. Loading and sharing both work on a local Challenge
 * and stop at the first failed check, so a half-checked one is never raced or saved. Sharing
 * leaves its outcome in a two-line notice, which the drawing call shows and later clears by the
 * environment's clock. Listing fills two parallel lists, entry data and menu items, and the
 * lookups by menu index depend on where the first entry was added.
 */
#include "TimeTrialChallenge.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "AddOns.h"
#include "BitmapFont.h"
#include "Car.h"
#include "ChallengeTrack.h"
#include "ContentName.h"
#include "DataFile.h"
#include "DirectoryList.h"
#include "Environment.h"
#include "TagFile.h"
#include "TimeFormat.h"
#include "TrackPlace.h"

namespace {

// Compares the name with the folder's own listing, so only an exact subdirectory name matches; a
// name holding a path separator never does.
bool installed(Game::Framework* framework, const char* folder, const std::string& name) {
  const char* path = framework->findResource(folder, true);
  if (!path) return false;
  const std::vector<std::string> names = DirectoryList::subdirectories(path);
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

std::string TimeTrialChallenge::trackFile(Environment* env, const std::string& track) {
  return ChallengeTrack::compiledFile(env->getFramework(), track);
}

// Racing is switched off first, so every early return leaves no challenge active, even if one was
// before. The car is looked for before the track is prepared, and the checks come last because
// they need both the track's compiled file and a loaded car.
bool TimeTrialChallenge::load(Environment* env, const std::string& path, std::string& why) {
  racing = false;
  Challenge c;
  if (!c.read(path.c_str(), why)) return false;
  if (!installed(env->getFramework(), "cars", c.car)) {
    why = "the car \"" + c.car + "\" is not installed";
    return false;
  }
  // A shipped track as installed, an add-on's built from what it carries.
  if (!ChallengeTrack::prepare(env->getFramework(), c, why)) return false;
  const std::string track = trackFile(env, c.track);
  // This car is loaded only to compute the data check and goes when the function returns; it never
  // joins a race.
  auto car = std::make_unique<Car>(env);
  car->load(c.car.c_str());
  const char* mismatch = "";
  if (!c.matches(Challenge::trackCheckOf(track.c_str()), GhostLap::dataCheck(*car, track.c_str()), mismatch)) {
    why = mismatch;
    return false;
  }
  // Replaced only once everything has matched: after a refusal get() still returns the former
  // challenge, so callers must ask active() first.
  challenge = std::move(c);
  racing = true;
  return true;
}

bool TimeTrialChallenge::canShare(Environment* env, const std::string& ghostFile) {
  // A host may name where a file would be whether or not it is there.
  const char* resolved = env->getFramework()->findResource(ghostFile.c_str(), true);
  struct stat st;
  return resolved && stat(resolved, &st) == 0 && S_ISREG(st.st_mode);
}

bool TimeTrialChallenge::share(Environment* env, const std::string& track, const std::string& car, uint32_t check,
                               const std::string& ghostFile) {
  // A host's lookups share one buffer: the path is kept before any other.
  const char* found = env->getFramework()->findResource(ghostFile.c_str(), true);
  const std::string resolved = found ? found : "";
  std::vector<unsigned char> bytes;
  Challenge c;
  const char* why = "no ghost to share yet";
  // An add-on goes with its source, so that the friend needs nothing else;
  // the source as it is now must still build the track the lap was driven on.
  std::vector<unsigned char> source;
  const bool addOn = AddOns::sourceOf(env->getFramework(), track, source);
  // Taken before prepareTrack below, which may rebuild the compiled file. The same check taken
  // again afterwards then tells whether the present source still gives the track as it stood.
  const uint32_t trackCheck = Challenge::trackCheckOf(trackFile(env, track).c_str());
  std::string error;
  bool refused = true;
  if (addOn && (!AddOns::prepareTrack(env->getFramework(), track, error) ||
                Challenge::trackCheckOf(trackFile(env, track).c_str()) != trackCheck)) {
    why = "the track's source changed since this lap";
  } else if (!TrackPlace::isShipped(env->getFramework(), track) && !addOn) {
    why = "the track's source is gone";
  } else {
    refused = false;
  }
  // The order matters: a refusal keeps the reason set above, while a missing or unreadable ghost
  // file falls through with the initial "no ghost to share yet".
  if (refused || resolved.empty() || !DataFile::read(resolved.c_str(), GhostLap::MaxFileBytes, bytes) ||
      !c.make(bytes, track, car, check, trackCheck, source, why)) {
    std::fprintf(stderr, "Challenge not shared: %s\n", why);
    setNotice(env, "Challenge not shared:", why);
    return false;
  }
  const std::string name = Challenge::fileName(track, car);
  if (!env->saveFile(name.c_str(), "Challenge", [&c](WriteTagFile& file) { return c.write(file); })) {
    notice[0][0] = 0;  // the save-failure line says it
    return false;
  }
  const char* where = env->getFramework()->findResource(name.c_str(), false);
  std::printf("Challenge saved: %s\n", where ? where : name.c_str());
  std::fflush(stdout);
  setNotice(env, "Challenge saved as", name);
  return true;
}

void TimeTrialChallenge::setNotice(Environment* env, const std::string& first, const std::string& second) {
  // Each line holds 95 characters and its terminator; snprintf cuts longer text. An empty first
  // line means no notice at all.
  std::snprintf(notice[0], sizeof notice[0], "%s", first.c_str());
  std::snprintf(notice[1], sizeof notice[1], "%s", second.c_str());
  noticeTime = env->getTimeInMs();
}

void TimeTrialChallenge::renderNotice(Environment* env, Game::Surface* screen) {
  if (!notice[0][0]) return;
  // Subtracted as unsigned so that a wrapping clock does not overflow. A notice set at 10000 is
  // drawn until 13999 and cleared at 14000; if the clock has gone back to 500, the result is -9500
  // and the notice is cleared too.
  const int shown = static_cast<int>(static_cast<uint32_t>(env->getTimeInMs()) - static_cast<uint32_t>(noticeTime));
  if (shown < 0 || shown >= static_cast<int>(NoticeMs)) {
    notice[0][0] = 0;
    return;
  }
  BitmapFont* font = env->getFont();
  const int h = static_cast<int>(font->getHeight());
  // Room for two lines a pixel apart and a margin below: with a height of 200 and a font of 10,
  // the lines start at 174 and 185 and end at 195.
  const int y = screen->height - 2 * h - 6;
  // Over the foot of a long menu (the track menu's last entries) the band
  // behind it is darkened to a quarter, or the two texts mix.
  for (int pass = 0; pass < 2; pass++) env->getMenu()->dimScreen(screen, y - 2, screen->height);
  for (int i = 0; i < 2; i++) {
    font->renderText(screen, notice[i], screen->width / 2 - font->getTextWidth(notice[i]) / 2, y + i * (h + 1), 0xffff);
  }
}

std::vector<std::string> TimeTrialChallenge::listFiles(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return names;
  const std::string prefix = Challenge::FilePrefix, suffix = Challenge::FileSuffix;
  while (const dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    // The length test must come first: it keeps the suffix offset from going below zero and leaves
    // at least one character between prefix and suffix for the menu label.
    if (name.size() <= prefix.size() + suffix.size() || name.size() > 2 * ContentName::MaxLength + 16 ||
        name.compare(0, prefix.size(), prefix) != 0 || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
      continue;
    }
    struct stat st;
    if (stat((folder + "/" + name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) names.push_back(name);
  }
  closedir(dir);
  // readdir promises no order, so sorting before the cut makes the same first names by byte order
  // survive whenever there are too many.
  std::sort(names.begin(), names.end());
  if (names.size() > MaxListed) names.resize(MaxListed);
  return names;
}

// Call it after the tracks are in the menu, since the item count at that moment becomes the index
// of the first challenge. The menu receives bare pointers to items owned here, and clearing the
// list destroys the previous ones, so the menu must no longer use them by then.
void TimeTrialChallenge::addTrackItems(Menu* menu, const std::string& folder) {
  firstEntry = -1;
  listed.clear();
  listedItems.clear();
  if (folder.empty()) return;
  firstEntry = menu->getItemCount();
  const size_t prefix = std::strlen(Challenge::FilePrefix), suffix = std::strlen(Challenge::FileSuffix);
  for (const std::string& name : listFiles(folder)) {
    listedItems.push_back(
        std::make_unique<MenuItem>(("Challenge " + name.substr(prefix, name.size() - prefix - suffix)).c_str()));
    menu->addItem(listedItems.back().get());
    ListedFile file;
    file.path = folder + "/" + name;
    Challenge c;
    // A file that fails to read still gets its entry, keeping lapTime at -1 and the reason in why.
    // Only the file itself is judged here; whether its car and track fit is left to load.
    if (c.read(file.path.c_str(), file.why)) {
      file.track = c.track;
      file.car = c.car;
      file.lapTime = c.lap.lapTime;
    }
    listed.push_back(file);
  }
}

// With the first entry at 12 and three files listed, index 14 gives the third file, while 11 and
// 15 give null. The pointer holds only until the entries are next rebuilt.
const TimeTrialChallenge::ListedFile* TimeTrialChallenge::entry(int index) const {
  const int n = index - firstEntry;
  if (firstEntry < 0 || n < 0 || size_t(n) >= listed.size()) return nullptr;
  return &listed[size_t(n)];
}

const std::string* TimeTrialChallenge::entryPath(int index) const {
  const ListedFile* file = entry(index);
  return file ? &file->path : nullptr;
}

void TimeTrialChallenge::renderEntry(Environment* env, Game::Surface* screen, int index,
                                     Game::Surface::Pixel emphasis) const {
  const ListedFile* file = entry(index);
  if (!file) return;
  const int h = static_cast<int>(env->getFont()->getHeight());
  // A negative lap time is the mark of a file that could not be read, so its empty track and car
  // are not drawn.
  if (file->lapTime < 0) {
    env->getFont()->renderText(screen, "Refused:", 4, 32, emphasis);
    env->getFont()->renderText(screen, file->why.c_str(), 4, h + 34, 0xffff);
    return;
  }
  char time[TimeFormat::Size];
  TimeFormat::format(time, file->lapTime);
  const char* labels[] = {"Track:", "Car:", "Mark:"};
  const char* values[] = {file->track.c_str(), file->car.c_str(), time};
  for (int i = 0; i < 3; i++) {
    env->getFont()->renderText(screen, labels[i], 4, 32 + i * (h + 2), emphasis);
    env->getFont()->renderText(screen, values[i], 108, 32 + i * (h + 2), 0xffff);
  }
}
