/*
 * Lists the tracks and cars a player can choose, building the player's own sources as it goes, and
 * answers for a single track by name. listAddOns does the shared work: it turns each source in the
 * player's folder into an Entry that is AddOn or Refused, with the build passed in as a callback.
 * Lists and menus put the shipped names first. prepareTrack, ownSource and sourceOf go by name,
 * and check it with nameProblem before they touch a player's file of that name.
 */
#include "AddOns.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "ContentName.h"
#include "DataFile.h"
#include "DirectoryList.h"
#include "TrackPlace.h"

namespace {

// What a line may show of a file's name or its build's words: a byte
// outside printable ASCII (a control character, half of a UTF-8 letter)
// becomes '?', so a refusal stays one clean line on any terminal.
std::string printable(std::string text) {
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7e) c = '?';
  }
  return text;
}

// The name of `leaf` without `suffix`.
std::string stem(const std::string& leaf, const char* suffix) {
  // Only the length is cut, without comparing the ending, so `leaf` has to come from a listing by
  // that same suffix.
  return leaf.substr(0, leaf.size() - std::char_traits<char>::length(suffix));
}

// stat follows symbolic links, so a link to a regular file counts, while a directory does not.
// `size` is written only when the result is true.
bool isFile(const std::string& path, uint64_t* size) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  *size = static_cast<uint64_t>(info.st_size);
  return true;
}

// An empty string stands for no framework as well as for a folder that is not found, so callers
// never build a std::string from null.
std::string shippedFolder(Game::Framework* framework, const char* folder) {
  const char* path = framework ? framework->findResource(folder, true) : nullptr;
  return path ? path : "";
}

// The add-on sources of `folder` in the player's directory: each accepted
// or refused, by its name and its size; `build` judges the rest.
template <typename Build>
void listAddOns(Game::Framework* framework, const char* folder, const char* suffix, const char* what,
                const std::vector<std::string>& shipped, std::vector<AddOns::Entry>& entries, Build build) {
  const std::string own = TrackPlace::playerFolder(framework, folder);
  for (const std::string& leaf : DirectoryList::files(own.c_str(), suffix)) {
    const std::string name = stem(leaf, suffix);
    const std::string path = own + "/" + leaf;
    // The entry starts as Refused and only a successful build changes that, so each earlier branch
    // has just a reason to fill in.
    AddOns::Entry entry{name, AddOns::Refused, ""};
    uint64_t size = 0;
    // The tests run from cheap to costly: name, clash with a shipped one, file, size, and the
    // build last. A source over the limit is therefore refused before `build` is called.
    if (const char* problem = AddOns::nameProblem(name)) {
      entry.reason = leaf + ": " + problem;
    } else if (std::find(shipped.begin(), shipped.end(), name) != shipped.end()) {
      entry.reason = leaf + ": a shipped " + what + " has this name; an add-on needs a name of its own";
    } else if (!isFile(path, &size)) {
      entry.reason = leaf + ": cannot be read";
    } else if (size > AddOns::MaxSourceBytes) {
      entry.reason = leaf + ": " + std::to_string(size) + " bytes, more than a source may have (" +
                     std::to_string(AddOns::MaxSourceBytes) + ")";
    } else if (build(name, path, entry.reason)) {
      entry.kind = AddOns::AddOn;
    }
    // The reason can hold the raw file name and words from the build, so it is cleaned once here
    // for all branches.
    entry.reason = printable(entry.reason);
    entries.push_back(entry);
  }
  // A built folder among the player's files is not an add-on, whatever it
  // holds; under a shipped name it used to stand in for the shipped one.
  // (The player's own records of old sit in such folders: those hold no
  // compiled file and are left alone.)
  const std::string ownFolder = own;
  // When the player's folder is the shipped folder itself, the built folders in it are the shipped
  // ones and must not be reported as refused.
  if (ownFolder == shippedFolder(framework, folder)) return;
  const char* compiled = std::string(folder) == "tracks" ? "track.trk" : "acceleration.dat";
  for (const std::string& name : DirectoryList::subdirectories(ownFolder.c_str())) {
    uint64_t size = 0;
    // Only the compiled file marks a folder as a built one; without it the folder is passed over
    // silently.
    if (!isFile(ownFolder + "/" + name + "/" + compiled, &size)) continue;
    const bool taken = std::find(shipped.begin(), shipped.end(), name) != shipped.end();
    entries.push_back({name, AddOns::Refused,
                       printable(name) + "/: a folder " +
                           (taken ? std::string("cannot replace the shipped ") + what
                                  : std::string("is not an add-on; an add-on ") + what + " is its " + name + suffix +
                                        " source")});
  }
}

}  // namespace

const char* AddOns::nameProblem(const std::string& name) {
  // The 63 is spelled out in the message, so it has to be kept in step with
  // ContentName::MaxLength.
  if (name.empty() || name.size() > ContentName::MaxLength) return "a name has 1 to 63 characters";
  if (name[0] == '.') return "a name does not start with '.'";
  // Read as unsigned char, since a plain char may be signed and a byte above 0x7f would then
  // compare as negative.
  for (unsigned char c : name) {
    if (c < 0x20 || c > 0x7e) return "a name is printable ASCII only";
  }
  return nullptr;
}

namespace {

// The player's tracks, beside the shipped ones named.
std::vector<AddOns::Entry> trackAddOns(Game::Framework* framework, const std::vector<std::string>& shipped) {
  std::vector<AddOns::Entry> entries;
  listAddOns(framework, "tracks", AddOns::TrackSuffix, "track", shipped, entries,
             [framework](const std::string& name, const std::string& path, std::string& error) {
               return AddOns::buildTrack(framework, name, path, error);
             });
  return entries;
}

std::vector<std::string> namesOf(const std::vector<TrackOrder::Entry>& order) {
  std::vector<std::string> names;
  for (const TrackOrder::Entry& track : order) names.push_back(track.name);
  return names;
}

}  // namespace

std::vector<AddOns::Entry> AddOns::tracks(Game::Framework* framework) {
  const std::vector<std::string> shipped =
      namesOf(TrackOrder::read(shippedFolder(framework, "tracks").c_str()));
  std::vector<Entry> entries;
  // Shipped names go in first because prepareTrack takes the first entry that matches a name.
  for (const std::string& name : shipped) entries.push_back({name, Shipped, ""});
  for (Entry& entry : trackAddOns(framework, shipped)) entries.push_back(std::move(entry));
  return entries;
}

std::vector<AddOns::Entry> AddOns::cars(Game::Framework* framework) {
  std::vector<Entry> entries;
  // Shipped cars are known by their directories, whereas the shipped tracks come from TrackOrder.
  // The names are collected before listAddOns runs because it refuses add-ons that repeat one.
  const std::vector<std::string> shipped = DirectoryList::subdirectories(shippedFolder(framework, "cars").c_str());
  for (const std::string& name : shipped) entries.push_back({name, Shipped, ""});
  listAddOns(framework, "cars", CarSuffix, "car", shipped, entries,
             [framework](const std::string& name, const std::string& path, std::string& error) {
               return buildCar(framework, name, path, error);
             });
  return entries;
}

std::vector<TrackOrder::Entry> AddOns::trackMenu(Game::Framework* framework, bool report) {
  std::vector<TrackOrder::Entry> menu = TrackOrder::read(shippedFolder(framework, "tracks").c_str());
  // namesOf copies the shipped names before the loop starts, so add-ons appended to `menu` here
  // are never taken for shipped ones.
  for (const Entry& entry : trackAddOns(framework, namesOf(menu))) {
    if (entry.kind == AddOn) menu.push_back({entry.name, AddOnWord});
    if (entry.kind == Refused && report) fprintf(stderr, "Add-on track refused: %s\n", entry.reason.c_str());
  }
  return menu;
}

std::vector<std::string> AddOns::carMenu(Game::Framework* framework, bool report) {
  std::vector<std::string> names;
  // cars() builds the add-ons while listing them, so opening this menu can cost a build for each
  // changed source.
  for (const Entry& entry : cars(framework)) {
    if (entry.kind != Refused) names.push_back(entry.name);
    if (entry.kind == Refused && report) fprintf(stderr, "Add-on car refused: %s\n", entry.reason.c_str());
  }
  return names;
}

bool AddOns::prepareTrack(Game::Framework* framework, const std::string& name, std::string& error) {
  // A shipped track returns before anything is listed or built, and `error` is left untouched.
  if (TrackPlace::isShipped(framework, name)) return true;
  for (const Entry& entry : tracks(framework)) {
    // The first entry of that name decides. Sources are listed before built folders, so an add-on
    // that builds wins over a refused folder of the same name. A refused entry ends the search
    // too, and the carried source is not tried.
    if (entry.name != name) continue;
    error = entry.reason;
    return entry.kind != Refused;
  }
  // A challenge's track, raced from the source it carried.
  const std::string carried = TrackPlace::playerFolder(framework, CarriedFolder) + "/" + name + TrackSuffix;
  uint64_t size = 0;
  // nameProblem returns null for a usable name, hence the negation; it is asked before the disk
  // is.
  if (!nameProblem(name) && isFile(carried, &size)) return buildTrack(framework, name, carried, error);
  error = name + ": no such track";
  return false;
}

std::string AddOns::ownSource(Game::Framework* framework, const std::string& name) {
  // Only the name and the presence of a regular file are looked at, so a path can come back for a
  // source that does not build.
  if (nameProblem(name)) return std::string();
  const std::string path = TrackPlace::playerFolder(framework, "tracks") + "/" + name + TrackSuffix;
  uint64_t size = 0;
  return isFile(path, &size) ? path : std::string();
}

bool AddOns::sourceOf(Game::Framework* framework, const std::string& name, std::vector<unsigned char>& source) {
  source.clear();
  if (nameProblem(name) || TrackPlace::isShipped(framework, name)) return false;
  std::string path = ownSource(framework, name);
  // The player's own source goes before a carried one, the same precedence prepareTrack follows.
  if (path.empty()) path = TrackPlace::playerFolder(framework, CarriedFolder) + "/" + name + TrackSuffix;
  // An empty file counts as no source, so true means there is at least one byte to parse.
  return DataFile::read(path.c_str(), MaxSourceBytes, source) && !source.empty();
}

void AddOns::print(FILE* out, const std::vector<Entry>& entries) {
  for (const Entry& entry : entries) {
    const std::string what = entry.kind == Shipped ? "shipped" : entry.kind == AddOn ? AddOnWord : "refused: " + entry.reason;
    fprintf(out, "%-20s %s\n", printable(entry.name).c_str(), what.c_str());
  }
}

// Gives -1 when neither option is present, 0 once the lists are written and 1 when flushing them
// fails. Other arguments are ignored, and with both options the tracks come first.
extern "C" int AnswerCommandLine(Game::Framework* framework, int argc, char** argv) {
  bool tracks = false, cars = false;
  for (int i = 1; i < argc; i++) {
    tracks = tracks || !std::strcmp(argv[i], "--list-tracks");
    cars = cars || !std::strcmp(argv[i], "--list-cars");
  }
  if (!tracks && !cars) return -1;
  if (tracks) AddOns::print(stdout, AddOns::tracks(framework));
  if (cars) AddOns::print(stdout, AddOns::cars(framework));
  // Output is buffered, so a full disk or closed pipe may show up only at this flush.
  return std::fflush(stdout) == 0 ? 0 : 1;
}
