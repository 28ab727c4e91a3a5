/*
 * Holds the state of a series of races and turns it into bytes and back. begin sets the field and
 * the tracks, addRace books one race and advances racesRun, and nextTrack, finished and standings
 * are all worked out from that state. encode and decode share one fixed order of words and names,
 * so a change to one needs the same change in the other. load accepts only a file with exactly one
 * tag. BestResults stores its results in the same word format, and trackList supplies the names of
 * the tracks to race.
 */
#include "Championship.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "ByteOrder.h"
#include "Car.h"
#include "DirectoryList.h"
#include "PlainText.h"
#include "TagFile.h"

static_assert(Championship::DifficultyCount == Car::DifficultyCount);

namespace {

// What a name from a file must be to become part of a path: a directory name
// the listing would show.
bool isSoundName(const std::string& name) {
  // A leading dot rules out "." and "..", and the ban on both slashes keeps a name to a single
  // path component.
  if (name.empty() || name.size() > size_t(ContentName::MaxLength) || name[0] == '.') return false;
  for (unsigned char c : name) {
    if (c < 0x20 || c >= 0x7f || c == '/' || c == '\\') return false;
  }
  return true;
}

// A cursor over a tag's bytes that fails once and stays failed.
struct Reader {
  // The bytes are held by reference, so they must outlive the Reader. `at` never passes their end,
  // which keeps the unsigned subtraction in word() and name() from wrapping.
  const std::vector<unsigned char>& bytes;
  size_t at = 0;
  bool ok = true;

  uint32_t word() {
    // A failed read returns 0 and leaves `ok` false, so callers can read several words and test
    // `ok` once.
    if (!ok || bytes.size() - at < 4) {
      ok = false;
      return 0;
    }
    const uint32_t v = ByteOrder::readLE32(&bytes[at]);
    at += 4;
    return v;
  }
  std::string name() {
    if (!ok || at >= bytes.size()) {
      ok = false;
      return {};
    }
    // The length byte allows 0 to 255. A length of 5 with only 3 bytes left fails rather than
    // giving a shortened name.
    const size_t length = bytes[at++];
    if (bytes.size() - at < length) {
      ok = false;
      return {};
    }
    std::string s(bytes.begin() + long(at), bytes.begin() + long(at + length));
    at += length;
    return s;
  }
};

void putWord(std::vector<unsigned char>& out, uint32_t v) {
  unsigned char b[4];
  ByteOrder::writeLE32(b, v);
  out.insert(out.end(), b, b + 4);
}

void putName(std::vector<unsigned char>& out, const std::string& s) {
  // The length is stored in a single byte, so a name longer than 255 characters would not read
  // back.
  out.push_back(static_cast<unsigned char>(s.size()));
  out.insert(out.end(), s.begin(), s.end());
}

// The one tag of a small file of ours, or false (with `why` set).
bool readOnlyTag(const char* path, std::vector<unsigned char>& bytes, std::string& why) {
  TagFile file(path, TagFile::MaxRecordFileBytes);
  if (!file.file) {
    why = "not a tag file";
    return false;
  }
  // The tag must have id 0. The second readTag below has to report -1, the end of the file, and
  // endedInsideATag tells a clean end from a file cut off within a further tag.
  if (file.readTag() != 0 || !file.readWhole(bytes, TagFile::MaxRecordFileBytes)) {
    why = "no readable progress tag";
    return false;
  }
  if (file.readTag() != -1 || file.endedInsideATag()) {
    why = "more than one tag";
    return false;
  }
  return true;
}

bool exists(const char* path) {
  struct stat st;
  return path && path[0] && stat(path, &st) == 0;
}

}  // namespace

int Championship::pointsForPlace(int place) {
  // The first value is also the 10 in BestResults::decode, which caps points at 10 * 64 = 640; the
  // two have to change together. Places outside 1 to 8 score nothing.
  static const int table[] = {10, 8, 6, 5, 4, 3, 2, 1};
  return place >= 1 && place <= 8 ? table[place - 1] : 0;
}

void Championship::begin(uint32_t newSeed, int newDifficulty, int newAiCount, const std::string& newCar,
                         const std::vector<std::string>& newTracks) {
  seed = newSeed;
  difficulty = newDifficulty;
  aiCount = newAiCount;
  racesRun = 0;
  car = newCar;
  tracks = newTracks;
  // One driver more than the computer cars, because slot 0 is the player. assign also clears the
  // points of any earlier championship.
  drivers.assign(size_t(newAiCount + 1), Driver());
  selfDriven = false;
}

std::string Championship::nextTrack() const {
  return racesRun >= 0 && racesRun < int(tracks.size()) ? tracks[size_t(racesRun)] : std::string();
}

bool Championship::addRace(const std::vector<int>& places) {
  if (finished() || places.size() != drivers.size()) return false;
  // All places are checked before the first driver is changed, so a bad list cannot leave a race
  // half counted.
  for (int p : places) {
    if (p < 1 || p > int(drivers.size())) return false;
  }
  for (size_t i = 0; i < drivers.size(); i++) {
    drivers[i].points += pointsForPlace(places[i]);
    drivers[i].lastPlace = places[i];
  }
  racesRun++;
  return true;
}

std::vector<int> Championship::standings() const {
  std::vector<int> order(drivers.size());
  for (size_t i = 0; i < order.size(); i++) order[i] = int(i);
  // A driver who has not raced (place 0) counts behind every place.
  auto place = [this](int d) { return drivers[size_t(d)].lastPlace ? drivers[size_t(d)].lastPlace : MaxDrivers + 1; };
  // The order starts as slot numbers and the sort is stable, so drivers equal in both points and
  // last place keep the lower slot first. With slots 0 and 2 on 18 points and last places 3 and 1,
  // slot 2 leads.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    if (drivers[size_t(a)].points != drivers[size_t(b)].points) {
      return drivers[size_t(a)].points > drivers[size_t(b)].points;
    }
    return place(a) < place(b);
  });
  return order;
}

int Championship::standingOf(int driver) const {
  const std::vector<int> order = standings();
  for (size_t i = 0; i < order.size(); i++) {
    if (order[i] == driver) return int(i) + 1;
  }
  // Places start at 1, so 0 says that `driver` is not a slot of this field.
  return 0;
}

std::vector<unsigned char> Championship::encode() const {
  std::vector<unsigned char> out;
  // The version goes first because decode needs it to know whether the self-driven word follows
  // the drivers.
  putWord(out, Version);
  putWord(out, seed);
  putWord(out, uint32_t(difficulty));
  putWord(out, uint32_t(aiCount));
  putWord(out, uint32_t(racesRun));
  putWord(out, uint32_t(tracks.size()));
  putName(out, car);
  for (const std::string& t : tracks) putName(out, t);
  for (const Driver& d : drivers) {
    putWord(out, uint32_t(d.points));
    putWord(out, uint32_t(d.lastPlace));
  }
  putWord(out, selfDriven ? 1 : 0);
  return out;
}

bool Championship::decode(const std::vector<unsigned char>& bytes, std::string* why) {
  auto refuse = [why](const char* reason) {
    if (why) *why = reason;
    return false;
  };
  Reader r{bytes};
  const uint32_t version = r.word();
  // A word that cannot be read comes back as 0, which is no known version, so `ok` picks between
  // the two messages.
  if (version != 1 && version != uint32_t(Version)) return refuse(r.ok ? "unknown version" : "cut short");
  // Everything is read into `c` and copied over this object only at the end, so refused bytes
  // leave the current championship as it was.
  Championship c;
  c.seed = r.word();
  const uint32_t diff = r.word();
  const uint32_t ai = r.word();
  const uint32_t run = r.word();
  const uint32_t count = r.word();
  if (!r.ok) return refuse("cut short");
  if (diff >= uint32_t(DifficultyCount)) return refuse("unknown difficulty");
  if (ai + 1 > uint32_t(MaxDrivers)) return refuse("too many drivers");
  if (count == 0 || count > uint32_t(MaxTracks)) return refuse("bad track count");
  // run equal to count is allowed: that is a finished championship.
  if (run > count) return refuse("more races run than tracks");
  c.difficulty = int(diff);
  c.aiCount = int(ai);
  c.racesRun = int(run);
  c.car = r.name();
  // `ok` is tested first so that a name cut off by the end of the bytes is reported as cut short,
  // not as a bad name.
  if (r.ok && !isSoundName(c.car)) return refuse("bad car name");
  for (uint32_t i = 0; i < count && r.ok; i++) {
    c.tracks.push_back(r.name());
    if (r.ok && !isSoundName(c.tracks.back())) return refuse("bad track name");
  }
  // Points can come only from the races run, places only from the field.
  const uint32_t maxPoints = uint32_t(pointsForPlace(1)) * run;
  for (uint32_t i = 0; i <= ai && r.ok; i++) {
    Driver d;
    const uint32_t points = r.word();
    const uint32_t place = r.word();
    if (!r.ok) break;
    // After 3 races the limit is 30 points. A last place must be present exactly when at least one
    // race has been run, and in a field with 5 computer cars it is at most 6.
    if (points > maxPoints || place > ai + 1 || (run > 0) != (place > 0)) return refuse("impossible points");
    d.points = int(points);
    d.lastPlace = int(place);
    c.drivers.push_back(d);
  }
  // Version 1 data ends with the drivers, so the mark keeps its default of false.
  if (version >= 2 && r.ok) {
    const uint32_t self = r.word();
    if (r.ok && self > 1) return refuse("bad self-driven mark");
    c.selfDriven = self == 1;
  }
  if (!r.ok) return refuse("cut short");
  if (r.at != bytes.size()) return refuse("bytes left over");
  *this = c;
  return true;
}

bool Championship::load(const char* path) {
  // A missing file is the normal case before any progress is kept, so it returns without a
  // message.
  if (!exists(path)) return false;
  std::vector<unsigned char> bytes;
  std::string why;
  if (!readOnlyTag(path, bytes, why) || !decode(bytes, &why)) {
    fprintf(stderr, "%s: championship progress ignored (%s); a new championship starts\n", path, why.c_str());
    return false;
  }
  return true;
}

std::vector<std::string> Championship::parseTrackList(const std::string& text,
                                                      const std::vector<std::string>& available) {
  std::vector<std::string> tracks;
  for (const std::string& line : PlainText::lines(text)) {
    // Only accepted names count towards the limit; comments, blank lines and unknown names use
    // none of it.
    if (tracks.size() >= size_t(MaxTracks)) break;
    // Spaces and a carriage return at either end are not part of the name.
    const size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos) continue;
    const size_t last = line.find_last_not_of(" \t\r");
    // For "  Alps \r", first is 2 and last is 5, so 4 characters are taken. Spaces inside a name
    // stay.
    const std::string name = line.substr(first, last - first + 1);
    if (name[0] == '#') continue;
    if (!isSoundName(name) || std::find(available.begin(), available.end(), name) == available.end()) {
      fprintf(stderr, "%s: no track \"%.*s\"; left out of the championship\n", TrackListName,
              int(std::min<size_t>(name.size(), 80)), name.c_str());
      continue;
    }
    // Repeats are kept, so a track listed twice is raced twice.
    tracks.push_back(name);
  }
  return tracks;
}

std::vector<std::string> Championship::trackList(const char* tracksPath) {
  std::vector<std::string> available = DirectoryList::subdirectories(tracksPath);
  // decode refuses more than MaxTracks tracks, so the fallback list is held to the same limit.
  if (available.size() > size_t(MaxTracks)) available.resize(size_t(MaxTracks));
  if (!tracksPath || !tracksPath[0]) return available;
  const std::string listPath = std::string(tracksPath) + "/" + TrackListName;
  std::string text;
  // A list is a few hundred bytes; more than this is not one.
  if (!PlainText::readFile(listPath, text, 64 << 10)) return available;
  std::vector<std::string> listed = parseTrackList(text, available);
  if (listed.empty()) {
    fprintf(stderr, "%s names no track; every track is raced\n", listPath.c_str());
    return available;
  }
  return listed;
}

bool Championship::BestResults::offer(int diff, int place, int points) {
  if (diff < 0 || diff >= DifficultyCount || place < 1) return false;
  Best& b = byDifficulty[diff];
  // An equal result does not count as better. With 2nd place on 40 points kept, 2nd on 44 replaces
  // it, while 3rd on 60 does not.
  if (b.place != 0 && (b.place < place || (b.place == place && b.points >= points))) return false;
  b.place = place;
  b.points = points;
  return true;
}

std::vector<unsigned char> Championship::BestResults::encode() const {
  std::vector<unsigned char> out;
  // The difficulty is not written; it follows from the position. Three difficulties of two words
  // each make 24 bytes.
  for (const Best& b : byDifficulty) {
    putWord(out, uint32_t(b.place));
    putWord(out, uint32_t(b.points));
  }
  return out;
}

bool Championship::BestResults::decode(const std::vector<unsigned char>& bytes) {
  Reader r{bytes};
  BestResults read;
  for (Best& b : read.byDifficulty) {
    const uint32_t place = r.word();
    const uint32_t points = r.word();
    // Place 0 means no result yet, so it cannot come with points.
    if (place > uint32_t(MaxDrivers) || points > uint32_t(10 * MaxTracks) || (place == 0 && points != 0)) return false;
    b.place = int(place);
    b.points = int(points);
  }
  // Words missing at the end read as 0 and pass the range test above, so it is this check that
  // catches short data, along with any extra bytes.
  if (!r.ok || r.at != bytes.size()) return false;
  *this = read;
  return true;
}

// A damaged file resets the results to none, while a missing file leaves this object as it was.
bool Championship::BestResults::load(const char* path) {
  if (!exists(path)) return false;
  std::vector<unsigned char> bytes;
  std::string why;
  if (!readOnlyTag(path, bytes, why) || !decode(bytes)) {
    fprintf(stderr, "%s: best championship results ignored (damaged)\n", path);
    *this = BestResults();
    return false;
  }
  return true;
}
