/*
 * Loads the medal times and judges laps against them. read hands the file's text to parse, which
 * keeps only complete entries with falling times; find looks up a track, and won relies on that
 * falling order.
 */
#include "Medals.h"

#include <cstdio>

#include "DataFile.h"
#include "LapTimeText.h"
#include "PlainText.h"

std::vector<Medals::Entry> Medals::parse(const std::string& text, const char* from) {
  std::vector<Entry> list;
  int number = 0;
  for (std::string line : PlainText::lines(text)) {
    // Blank and comment lines count too, so messages give the file's own line number.
    number++;
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    const std::vector<std::string> words = PlainText::words(line);
    if (words.empty()) continue;
    Entry e;
    e.track = words[0];
    bool ok = words.size() == 1 + Count;
    for (int m = 0; m < Count && ok; m++) {
      e.times[m] = LapTimeText::parse(words[size_t(m) + 1]);
      ok = e.times[m] > 0 && (m == 0 || e.times[m] < e.times[m - 1]);
    }
    // When a track is listed twice, the first valid line stays.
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

// The result points into list, so it holds only while that vector is unchanged.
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
    // Later matches are better: against 60000, 55000, 50000 and 48000, a lap of 52000 ends at
    // Silver. Equalling a time wins it.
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
