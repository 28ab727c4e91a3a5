/*
 * Turns the text of a track into the fields of TrackSource, stopping at the first statement that
 * breaks a rule. load() fills a SourceText and hands it to parse(), which runs parseLines() and
 * copies the error text out of the SourceText when that returns false. Each statement is checked
 * by itself as its line comes up, and what needs the whole text, such as the number of points, is
 * checked after the last line. Fields without a statement keep the defaults from the header.
 */
#include "TrackSource.h"

#include <cctype>

#include "LapTimeText.h"
#include "TrackTheme.h"

bool TrackSource::load(const std::string& name) {
  SourceText source;
  if (!source.load(name)) {
    fileName = name;
    error = source.getError();
    return false;
  }
  return parse(source);
}

std::string TrackSource::where(int line, const std::string& message) const {
  return fileName + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": " + message;
}

// Only the error is cleared here. Points, zones and lanes are appended to what the object already
// holds, so each track needs a fresh TrackSource.
bool TrackSource::parse(SourceText& source) {
  fileName = source.getFileName();
  error.clear();
  if (parseLines(source)) return true;
  error = source.getError();
  return false;
}

bool TrackSource::parseLines(SourceText& source) {
  // The width in force, copied into each point as it is read: a width line changes the points
  // below it, never those above.
  double width = 14;
  for (const SourceText::Line& line : source.getLines()) {
    // ';' ends the statement wherever it stands.
    std::vector<std::string> w;
    // Text before a ';' inside a word still counts: "14;wide" gives "14", while a word that starts
    // with ';' gives nothing.
    for (const std::string& word : line.words) {
      const size_t comment = word.find(';');
      if (comment != std::string::npos) {
        if (comment > 0) w.push_back(word.substr(0, comment));
        break;
      }
      w.push_back(word);
    }
    if (w.empty()) continue;
    const std::string& key = w[0];
    auto fail = [&](const std::string& message) {
      return source.fail(line.number, message);
    };
    // Reads word i as a number from lo to hi. On false the error is already recorded, so callers
    // can return false without a message of their own.
    auto real = [&](size_t i, double lo, double hi, double& out, const char* what) {
      if (i >= w.size()) return fail(std::string("missing ") + what);
      if (!SourceText::parseReal(w[i], lo, hi, out))
        return fail(std::string("bad ") + what + " \"" + w[i] + "\" (" + std::to_string(int(lo)) + " to " +
                    std::to_string(int(hi)) + ")");
      return true;
    };
    if (key == "theme") {
      if (w.size() != 2) return fail("theme takes one name");
      if (!TrackTheme::exists(w[1]))
        return fail("unknown theme \"" + w[1] + "\" (meadow, desert, night, snow or industrial)");
      theme = w[1];
      themeLine = line.number;
    } else if (key == "seed") {
      double value = 0;
      if (w.size() != 2 || !real(1, 0, 9999, value, "seed")) return fail("seed takes one number");
      // The range check has already passed, so the cast to int fits; 12.5 becomes 12, differs from
      // the value read and is refused.
      if (value != double(int(value))) return fail("seed takes a whole number");
      seed = int(value);
    } else if (key == "light") {
      if (w.size() != 2 || (w[1] != "day" && w[1] != "dusk")) return fail("light takes day or dusk");
      dusk = w[1] == "dusk";
    } else if (key == "music") {
      if (w.size() != 2) return fail("music takes one song name");
      // The name becomes part of a file path, so dots and slashes are refused. The cast is needed
      // because isalnum is undefined for negative char values.
      for (char c : w[1])
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_')
          return fail("bad song name \"" + w[1] + "\"");
      music = w[1];
      musicLine = line.number;
    } else if (key == "width") {
      if (w.size() != 2 || !real(1, 4, 60, width, "width")) return fail("width takes one number");
    } else if (key == "border") {
      if (w.size() != 2 || !real(1, 1, 16, border, "border")) return fail("border takes one number");
      borderLine = line.number;
    } else if (key == "point") {
      Point p{0, 0, width, line.number};
      if (!real(1, 0, 255, p.x, "x") || !real(2, 0, 255, p.y, "y")) return false;
      // A width given here belongs to this point alone; the next point goes back to the width in
      // force.
      if (w.size() == 5 && w[3] == "width") {
        if (!real(4, 4, 60, p.width, "width")) return false;
      } else if (w.size() != 3) {
        return fail("point takes X Y [width W]");
      }
      if (points.size() == MaxPoints) return fail("a track has at most " + std::to_string(MaxPoints) + " points");
      points.push_back(p);
    } else if (key == "medals") {
      if (w.size() != 5) return fail("medals takes four lap times: bronze, silver, gold and maker's");
      for (int i = 0; i < 4; i++) {
        medals[i] = LapTimeText::parse(w[size_t(i) + 1]);
        if (medals[i] <= 0) return fail("bad medal time \"" + w[size_t(i) + 1] + "\" (M:SS.hh, as 1:05.40)");
        // Equal times are refused too: after a bronze of 1:05.40 (65400 ms), silver must be 65390
        // or less.
        if (i > 0 && medals[i] >= medals[i - 1]) {
          return fail("medal times must get faster from bronze to silver, gold and maker's");
        }
      }
    } else if (key == "gates") {
      if (w.size() != 4) return fail("gates takes three positions");
      for (int i = 0; i < 3; i++)
        if (!real(size_t(i) + 1, 1, 99, gateAt[i], "gate position")) return false;
      if (!(gateAt[0] < gateAt[1] && gateAt[1] < gateAt[2])) return fail("gate positions must rise");
      gatesLine = line.number;
    } else if (key == "turbo" || key == "recharge" || key == "dirt" || key == "bounce" || key == "wall") {
      Zone z{};
      z.kind = key == "turbo" ? Turbo : key == "recharge" ? Recharge : key == "dirt" ? Dirt : key == "bounce" ? Bounce : Wall;
      z.line = line.number;
      // An end is a percent or "point N"; i moves past what it took.
      size_t i = 1;
      // For "turbo point 3 40 across -2 2", i goes from 1 to 3 after the point and to 4 after the
      // 40, where "across" is expected with two more words, 7 in all.
      auto end = [&](double lo, double hi, double& percent, int& point, const char* what) {
        if (i < w.size() && w[i] == "point") {
          double n = 0;
          if (!real(i + 1, 1, 999, n, "point number")) return false;
          if (n != double(int(n))) return fail("a zone's point is a whole number");
          point = int(n);
          i += 2;
          return true;
        }
        return real(i++, lo, hi, percent, what);
      };
      if (!end(0, 100, z.from, z.fromPoint, "start") || !end(0, 200, z.to, z.toPoint, "end")) return false;
      // 95 to 105 wraps past the start and covers 10 percent; 95 to 5 is refused. An end tied to a
      // point has no percent until the curve is measured, so TrackCompiler::compile() checks the
      // length of those zones.
      if (!z.fromPoint && !z.toPoint) {
        if (z.to <= z.from) return fail("a zone ends after it starts (add 100 to wrap past the start)");
        if (z.to - z.from >= 100) return fail("a zone must be shorter than the lap");
      }
      if (w.size() == i + 3 && w[i] == "across") {
        if (!real(i + 1, -60, 60, z.acrossFrom, "across start") || !real(i + 2, -60, 60, z.acrossTo, "across end"))
          return false;
        if (z.acrossTo <= z.acrossFrom) return fail("across runs from left to right");
        z.across = true;
      } else if (w.size() != i) {
        return fail(key + " takes FROM TO [across A B], FROM and TO in percent or as point N");
      }
      if (zones.size() == MaxZones) return fail("a track has at most " + std::to_string(MaxZones) + " zones");
      zones.push_back(z);
    } else if (key == "lane") {
      Lane l{};
      l.line = line.number;
      if (w.size() < 3) return fail("lane takes KIND WIDTH X1 Y1 X2 Y2 ...");
      if (w[1] == "road") l.kind = LaneRoad;
      else if (w[1] == "dirt") l.kind = LaneDirt;
      else if (w[1] == "recharge") l.kind = LaneRecharge;
      else return fail("unknown lane kind \"" + w[1] + "\" (road, dirt or recharge)");
      if (!real(2, 2, 60, l.width, "lane width")) return false;
      // Three words come before the X Y pairs, so a complete lane has an odd count: 7 words for
      // two points, 67 for the limit of 32.
      if (w.size() % 2 != 1 || w.size() < 7) return fail("a lane needs at least two X Y points");
      if (w.size() > 3 + 2 * MaxLanePoints)
        return fail("a lane has at most " + std::to_string(MaxLanePoints) + " points");
      if (lanes.size() == MaxLanes) return fail("a track has at most " + std::to_string(MaxLanes) + " lanes");
      for (size_t i = 3; i < w.size(); i += 2) {
        double x, y;
        if (!real(i, 0, 255, x, "x") || !real(i + 1, 0, 255, y, "y")) return false;
        l.xs.push_back(x);
        l.ys.push_back(y);
      }
      lanes.push_back(l);
    } else {
      return fail("unknown statement \"" + key + "\"");
    }
  }
  if (points.size() < 3) return source.fail(0, "a track needs at least three points");
  // Checked only now because a zone may stand above the points it names. An end given in percent
  // has point 0 and passes.
  for (const Zone& z : zones)
    for (int point : {z.fromPoint, z.toPoint})
      if (point > int(points.size()))
        return source.fail(z.line, "no point " + std::to_string(point) + " (the track has " +
                                       std::to_string(points.size()) + ")");
  if (music.empty()) return source.fail(0, "no music given");
  return true;
}
