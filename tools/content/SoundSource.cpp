#include "SoundSource.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace {

constexpr double Pi = 3.14159265358979323846;

double wave(const std::string& shape, double phase) {
  double p = phase - std::floor(phase);
  if (shape == "sine") return std::sin(2 * Pi * p);
  if (shape == "square") return p < 0.5 ? 1.0 : -1.0;
  if (shape == "saw") return 2 * p - 1;
  return p < 0.5 ? 4 * p - 1 : 3 - 4 * p;  // triangle
}

// The same white noise on every build: a 32-bit linear congruential sequence.
struct Noise {
  uint32_t state = 0x1234567u;
  double next() {
    state = state * 1664525u + 1013904223u;
    return double(int32_t(state)) / 2147483648.0;
  }
};

// Options after the positional words of a layer line: name value [value].
bool options(const SourceText::Line& line, size_t from, std::map<std::string, std::vector<double>>& out,
             const std::map<std::string, int>& arity) {
  for (size_t i = from; i < line.words.size();) {
    auto it = arity.find(line.words[i]);
    if (it == arity.end() || i + size_t(it->second) >= line.words.size()) return false;
    std::vector<double> values;
    for (int k = 1; k <= it->second; ++k) {
      double v = 0;
      if (!SourceText::parseReal(line.words[i + size_t(k)], -1e6, 1e6, v)) return false;
      values.push_back(v);
    }
    out[line.words[i]] = values;
    i += size_t(it->second) + 1;
  }
  return true;
}

}  // namespace

bool SoundSource::parse(SourceText& source) {
  double length = 0, peak = 0.7, fade = 0.002;
  std::vector<const SourceText::Line*> layers;
  auto fail = [&](int line, const std::string& message) { return SourceParser::fail(source, line, message); };
  for (const SourceText::Line& line : source.getLines()) {
    const std::string& key = line.words[0];
    const size_t n = line.words.size();
    long v = 0;
    double d = 0;
    if (key == "rate" && n == 2 && SourceText::parseInt(line.words[1], 1000, 48000, v)) {
      rate = int(v);
    } else if (key == "bits" && n == 2 && SourceText::parseInt(line.words[1], 8, 16, v) && (v == 8 || v == 16)) {
      bits = int(v);
    } else if (key == "length" && n == 2 && SourceText::parseReal(line.words[1], 0.001, 10, d)) {
      length = d;
    } else if (key == "peak" && n == 2 && SourceText::parseReal(line.words[1], 0.01, 1, d)) {
      peak = d;
    } else if (key == "fade" && n == 2 && SourceText::parseReal(line.words[1], 0, 1, d)) {
      fade = d;
    } else if (key == "tone" || key == "noise" || key == "engine") {
      layers.push_back(&line);
    } else {
      return fail(line.number, "unknown or malformed line '" + line.text + "'");
    }
  }
  if (layers.empty()) return fail(0, "a sound needs at least one tone, noise or engine line");

  // An engine line fixes the length: the loop is exactly its firings.
  int frames = int(length * rate + 0.5);
  for (const SourceText::Line* l : layers)
    if (l->words[0] == "engine") {
      long cycle = 0, count = 0;
      if (l->words.size() < 3 || !SourceText::parseInt(l->words[1], 4, 4096, cycle) ||
          !SourceText::parseInt(l->words[2], 1, 64, count))
        return fail(l->number, "engine needs CYCLE (4-4096 samples) and COUNT (1-64 firings)");
      if (loop) return fail(l->number, "a sound holds one engine loop");
      loop = true;
      frames = int(cycle * count);
    }
  if (frames <= 0) return fail(0, "a one-shot sound needs a length");

  std::vector<double> mix(size_t(frames), 0.0);
  for (const SourceText::Line* l : layers) {
    const std::string& kind = l->words[0];
    std::map<std::string, std::vector<double>> opt;
    if (kind == "tone") {
      double f0 = 0, f1 = 0;
      if (l->words.size() < 4 || (l->words[1] != "sine" && l->words[1] != "square" && l->words[1] != "saw" &&
                                  l->words[1] != "triangle") ||
          !SourceText::parseReal(l->words[2], 1, 20000, f0) || !SourceText::parseReal(l->words[3], 1, 20000, f1) ||
          !options(*l, 4, opt, {{"amp", 1}, {"decay", 1}, {"delay", 1}, {"vibrato", 2}}))
        return fail(l->number, "tone WAVE F0 F1 [amp A] [decay T] [delay T] [vibrato HZ DEPTH]");
      const double amp = opt.count("amp") ? opt["amp"][0] : 1.0;
      const double decay = opt.count("decay") ? opt["decay"][0] : 0.0;
      const double delay = opt.count("delay") ? opt["delay"][0] : 0.0;
      const double vibHz = opt.count("vibrato") ? opt["vibrato"][0] : 0.0;
      const double vibDepth = opt.count("vibrato") ? opt["vibrato"][1] : 0.0;
      double phase = 0;
      for (int i = int(delay * rate); i < frames; ++i) {
        const double t = double(i) / rate - delay;
        const double f = (f0 + (f1 - f0) * double(i) / frames) * (1 + vibDepth * std::sin(2 * Pi * vibHz * t));
        double env = decay > 0 ? std::exp(-t / decay) : 1.0;
        mix[size_t(i)] += amp * env * wave(l->words[1], phase);
        phase += f / rate;
      }
    } else if (kind == "noise") {
      if (!options(*l, 1, opt, {{"amp", 1}, {"lowpass", 1}, {"highpass", 1}, {"decay", 1}, {"delay", 1}}))
        return fail(l->number, "noise [amp A] [lowpass HZ] [highpass HZ] [decay T] [delay T]");
      const double amp = opt.count("amp") ? opt["amp"][0] : 1.0;
      const double decay = opt.count("decay") ? opt["decay"][0] : 0.0;
      const double delay = opt.count("delay") ? opt["delay"][0] : 0.0;
      const double lp = opt.count("lowpass") ? std::min(1.0, 2 * Pi * opt["lowpass"][0] / rate) : 1.0;
      const double hp = opt.count("highpass") ? std::exp(-2 * Pi * opt["highpass"][0] / rate) : 0.0;
      Noise noise;
      double low = 0, prevIn = 0, high = 0;
      for (int i = int(delay * rate); i < frames; ++i) {
        const double t = double(i) / rate - delay;
        low += lp * (noise.next() - low);
        high = hp * (high + low - prevIn);
        prevIn = low;
        const double s = opt.count("highpass") ? high : low;
        mix[size_t(i)] += amp * (decay > 0 ? std::exp(-t / decay) : 1.0) * s;
      }
    } else {
      if (!options(*l, 3, opt, {{"resonance", 1}, {"damping", 1}, {"body", 1}, {"variation", 1}, {"noise", 1}}))
        return fail(l->number, "engine CYCLE COUNT [resonance R] [damping D] [body B] [variation V] [noise N]");
      const int cycle = std::stoi(l->words[1]);
      const int count = frames / cycle;
      const double resonance = opt.count("resonance") ? opt["resonance"][0] : 3.0;
      const double damping = opt.count("damping") ? opt["damping"][0] : 4.0;
      const double body = opt.count("body") ? opt["body"][0] : 0.4;
      const double variation = opt.count("variation") ? opt["variation"][0] : 0.15;
      const double rasp = opt.count("noise") ? opt["noise"][0] : 0.1;
      Noise noise;
      for (int c = 0; c < count; ++c) {
        // Uneven firings give the rumble below the firing rate; the pattern
        // repeats with the loop, so it never drifts.
        const double strength = 1.0 - variation * (0.5 + 0.5 * std::cos(2 * Pi * (c * 3 % count) / count));
        for (int k = 0; k < cycle; ++k) {
          const double t = double(k) / cycle;
          double s = strength * std::exp(-damping * t) * std::sin(2 * Pi * resonance * t);
          s += rasp * std::exp(-damping * t) * noise.next();
          mix[size_t(c * cycle + k)] += s;
        }
      }
      // The body is periodic over one firing, so it joins the loop seamlessly.
      for (int i = 0; i < frames; ++i) mix[size_t(i)] += body * std::sin(2 * Pi * double(i % cycle) / cycle);
    }
  }

  if (!loop) {
    const int fadeFrames = std::min(frames / 2, int(fade * rate + 0.5));
    for (int i = 0; i < fadeFrames; ++i) {
      const double g = double(i) / fadeFrames;
      mix[size_t(i)] *= g;
      mix[size_t(frames - 1 - i)] *= g;
    }
  }
  // Remove any offset, then scale to the peak.
  double mean = 0;
  for (double s : mix) mean += s;
  mean /= frames;
  if (loop)
    for (double& s : mix) s -= mean;
  double top = 0;
  for (double s : mix) top = std::max(top, std::fabs(s));
  if (top <= 0) return fail(0, "the sound is silent");
  samples.resize(size_t(frames));
  for (int i = 0; i < frames; ++i) {
    long q = std::lround(mix[size_t(i)] / top * peak * 32767.0);
    if (bits == 8) q = std::lround(double(q) / 256.0) * 256;  // what the 8-bit file will hold
    samples[size_t(i)] = int16_t(std::clamp(q, -32768L, 32767L));
  }
  return true;
}
