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

}  // namespace

bool make(SourceText& source, const SourceText::Line& line, Result& out) {
  const std::vector<std::string>& w = line.words;
  if (w.size() < 3) return source.fail(line.number, "instrument NAME KIND [options]");
  const std::string& kind = w[2];
  std::map<std::string, std::vector<std::string>> opt;
  static const std::map<std::string, int> arity = {{"wave", 1},    {"cycle", 1},   {"harmonics", 1}, {"duty", 1},
                                                   {"pwm", 2},     {"cycles", 1},  {"loop", 1},      {"sustain", 1},
                                                   {"volume", 1},  {"length", 1},  {"pitch", 1}};
  for (size_t i = 3; i < w.size();) {
    auto it = arity.find(w[i]);
    if (it == arity.end() || i + size_t(it->second) >= w.size())
      return source.fail(line.number, "unknown or incomplete instrument option '" + w[i] + "'");
    opt[w[i]] = std::vector<std::string>(w.begin() + long(i) + 1, w.begin() + long(i) + 1 + it->second);
    i += size_t(it->second) + 1;
  }
  bool ok = true;
  auto real = [&](const char* name, double lo, double hi, double def) {
    double v = def;
    if (opt.count(name) && !SourceText::parseReal(opt[name][0], lo, hi, v)) ok = false;
    return v;
  };
  auto integer = [&](const char* name, long lo, long hi, long def) {
    long v = def;
    if (opt.count(name) && !SourceText::parseInt(opt[name][0], lo, hi, v)) ok = false;
    return v;
  };
  out.volume = int(integer("volume", 0, 64, 64));
  std::vector<double> v;

  if (kind == "tone") {
    const std::string wave = opt.count("wave") ? opt["wave"][0] : "sine";
    if (wave != "sine" && wave != "triangle" && wave != "saw" && wave != "square")
      return source.fail(line.number, "wave is sine, triangle, saw or square");
    const long cycle = integer("cycle", 8, 512, 32);
    const long harmonics = integer("harmonics", 1, 64, 8);
    const double duty = real("duty", 0.05, 0.95, 0.5);
    double duty0 = duty, duty1 = duty;
    if (opt.count("pwm") && (!SourceText::parseReal(opt["pwm"][0], 0.05, 0.95, duty0) ||
                             !SourceText::parseReal(opt["pwm"][1], 0.05, 0.95, duty1)))
      ok = false;
    const long cycles = integer("cycles", 1, 2048, 16);
    const long loop = integer("loop", 1, 2048, 1);
    const double sustain = real("sustain", 0, 1, 1);
    if (!ok) return source.fail(line.number, "instrument option out of range");
    if (cycle % 2) return source.fail(line.number, "cycle must be even (loops are whole 16-bit words)");
    if (loop > cycles) return source.fail(line.number, "loop holds more periods than the sample");
    if (cycle * cycles > 65534) return source.fail(line.number, "sample longer than 65534 bytes");
    const long decayCycles = sustain > 0 ? cycles - loop : cycles;
    v.resize(size_t(cycle * cycles));
    for (long c = 0; c < cycles; ++c) {
      // The duty sweeps up and back across the sample so the loop joins.
      const double sweep = cycles > 1 ? 0.5 - 0.5 * std::cos(2 * Pi * double(c) / double(cycles)) : 0;
      const double d = duty0 + (duty1 - duty0) * sweep;
      for (long k = 0; k < cycle; ++k) {
        const double t = double(c * cycle + k) / double(decayCycles * cycle);
        double env = c >= decayCycles ? sustain : sustain > 0 ? 1 - (1 - sustain) * std::min(1.0, t)
                                                              : std::pow(1 - std::min(1.0, t), 2.0);
        v[size_t(c * cycle + k)] = env * partialSum(wave, double(k) / double(cycle), int(harmonics), d);
      }
    }
    out.data = quantize(v);
    if (sustain > 0) {
      out.loopStart = int((cycles - loop) * cycle);
      out.loopLength = int(loop * cycle);
    }
    return true;
  }

  const double length = real("length", 0.01, 2.0, kind == "crash" ? 0.9 : kind == "hat" ? 0.06 : 0.25);
  const double pitch = real("pitch", 20, 4000, kind == "kick" ? 55 : 185);
  if (!ok) return source.fail(line.number, "instrument option out of range");
  const size_t n = size_t(length * Rate) & ~size_t(1);
  v.assign(n, 0.0);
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
  } else if (kind == "hat" || kind == "crash") {
    const double decay = kind == "hat" ? 0.018 : 0.3;
    for (size_t i = 0; i < n; ++i) {
      const double t = double(i) / Rate;
      const double x = noise.next();
      high = 0.5 * (high + x - prev);  // keep only the hiss
      prev = x;
      v[i] = std::exp(-t / decay) * high;
    }
  } else {
    return source.fail(line.number, "instrument kind is tone, kick, snare, hat or crash");
  }
  // Fade the last few samples so the hit never ends on a step.
  for (size_t i = 0; i < 16 && i < n; ++i) v[n - 1 - i] *= double(i) / 16;
  out.data = quantize(v);
  return true;
}

}  // namespace InstrumentSynth
