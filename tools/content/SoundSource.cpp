/*
 * Turns a recipe's parsed lines into 16-bit samples. The parser first takes the settings and sets
 * the layer lines aside, next fixes the length in frames, then reads each layer into its own
 * settings struct. Only after that does it allocate the mix, let the layers add into it and hand
 * it to the last step, which shapes, scales and quantizes it. The rate and the loop flag are
 * members shared by these steps, so both must be final before synthesis starts.
 */
#include "SoundSource.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <variant>

#include "SoundLayers.h"

namespace {

// Options after the positional words of a layer line: name value [value].
bool options(const SourceText::Line& line, size_t from, std::map<std::string, std::vector<double>>& out,
             const std::map<std::string, int>& arity) {
  // Each option name is looked up for the number of values it takes, and i then jumps past them.
  // With "vibrato 5" at the end of a six-word line, i is 4 and 4 + 2 reaches the size, so the line
  // is refused before reading past it.
  for (size_t i = from; i < line.words.size();) {
    auto it = arity.find(line.words[i]);
    if (it == arity.end() || i + size_t(it->second) >= line.words.size()) return false;
    std::vector<double> values;
    for (int k = 1; k <= it->second; ++k) {
      double v = 0;
      if (!SourceText::parseReal(line.words[i + size_t(k)], -1e6, 1e6, v)) return false;
      values.push_back(v);
    }
    // A repeated option replaces the earlier one.
    out[line.words[i]] = values;
    i += size_t(it->second) + 1;
  }
  return true;
}

// The index is not checked here: it must stay below the arity given for that name, as with
// vibrato's second value.
double option(std::map<std::string, std::vector<double>>& opt, const char* name, double fallback, size_t at = 0) {
  auto it = opt.find(name);
  return it == opt.end() ? fallback : it->second[at];
}

bool parseTone(const SourceText::Line& l, SoundLayers::Tone& tone) {
  std::map<std::string, std::vector<double>> opt;
  const std::vector<std::string>& w = l.words;
  // The size test comes first because the later tests read words 1 to 3.
  if (w.size() < 4 || (w[1] != "sine" && w[1] != "square" && w[1] != "saw" && w[1] != "triangle") ||
      !SourceText::parseReal(w[2], 1, 20000, tone.f0) || !SourceText::parseReal(w[3], 1, 20000, tone.f1) ||
      !options(l, 4, opt, {{"amp", 1}, {"decay", 1}, {"delay", 1}, {"vibrato", 2}}))
    return false;
  tone.wave = w[1];
  tone.amp = option(opt, "amp", 1.0);
  tone.decay = option(opt, "decay", 0.0);
  tone.delay = option(opt, "delay", 0.0);
  tone.vibratoHz = option(opt, "vibrato", 0.0);
  tone.vibratoDepth = option(opt, "vibrato", 0.0, 1);
  return true;
}

bool parseNoise(const SourceText::Line& l, SoundLayers::Noise& noise) {
  std::map<std::string, std::vector<double>> opt;
  if (!options(l, 1, opt, {{"amp", 1}, {"lowpass", 1}, {"highpass", 1}, {"decay", 1}, {"delay", 1}})) return false;
  noise.amp = option(opt, "amp", 1.0);
  noise.decay = option(opt, "decay", 0.0);
  noise.delay = option(opt, "delay", 0.0);
  // Presence alone switches a filter on, so the flag is kept apart from the frequency.
  noise.lowpass = opt.count("lowpass") != 0;
  noise.lowpassHz = option(opt, "lowpass", 0.0);
  noise.highpass = opt.count("highpass") != 0;
  noise.highpassHz = option(opt, "highpass", 0.0);
  return true;
}

bool parseEngineOptions(const SourceText::Line& l, SoundLayers::Engine& engine) {
  std::map<std::string, std::vector<double>> opt;
  // Options start at word 3, since the cycle and count before them are read by the caller.
  if (!options(l, 3, opt, {{"resonance", 1}, {"damping", 1}, {"body", 1}, {"variation", 1}, {"noise", 1}}))
    return false;
  engine.resonance = option(opt, "resonance", 3.0);
  engine.damping = option(opt, "damping", 4.0);
  engine.body = option(opt, "body", 0.4);
  engine.variation = option(opt, "variation", 0.15);
  engine.rasp = option(opt, "noise", 0.1);
  return true;
}

}  // namespace

bool SoundSource::parse(SourceText& source) {
  auto fail = [&](int line, const std::string& message) { return SourceParser::fail(source, line, message); };
  double length = 0, peak = 0.7, fade = 0.002;
  // Layers wait here because a rate or length line may come after them.
  std::vector<const SourceText::Line*> layerLines;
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
      layerLines.push_back(&line);
    } else {
      // A known key with a value out of range, such as "bits 12", also ends up here.
      return fail(line.number, "unknown or malformed line '" + line.text + "'");
    }
  }
  if (layerLines.empty()) return fail(0, "a sound needs at least one tone, noise or engine line");

  // An engine line fixes the length: the loop is exactly its firings.
  int frames = int(length * rate + 0.5);
  for (const SourceText::Line* l : layerLines)
    if (l->words[0] == "engine") {
      long cycle = 0, count = 0;
      if (l->words.size() < 3 || !SourceText::parseInt(l->words[1], 4, 4096, cycle) ||
          !SourceText::parseInt(l->words[2], 1, 64, count))
        return fail(l->number, "engine needs CYCLE (4-4096 samples) and COUNT (1-64 firings)");
      // The loop flag doubles as the mark that an engine line was already met.
      if (loop) return fail(l->number, "a sound holds one engine loop");
      loop = true;
      // This replaces the frames from a length line: 24 samples by 8 firings give 192.
      frames = int(cycle * count);
    }
  if (frames <= 0) return fail(0, "a one-shot sound needs a length");

  // Every layer is read before any is made, so a bad line costs no synthesis.
  std::vector<std::variant<SoundLayers::Tone, SoundLayers::Noise, SoundLayers::Engine>> layers;
  for (const SourceText::Line* l : layerLines) {
    const std::string& kind = l->words[0];
    if (kind == "tone") {
      SoundLayers::Tone tone;
      if (!parseTone(*l, tone)) return fail(l->number, "tone WAVE F0 F1 [amp A] [decay T] [delay T] [vibrato HZ DEPTH]");
      layers.emplace_back(tone);
    } else if (kind == "noise") {
      SoundLayers::Noise noise;
      if (!parseNoise(*l, noise)) return fail(l->number, "noise [amp A] [lowpass HZ] [highpass HZ] [decay T] [delay T]");
      layers.emplace_back(noise);
    } else {
      SoundLayers::Engine engine;
      // The length pass above has already checked this word as an integer from 4 to 4096.
      engine.cycle = std::stoi(l->words[1]);
      if (!parseEngineOptions(*l, engine))
        return fail(l->number, "engine CYCLE COUNT [resonance R] [damping D] [body B] [variation V] [noise N]");
      layers.emplace_back(engine);
    }
  }

  std::vector<double> mix(size_t(frames), 0.0);
  for (const auto& layer : layers) {
    if (auto* tone = std::get_if<SoundLayers::Tone>(&layer)) SoundLayers::addTone(*tone, rate, mix);
    if (auto* noise = std::get_if<SoundLayers::Noise>(&layer)) SoundLayers::addNoise(*noise, rate, mix);
    if (auto* engine = std::get_if<SoundLayers::Engine>(&layer)) SoundLayers::addEngine(*engine, mix);
  }
  return finish(mix, peak, fade, source);
}

bool SoundSource::finish(std::vector<double>& mix, double peak, double fade, SourceText& source) {
  const int frames = int(mix.size());
  // A loop is not faded, as silence at its seam would be heard on every pass.
  if (!loop) {
    // Half the sound is the limit, so the two ramps never overlap. At 11025 Hz, 0.002 s gives 22
    // frames.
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
  // A one-shot keeps its offset, because shifting it would lift the faded ends away from zero.
  if (loop)
    for (double& s : mix) s -= mean;
  double top = 0;
  for (double s : mix) top = std::max(top, std::fabs(s));
  // This also guards the division by top below.
  if (top <= 0) return SourceParser::fail(source, 0, "the sound is silent");
  samples.resize(size_t(frames));
  for (int i = 0; i < frames; ++i) {
    long q = std::lround(mix[size_t(i)] / top * peak * 32767.0);
    // For example, 22937 becomes 90 * 256 = 23040. Full scale rounds up to 32768, which the clamp
    // brings back into range.
    if (bits == 8) q = std::lround(double(q) / 256.0) * 256;  // what the 8-bit file will hold
    samples[size_t(i)] = int16_t(std::clamp(q, -32768L, 32767L));
  }
  return true;
}
