#include "InstrumentSynth.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace InstrumentSynth {

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr double Rate = 8363.0;  // samples per second of a note at C-2
constexpr double Peak = 118.0;   // a little under full scale: the loops stay clean

struct Noise {
  uint32_t state = 0x2545F491u;
  double next() {
    state = state * 1664525u + 1013904223u;
    return double(int32_t(state)) / 2147483648.0;
  }
};

double partialSum(const std::string& wave, double phase, int harmonics, double duty) {
  if (wave == "sine") return std::sin(2 * Pi * phase);
  if (wave == "triangle") {
    double p = phase - std::floor(phase);
    return p < 0.5 ? 4 * p - 1 : 3 - 4 * p;
  }
  double s = 0;
  for (int k = 1; k <= harmonics; ++k) {
    if (wave == "saw") {
      s += std::sin(2 * Pi * k * phase) / k;
    } else {
      // A pulse of the given duty: its partials are sin(pi k duty) / k.
      s += 2 * std::sin(Pi * k * duty) / k * std::cos(2 * Pi * k * (phase - duty / 2));
    }
  }
  return s;
}

std::vector<int8_t> quantize(const std::vector<double>& v) {
  double top = 0;
  for (double s : v) top = std::max(top, std::fabs(s));
  std::vector<int8_t> out(v.size(), 0);
  if (top <= 0) return out;
  for (size_t i = 0; i < v.size(); ++i) out[i] = int8_t(std::lround(v[i] / top * Peak));
  return out;
}

// The options of an instrument line, read as their kind asks for them; a
// value out of range clears `ok`.
struct Options {
  std::map<std::string, std::vector<std::string>> words;
  bool ok = true;
  bool has(const char* name) const { return words.count(name) != 0; }
  double real(const char* name, double lo, double hi, double def, size_t at = 0) {
    double v = def;
    if (has(name) && !SourceText::parseReal(words[name][at], lo, hi, v)) ok = false;
    return v;
  }
  long integer(const char* name, long lo, long hi, long def) {
    long v = def;
    if (has(name) && !SourceText::parseInt(words[name][0], lo, hi, v)) ok = false;
    return v;
  }
};

// The level of a period-built sample at sample index i of period c: falls
// from full to `sustain` over the periods before the loop, or dies away
// (sustain 0) over the whole sample.
double periodEnvelope(long c, long k, long cycle, long cycles, long loop, double sustain) {
  const long decayCycles = sustain > 0 ? cycles - loop : cycles;
  if (c >= decayCycles) return sustain;
  const double t = double(c * cycle + k) / double(decayCycles * cycle);
  return sustain > 0 ? 1 - (1 - sustain) * std::min(1.0, t) : std::pow(1 - std::min(1.0, t), 2.0);
}

// The checks every period-built sample shares; an empty string when they pass.
std::string checkPeriods(long cycle, long cycles, long loop) {
  if (cycle % 2) return "cycle must be even (loops are whole 16-bit words)";
  if (loop > cycles) return "loop holds more periods than the sample";
  if (cycle * cycles > 65534) return "sample longer than 65534 bytes";
  return "";
}

void setLoop(Result& out, double sustain, long cycle, long cycles, long loop) {
  if (sustain > 0) {
    out.loopStart = int((cycles - loop) * cycle);
    out.loopLength = int(loop * cycle);
  }
}

bool makeTone(SourceText& source, const SourceText::Line& line, Options& opt, Result& out) {
  const std::string wave = opt.has("wave") ? opt.words["wave"][0] : "sine";
  if (wave != "sine" && wave != "triangle" && wave != "saw" && wave != "square")
    return source.fail(line.number, "wave is sine, triangle, saw or square");
  const long cycle = opt.integer("cycle", 8, 512, 32);
  const long harmonics = opt.integer("harmonics", 1, 64, 8);
  const double duty = opt.real("duty", 0.05, 0.95, 0.5);
  const double duty0 = opt.real("pwm", 0.05, 0.95, duty, 0);
  const double duty1 = opt.real("pwm", 0.05, 0.95, duty, 1);
  const long cycles = opt.integer("cycles", 1, 2048, 16);
  const long loop = opt.integer("loop", 1, 2048, 1);
  const double sustain = opt.real("sustain", 0, 1, 1);
  if (!opt.ok) return source.fail(line.number, "instrument option out of range");
  const std::string bad = checkPeriods(cycle, cycles, loop);
  if (!bad.empty()) return source.fail(line.number, bad);
  std::vector<double> v(size_t(cycle * cycles));
  for (long c = 0; c < cycles; ++c) {
    // The duty sweeps up and back across the sample so the loop joins.
    const double sweep = cycles > 1 ? 0.5 - 0.5 * std::cos(2 * Pi * double(c) / double(cycles)) : 0;
    const double d = duty0 + (duty1 - duty0) * sweep;
    for (long k = 0; k < cycle; ++k)
      v[size_t(c * cycle + k)] = periodEnvelope(c, k, cycle, cycles, loop, sustain) *
                                 partialSum(wave, double(k) / double(cycle), int(harmonics), d);
  }
  out.data = quantize(v);
  setLoop(out, sustain, cycle, cycles, loop);
  return true;
}

// A horn: saw partials behind a soft low pass that opens over the first
// `attack` periods (the blare) and settles a little below fully open, with the
// level swelling in as it opens. The loop lies in the settled part, where
// every period is the same.
bool makeBrass(SourceText& source, const SourceText::Line& line, Options& opt, Result& out) {
  const long cycle = opt.integer("cycle", 8, 512, 32);
  const long harmonics = opt.integer("harmonics", 1, 64, 12);
  const long cycles = opt.integer("cycles", 1, 2048, 64);
  const long loop = opt.integer("loop", 1, 2048, 16);
  const long attack = opt.integer("attack", 1, 512, 12);
  if (!opt.ok) return source.fail(line.number, "instrument option out of range");
  std::string bad = checkPeriods(cycle, cycles, loop);
  if (bad.empty() && cycles - loop < 2 * attack) bad = "brass needs two attacks of periods before its loop";
  if (!bad.empty()) return source.fail(line.number, bad);
  std::vector<double> v(size_t(cycle * cycles));
  for (long c = 0; c < cycles; ++c) {
    const double a = double(c) / double(attack);
    const double open = c < attack ? 0.15 + 0.85 * a : 1.0 - 0.3 * std::min(1.0, a - 1);
    const double level = c < attack ? 0.3 + 0.7 * a : 1.0;
    const double corner = 1 + open * double(harmonics - 1);
    for (long k = 0; k < cycle; ++k) {
      const double phase = double(k) / double(cycle);
      double s = 0;
      for (long h = 1; h <= harmonics; ++h) {
        const double x = double(h) / corner;
        s += std::sin(2 * Pi * double(h) * phase) / double(h) / (1 + x * x * x * x);
      }
      v[size_t(c * cycle + k)] = level * s;
    }
  }
  out.data = quantize(v);
  setLoop(out, 1, cycle, cycles, loop);
  return true;
}

// Two sines, one bending the other's phase: the modulation follows the level,
// so a note starts bright and mellows as it fades. A whole ratio keeps every
// period alike (the loop joins); other ratios ring like bells and metal, and
// only die away.
bool makeFm(SourceText& source, const SourceText::Line& line, Options& opt, Result& out) {
  const long cycle = opt.integer("cycle", 8, 512, 32);
  const double ratio = opt.real("ratio", 0.5, 16, 2);
  const double index = opt.real("index", 0, 16, 2);
  const long cycles = opt.integer("cycles", 1, 2048, 64);
  const long loop = opt.integer("loop", 1, 2048, 1);
  const double sustain = opt.real("sustain", 0, 1, 0);
  if (!opt.ok) return source.fail(line.number, "instrument option out of range");
  std::string bad = checkPeriods(cycle, cycles, loop);
  if (bad.empty() && sustain > 0 && ratio != std::floor(ratio)) bad = "a looped fm needs a whole ratio";
  if (!bad.empty()) return source.fail(line.number, bad);
  std::vector<double> v(size_t(cycle * cycles));
  for (long c = 0; c < cycles; ++c)
    for (long k = 0; k < cycle; ++k) {
      const double env = periodEnvelope(c, k, cycle, cycles, loop, sustain);
      const double phase = double(c * cycle + k) / double(cycle);
      v[size_t(c * cycle + k)] = env * std::sin(2 * Pi * phase + index * env * std::sin(2 * Pi * ratio * phase));
    }
  out.data = quantize(v);
  setLoop(out, sustain, cycle, cycles, loop);
  return true;
}

// A plucked string: a burst of noise circulating in a delay of one period,
// smoothed on every pass so the high partials die first. The smoothing is
// symmetric about the period, so the pitch stays exact. `bright` is how much
// of the burst's top end the pluck keeps.
bool makePluck(SourceText& source, const SourceText::Line& line, Options& opt, Result& out) {
  const long cycle = opt.integer("cycle", 8, 512, 32);
  const long cycles = opt.integer("cycles", 1, 2048, 48);
  const double bright = opt.real("bright", 0.05, 1, 0.6);
  if (!opt.ok) return source.fail(line.number, "instrument option out of range");
  const std::string bad = checkPeriods(cycle, cycles, 1);
  if (!bad.empty()) return source.fail(line.number, bad);
  const size_t n = size_t(cycle * cycles), p = size_t(cycle);
  std::vector<double> v(n, 0.0);
  Noise noise;
  double low = 0, mean = 0;
  for (size_t i = 0; i < p; ++i) {
    low += bright * (noise.next() - low);
    v[i] = low;
    mean += low / double(p);
  }
  for (size_t i = 0; i < p; ++i) v[i] -= mean;
  // Down to a hundredth over the sample, on top of what the smoothing takes.
  const double loss = std::exp(std::log(0.01) / double(cycles));
  for (size_t i = p; i < n; ++i)
    v[i] = loss * (0.25 * v[i - p - (i > p ? 1 : 0)] + 0.5 * v[i - p] + 0.25 * v[i - p + 1]);
  for (size_t i = 0; i < 16 && i < n; ++i) v[n - 1 - i] *= double(i) / 16;
  out.data = quantize(v);
  return true;
}

// Noise through a resonant band pass whose centre glides from `from` to `to`
// Hz (exponentially, as the ear hears pitch) while the level rises to its top
// at `attack` of the length and falls away: a whoosh, a riser or a fall.
bool makeSweep(SourceText& source, const SourceText::Line& line, Options& opt, Result& out) {
  const double length = opt.real("length", 0.05, 4.0, 1.0);
  const double from = opt.real("from", 40, 2500, 200);
  const double to = opt.real("to", 40, 2500, 2000);
  const double attack = opt.real("attack", 0, 1, 0.7);
  const double q = opt.real("resonance", 0.5, 20, 4);
  if (!opt.ok) return source.fail(line.number, "instrument option out of range");
  const size_t n = size_t(length * Rate) & ~size_t(1);
  std::vector<double> v(n, 0.0);
  Noise noise;
  double low = 0, band = 0;
  for (size_t i = 0; i < n; ++i) {
    const double t = double(i) / double(n);
    const double centre = from * std::pow(to / from, t);
    // Two passes of the filter a sample keep it stable up to a third of the rate.
    const double f = 2 * std::sin(Pi * centre / (2 * Rate));
    const double x = noise.next();
    for (int pass = 0; pass < 2; ++pass) {
      const double high = x - low - band / q;
      band += f * high;
      low += f * band;
    }
    const double env = attack > 0 && t < attack ? t / attack : attack < 1 ? (1 - t) / (1 - attack) : 1;
    v[i] = env * env * band;
  }
  for (size_t i = 0; i < 16 && i < n; ++i) v[n - 1 - i] *= double(i) / 16;
  out.data = quantize(v);
  return true;
}

bool makeDrum(SourceText& source, const SourceText::Line& line, const std::string& kind, Options& opt,
              Result& out) {
  const double length = opt.real("length", 0.01, 2.0, kind == "crash" ? 0.9 : kind == "hat" ? 0.06 : 0.25);
  const double pitch = opt.real("pitch", 20, 4000, kind == "kick" ? 55 : 185);
  if (!opt.ok) return source.fail(line.number, "instrument option out of range");
  const size_t n = size_t(length * Rate) & ~size_t(1);
  std::vector<double> v(n, 0.0);
  Noise noise;
  double low = 0, prev = 0, high = 0;
  if (kind == "kick") {
    double phase = 0;
    for (size_t i = 0; i < n; ++i) {
      const double t = double(i) / Rate;
      const double f = pitch + 110 * std::exp(-t / 0.03);  // the thump falls to its body
      v[i] = std::exp(-t / 0.12) * std::sin(2 * Pi * phase) + 0.15 * std::exp(-t / 0.004) * noise.next();
      phase += f / Rate;
    }
  } else if (kind == "snare") {
    double phase = 0;
    for (size_t i = 0; i < n; ++i) {
      const double t = double(i) / Rate;
      low += 0.6 * (noise.next() - low);
      v[i] = 0.8 * std::exp(-t / 0.07) * low + 0.5 * std::exp(-t / 0.04) * std::sin(2 * Pi * phase);
      phase += pitch * (1 + 0.5 * std::exp(-t / 0.01)) / Rate;
    }
  } else {
    const double decay = kind == "hat" ? 0.018 : 0.3;
    for (size_t i = 0; i < n; ++i) {
      const double t = double(i) / Rate;
      const double x = noise.next();
      high = 0.5 * (high + x - prev);  // keep only the hiss
      prev = x;
      v[i] = std::exp(-t / decay) * high;
    }
  }
  // Fade the last few samples so the hit never ends on a step.
  for (size_t i = 0; i < 16 && i < n; ++i) v[n - 1 - i] *= double(i) / 16;
  out.data = quantize(v);
  return true;
}

}  // namespace

bool make(SourceText& source, const SourceText::Line& line, Result& out) {
  const std::vector<std::string>& w = line.words;
  if (w.size() < 3) return source.fail(line.number, "instrument NAME KIND [options]");
  const std::string& kind = w[2];
  static const std::map<std::string, int> arity = {
      {"wave", 1},   {"cycle", 1},  {"harmonics", 1}, {"duty", 1},   {"pwm", 2},    {"cycles", 1},
      {"loop", 1},   {"sustain", 1}, {"volume", 1},   {"length", 1}, {"pitch", 1},  {"attack", 1},
      {"ratio", 1},  {"index", 1},  {"bright", 1},    {"from", 1},   {"to", 1},     {"resonance", 1}};
  Options opt;
  for (size_t i = 3; i < w.size();) {
    auto it = arity.find(w[i]);
    if (it == arity.end() || i + size_t(it->second) >= w.size())
      return source.fail(line.number, "unknown or incomplete instrument option '" + w[i] + "'");
    opt.words[w[i]] = std::vector<std::string>(w.begin() + long(i) + 1, w.begin() + long(i) + 1 + it->second);
    i += size_t(it->second) + 1;
  }
  out.volume = int(opt.integer("volume", 0, 64, 64));
  if (kind == "tone") return makeTone(source, line, opt, out);
  if (kind == "brass") return makeBrass(source, line, opt, out);
  if (kind == "fm") return makeFm(source, line, opt, out);
  if (kind == "pluck") return makePluck(source, line, opt, out);
  if (kind == "sweep") return makeSweep(source, line, opt, out);
  if (kind == "kick" || kind == "snare" || kind == "hat" || kind == "crash") return makeDrum(source, line, kind, opt, out);
  return source.fail(line.number, "instrument kind is tone, brass, fm, pluck, sweep, kick, snare, hat or crash");
}

}  // namespace InstrumentSynth
