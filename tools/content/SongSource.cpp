/*
 * Compiles a song text into a four-byte-per-cell tracker module and stores it in the player's
 * packed form. Parsing works in one pass from top to bottom, so instruments, drums and patterns
 * must be defined above the lines that use them. Channel rows are gathered in per-channel lists
 * and only copied into the pattern when it is closed. The module bytes are then built from the
 * parsed members, and the packed file is made by letting the player load those bytes and save them
 * again.
 */
#include "SongSource.h"

#include <cstdio>
#include <cstring>

#include "ContentFiles.h"
#include "InstrumentSynth.h"
#include "Mixer.h"
#include "ModPlayer.h"

namespace {

// The three octaves the player knows, C-1 to B-3.
const int Periods[36] = {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453, 428, 404, 381, 360, 339, 320,
                         302, 285, 269, 254, 240, 226, 214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};

// Each octave takes 12 table entries: "A-2" is entry (2 - 1) * 12 + 9 = 21, period 254. No period
// is 0, so 0 can stand for "not a note".
int notePeriod(const std::string& t) {
  static const char* names[12] = {"C-", "C#", "D-", "D#", "E-", "F-", "F#", "G-", "G#", "A-", "A#", "B-"};
  if (t.size() != 3 || t[2] < '1' || t[2] > '3') return 0;
  for (int i = 0; i < 12; ++i)
    if (t.compare(0, 2, names[i]) == 0) return Periods[(t[2] - '1') * 12 + i];
  return 0;
}

// Module words are stored high byte first: 428 (0x1AC) becomes 01 AC.
void put16be(std::vector<uint8_t>& b, size_t at, int v) {
  b[at] = uint8_t(v >> 8);
  b[at + 1] = uint8_t(v);
}

}  // namespace

bool SongSource::parse(SourceText& source) {
  Pattern* pattern = nullptr;
  int patternLine = 0;
  std::vector<std::vector<Cell>> lines(Channels);
  std::vector<int> current(Channels, 0);
  bool haveOrder = false;
  auto fail = [&](int line, const std::string& message) { return SourceParser::fail(source, line, message); };
  // Spreads each channel's rows over the 64 rows and puts the speed and tempo
  // on row 0, where they must find free effect columns.
  auto finishPattern = [&]() -> bool {
    if (!pattern) return true;
    // A shorter channel is repeated until the pattern is full: with 16 rows, row 17 takes the
    // channel's row 1 again. A channel without rows keeps its empty cells.
    for (int c = 0; c < Channels; ++c) {
      const size_t n = lines[size_t(c)].size();
      if (n == 0) continue;
      if (Rows % n)
        return fail(patternLine, "channel " + std::to_string(c + 1) + " of pattern '" + pattern->name + "' has " +
                                     std::to_string(n) + " rows, which do not divide 64");
      for (int r = 0; r < Rows; ++r) pattern->cells[size_t(r * Channels + c)] = lines[size_t(c)][size_t(r) % n];
    }
    int placed = 0;
    const int effects[2][2] = {{15, speed}, {15, tempo}};
    // This runs after the copying, so the two commands land on row 0 alone and are not repeated
    // with a short channel. Both use effect 15, which takes values below 32 as speed and the
    // others as tempo; the ranges accepted for the two directives keep them apart.
    for (int c = Channels - 1; c >= 0 && placed < 2; --c) {
      Cell& cell = pattern->cells[size_t(c)];
      if (cell.effect == 0 && cell.parameter == 0) {
        cell.effect = effects[placed][0];
        cell.parameter = effects[placed][1];
        ++placed;
      }
    }
    if (placed < 2)
      return fail(patternLine, "pattern '" + pattern->name + "' needs two free effect columns on row 0 for speed and tempo");
    for (auto& l : lines) l.clear();
    // The chosen instruments do not carry over, so each pattern has to name its own with @ before
    // its first note.
    std::fill(current.begin(), current.end(), 0);
    pattern = nullptr;
    return true;
  };

  for (const SourceText::Line& line : source.getLines()) {
    const std::string& key = line.words[0];
    const size_t n = line.words.size();
    long v = 0;
    if (pattern && key.size() == 2 && key[1] == ':' && key[0] >= '1' && key[0] < '1' + Channels) {
      if (!parsePatternLine(source, line, *pattern, lines, current)) {
        return failed(source);
      }
      continue;
    }
    // Any line that is not a channel line closes the open pattern. This comes before the line is
    // handled, so a speed or tempo line below a pattern does not alter that pattern. It also
    // clears the pointer into patterns before a push_back can move the elements.
    if (!finishPattern()) return false;
    if (key == "title") {
      title = line.text.substr(5);
      while (!title.empty() && title[0] == ' ') title.erase(0, 1);
      if (title.size() > 20) return fail(line.number, "title longer than 20 characters");
    } else if (key == "speed" && n == 2 && SourceText::parseInt(line.words[1], 1, 30, v)) {
      speed = int(v);
    } else if (key == "tempo" && n == 2 && SourceText::parseInt(line.words[1], 32, 255, v)) {
      tempo = int(v);
    } else if (key == "instrument") {
      if (n < 3) return fail(line.number, "instrument NAME KIND [options]");
      if (instrumentIndex.count(line.words[1])) return fail(line.number, "instrument '" + line.words[1] + "' defined twice");
      if (instruments.size() == 31) return fail(line.number, "a module holds at most 31 instruments");
      InstrumentSynth::Result r;
      if (!InstrumentSynth::make(source, line, r)) {
        return failed(source);
      }
      instruments.push_back({line.words[1], r.data, r.volume, r.loopStart, r.loopLength});
      // Taken after the push, so numbers start at 1 and 0 is left to mean "no instrument".
      instrumentIndex[line.words[1]] = int(instruments.size());
    } else if (key == "drum" && n == 4) {
      if (!instrumentIndex.count(line.words[2])) return fail(line.number, "unknown instrument '" + line.words[2] + "'");
      const int period = notePeriod(line.words[3]);
      if (!period) return fail(line.number, "'" + line.words[3] + "' is not a note from C-1 to B-3");
      if (line.words[1].size() != 1 || !std::islower(static_cast<unsigned char>(line.words[1][0])))
        return fail(line.number, "a drum is one lower-case letter");
      // One lower-case letter cannot be mistaken for a note name, which has three characters.
      drums[line.words[1]] = {instrumentIndex[line.words[2]], period};
    } else if (key == "pattern" && n == 2) {
      for (const Pattern& p : patterns)
        if (p.name == line.words[1]) return fail(line.number, "pattern '" + line.words[1] + "' defined twice");
      if (patterns.size() == 127) return fail(line.number, "a song holds at most 127 patterns");
      patterns.push_back({line.words[1], std::vector<Cell>(size_t(Rows * Channels))});
      pattern = &patterns.back();
      patternLine = line.number;
    } else if (key == "order" && n >= 2) {
      for (size_t i = 1; i < n; ++i) {
        int found = -1;
        for (size_t p = 0; p < patterns.size(); ++p)
          if (patterns[p].name == line.words[i]) found = int(p);
        if (found < 0) return fail(line.number, "unknown pattern '" + line.words[i] + "'");
        // Several order lines add up to one list, and the limit below applies to the total.
        order.push_back(found);
      }
      if (order.size() > 127) return fail(line.number, "an order list holds at most 127 entries");
      haveOrder = true;
    } else {
      return fail(line.number, "unknown or malformed line '" + line.text + "'");
    }
  }
  // The last pattern may run to the end of the file with no later line to close it.
  if (!finishPattern()) return false;
  if (!haveOrder) return fail(0, "a song needs an 'order' line");
  if (instruments.empty()) return fail(0, "a song needs instruments");
  return true;
}

// Appends the line's rows to its channel's list, so a channel may be split over several lines.
// Bars and @ tokens take up no row.
bool SongSource::parsePatternLine(SourceText& source, const SourceText::Line& line, Pattern&,
                                  std::vector<std::vector<Cell>>& lines, std::vector<int>& currentInstrument) {
  const int c = line.words[0][0] - '1';
  for (size_t i = 1; i < line.words.size(); ++i) {
    std::string token = line.words[i];
    if (token == "|") continue;
    if (token[0] == '@') {
      auto it = instrumentIndex.find(token.substr(1));
      if (it == instrumentIndex.end()) return source.fail(line.number, "unknown instrument '" + token.substr(1) + "'");
      currentInstrument[size_t(c)] = it->second;
      continue;
    }
    Cell cell;
    const size_t slash = token.find('/');
    if (slash != std::string::npos) {
      const std::string fx = token.substr(slash + 1);
      long v = 0;
      // The prefix makes the digits read as hex: "C20" becomes effect 12 with parameter 32.
      if (fx.size() != 3 || !SourceText::parseInt("0x" + fx, 0, 0xFFF, v))
        return source.fail(line.number, "effect '" + fx + "' is not three hex digits");
      cell.effect = int(v >> 8);
      cell.parameter = int(v & 0xFF);
      token.resize(slash);
    }
    if (token == "^") {
      if (slash != std::string::npos) return source.fail(line.number, "'^' takes no effect of its own");
      cell.effect = 12;  // volume 0; the next note's instrument brings the volume back
      cell.parameter = 0;
    } else if (token != ".") {
      // A drum brings its own instrument and leaves the channel's current one as it was.
      auto drum = drums.find(token);
      if (drum != drums.end()) {
        cell.instrument = drum->second.instrument;
        cell.period = drum->second.period;
      } else {
        cell.period = notePeriod(token);
        if (!cell.period) return source.fail(line.number, "'" + token + "' is not a note, drum or '.'");
        if (!currentInstrument[size_t(c)])
          return source.fail(line.number, "note '" + token + "' before any @INSTRUMENT on channel " + std::to_string(c + 1));
        cell.instrument = currentInstrument[size_t(c)];
      }
    }
    lines[size_t(c)].push_back(cell);
    if (lines[size_t(c)].size() > size_t(Rows))
      return source.fail(line.number, "channel " + std::to_string(c + 1) + " has more than 64 rows");
  }
  return true;
}

// The header is 1084 bytes: 20 of title, 31 instrument entries of 30, the order length and a
// further byte at 950, 128 order entries from 952 and the signature at 1080. Pattern cells follow,
// then the samples in the order of their entries. Unused fields and short names stay padded with
// zeros.
std::vector<uint8_t> SongSource::makeModule() const {
  std::vector<uint8_t> b(1084, 0);
  std::memcpy(b.data(), title.data(), std::min<size_t>(title.size(), 20));
  for (size_t i = 0; i < instruments.size(); ++i) {
    const Instrument& in = instruments[i];
    const size_t h = 20 + i * 30;
    std::memcpy(&b[h], in.name.data(), std::min<size_t>(in.name.size(), 22));
    // Lengths and loop points are counted in 16-bit words, so the sample sizes must be even. A
    // loop length of one word means no loop.
    put16be(b, h + 22, int(in.data.size() / 2));
    b[h + 25] = uint8_t(in.volume);
    put16be(b, h + 26, in.loopLength ? in.loopStart / 2 : 0);
    put16be(b, h + 28, in.loopLength ? in.loopLength / 2 : 1);
  }
  b[950] = uint8_t(order.size());
  b[951] = 127;
  int highest = 0;
  for (size_t i = 0; i < order.size(); ++i) {
    b[952 + i] = uint8_t(order[i]);
    // A reader finds the number of patterns from the highest order entry, so exactly highest + 1
    // must be stored for the samples to start where it expects them. An unused pattern below the
    // highest is stored too.
    highest = std::max(highest, order[i]);
  }
  std::memcpy(&b[1080], "M.K.", 4);
  // Only the patterns up to the highest one the order names are stored.
  for (int p = 0; p <= highest; ++p)
    for (const Cell& c : patterns[size_t(p)].cells) {
      // The instrument number is split around the period: instrument 18, period 428 and effect C20
      // give 11 AC 2C 20.
      b.push_back(uint8_t((c.instrument & 0xF0) | (c.period >> 8)));
      b.push_back(uint8_t(c.period));
      b.push_back(uint8_t((c.instrument & 0x0F) << 4 | c.effect));
      b.push_back(uint8_t(c.parameter));
    }
  for (const Instrument& in : instruments)
    for (int8_t s : in.data) b.push_back(uint8_t(s));
  return b;
}

// The work is done in two side files, and the final name is touched only by the rename at the end,
// once the packed file has been read back.
bool SongSource::writePacked(const std::string& fileName, std::string& err) const {
  const std::string classic = fileName + ".mod.part";
  const std::string part = fileName + ".part";
  if (!ContentFiles::writeAtomically(classic, makeModule(), err)) return false;
  Mixer mixer(22050, 6);
  ModPlayer player(&mixer);
  const bool loaded = player.load(classic.c_str());
  // The classic file is only a way into the player, so it goes whether or not it loaded.
  std::remove(classic.c_str());
  if (!loaded || player.song.channels != Channels) {
    err = fileName + ": the module written does not read back";
    return false;
  }
  // The classic form has no speed field; the packed one starts at the song's.
  player.song.songSpeed = int8_t(speed);
  player.save(part.c_str());
  // A second player reads the file afresh, so the check sees what reached the disk and not what
  // the first one still holds.
  ModPlayer check(&mixer);
  if (!check.loadTagFile(part.c_str()) || check.song.songLength != int(order.size())) {
    std::remove(part.c_str());
    err = fileName + ": the packed module does not read back";
    return false;
  }
  if (std::rename(part.c_str(), fileName.c_str()) != 0) {
    std::remove(part.c_str());
    err = fileName + ": cannot write the file";
    return false;
  }
  return true;
}
