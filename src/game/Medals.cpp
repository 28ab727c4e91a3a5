#include "Medals.h"

#include <cstdio>

#include "DataFile.h"
#include "PlainText.h"

namespace {

// "M:SS.t" or "M:SS.hh" in ms; -1 when it is neither.
int parseTime(const std::string& text) {
  unsigned minutes = 0, seconds = 0;
  char fraction[4] = {};
  int used = 0;
  if (std::sscanf(text.c_str(), "%2u:%2u.%3[0-9]%n", &minutes, &seconds, fraction, &used) != 3 ||
      used != static_cast<int>(text.size()) || seconds > 59) {
    return -1;
  }
  const std::string f = fraction;
  if (f.size() > 2) return -1;
  const int tenths = f.size() == 1 ? (f[0] - '0') * 100 : ((f[0] - '0') * 10 + (f[1] - '0')) * 10;
  return static_cast<int>(minutes * 60000 + seconds * 1000) + tenths;
}

}  // namespace

std::vector<Medals::Entry> Medals::parse(const std::string& text, const char* from) {
  std::vector<Entry> list;
  int number = 0;
  for (std::string line : PlainText::lines(text)) {
    number++;
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    const std::vector<std::string> words = PlainText::words(line);
    if (words.empty()) continue;
    Entry e;
    e.track = words[0];
    bool ok = words.size() == 1 + Count;
    for (int m = 0; m < Count && ok; m++) {
      e.times[m] = parseTime(words[size_t(m) + 1]);
      ok = e.times[m] > 0 && (m == 0 || e.times[m] < e.times[m - 1]);
    }
    if (!ok || find(list, e.track)) {
      std::fprintf(stderr, "%s:%d: left out: a track's name and four times, each faster than the last\n", from,
                   number);
      continue;
    }
    list.push_back(e);
  }
  return list;
}

std::vector<Medals::Entry> Medals::read(const char* tracksPath) {
  if (!tracksPath) return {};
  const std::string path = std::string(tracksPath) + "/" + FileName;
  std::vector<unsigned char> bytes;
  // A few hundred bytes; the limit only keeps a wrong file from stalling.
  if (!DataFile::read(path.c_str(), 64u << 10, bytes)) return {};
  return parse(std::string(bytes.begin(), bytes.end()), path.c_str());
}

const Medals::Entry* Medals::find(const std::vector<Entry>& list, const std::string& track) {
  for (const Entry& e : list) {
    if (e.track == track) return &e;
  }
  return nullptr;
}

Medals::Medal Medals::won(const Times& times, int lapTime) {
  if (lapTime <= 0) return None;
  Medal best = None;
  for (int m = 0; m < Count; m++) {
    if (lapTime <= times[m]) best = static_cast<Medal>(m);
  }
  return best;
}

const char* Medals::name(Medal m) {
  switch (m) {
  case Bronze:
    return "Bronze";
  case Silver:
    return "Silver";
  case Gold:
    return "Gold";
  case Maker:
    return "Maker's";
  default:
    return "None";
  }
}
