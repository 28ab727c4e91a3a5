// Songs (".song"): instruments synthesized here and patterns written as
// tracker rows, compiled into a classic four-channel module and packed into
// the tagged form the game plays.
//
//   title TEXT
//   speed N                ticks per row (set on row 0 of every pattern)
//   tempo N                beats per minute (also set on row 0; 125 = 50 ticks/s)
//   instrument NAME KIND [options]        see InstrumentSynth.h
//   drum LETTER INSTRUMENT NOTE           a one-letter drum hit
//   pattern NAME           starts a pattern of 64 rows; then channel lines:
//   C: TOKEN ...           C is 1-4; lines of a channel add up, and the whole
//                          is repeated to fill the 64 rows (its length must
//                          divide 64). Tokens, one a row ("|" is ignored):
//                            .        nothing
//                            C-2 C#3  a note (C-1 to B-3) of the current instrument
//                            k        a drum letter
//                            ^        silence the channel (volume 0)
//                            @NAME    (no row) the current instrument from now on
//                          and any of them may end in "/EXY", a raw effect in hex
//                          (for example C-2/C20 volume 32, ./A04 fade, C-3/037 arpeggio)
//   order NAME ...         the song's order list; the song loops to its start
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "SourceParser.h"

class SongSource : public SourceParser {
public:
  static constexpr int Channels = 4;
  static constexpr int Rows = 64;

  struct Cell {
    int instrument = 0;  // 1-31, 0 none
    int period = 0;      // Amiga period, 0 none
    int effect = 0;
    int parameter = 0;
  };
  struct Instrument {
    std::string name;
    std::vector<int8_t> data;
    int volume = 64;
    int loopStart = 0;   // bytes, even
    int loopLength = 0;  // bytes, even; 0 plays once
  };
  struct Pattern {
    std::string name;
    std::vector<Cell> cells;  // Rows x Channels
  };

  bool parse(SourceText& source) override;

  // The classic 31-instrument "M.K." module.
  std::vector<uint8_t> makeModule() const;
  // The packed module, through the game's own module reader and writer: the
  // classic module is read back and saved in the tagged form.
  bool writePacked(const std::string& fileName, std::string& error) const;

  // Length of one pass of the song in ticks (every row lasts `speed` ticks).
  int64_t ticksPerPass() const { return int64_t(order.size()) * Rows * speed; }

  std::string title;
  int speed = 6;
  int tempo = 125;
  std::vector<Instrument> instruments;
  std::vector<Pattern> patterns;
  std::vector<int> order;

private:
  bool parsePatternLine(SourceText& source, const SourceText::Line& line, Pattern& pattern,
                        std::vector<std::vector<Cell>>& lines, std::vector<int>& currentInstrument);
  std::map<std::string, int> instrumentIndex;
  struct Drum {
    int instrument;
    int period;
  };
  std::map<std::string, Drum> drums;
};
