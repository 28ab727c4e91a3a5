/*
 * Hosts the game in memory, with a picture surface and one mono 16-bit sound buffer that the
 * caller can inspect in place of a window and a sound device. start() builds the engine from the
 * options and hands it those buffers, and must come before frames or audio are asked for. The key
 * methods only queue events; frame() delivers them and then draws. Audio is rendered on request,
 * paced against the same tick counter that runFrames() advances.
 */
#include "framework/headless/HeadlessFramework.h"

#include <png.h>

#include <climits>
#include <cstring>
#include <vector>

#include "framework/common/PngCheck.h"
#include "framework/common/WaveReader.h"

using Game::Event;
using Game::PixelFormat;
using Game::SampleChunk;
using Game::SampleFormat;
using Game::Surface;

HeadlessFramework::HeadlessFramework(const Options& o)
    : options(o), screen(nullptr), audio(nullptr), engine(nullptr), ticks(0), exitCount(0), framesRun(0) {
  if (options.video) {
    PixelFormat screenFormat = Game::rgb565Format();
    screen = new Surface(&screenFormat, options.width, options.height);
  }
  if (options.audio) {
    SampleFormat mono16(16, 1);
    audio = new SampleChunk(&mono16, options.audioFrames, options.audioRate);
    // The allocating SampleChunk constructor leaves its buffer uncleared, so this makes it silence
    // until the engine first renders.
    memset(audio->data, 0, size_t(audio->bytes));
  }
}

HeadlessFramework::HeadlessFramework(const std::string& dataDirectory)
    : HeadlessFramework([&] {
        Options o;
        o.dataDirectory = dataDirectory;
        return o;
      }()) {}

// The engine goes first, since it was given both buffers when it was configured.
HeadlessFramework::~HeadlessFramework() {
  stop();
  delete screen;
  delete audio;
}

// The result points into resourcePath, so the next successful lookup overwrites it. With no data
// directory or a null name the result is an empty string, which loadImage() and loadSample() turn
// into null.
const char* HeadlessFramework::findResource(const char* name, bool) {
  if (options.recordLookups) lookups.push_back(name ? name : "");
  if (options.dataDirectory.empty() || !name) return "";
  resourcePath = options.dataDirectory + "/" + name;
  return resourcePath.c_str();
}

Surface* HeadlessFramework::loadImage(const char* name, PixelFormat* pf) {
  if (!name || !name[0]) return nullptr;
  // A damaged file is refused before libpng sees it (see PngCheck).
  std::vector<unsigned char> file;
  if (!PngCheck::readFile(name, file)) return nullptr;
  png_image image;
  memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return nullptr;
  // Sizes the game's int byte counts cannot hold are refused.
  if (image.width == 0 || image.height == 0 || uint64_t(image.width) * image.height * 4 > uint64_t(INT_MAX)) {
    png_image_free(&image);
    return nullptr;
  }
  // Straight 8-bit RGBA: the colour of every pixel as stored, whatever its
  // alpha, the way the host's loader reads it.
  image.format = PNG_FORMAT_RGBA;
  std::vector<png_byte> rgba(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
    png_image_free(&image);
    return nullptr;
  }
  PixelFormat own(32);
  const int w = int(image.width);
  const int h = int(image.height);
  Surface* result = new Surface(pf ? pf : &own, w, h);
  for (int y = 0; y < h; y++) {
    const png_byte* p = rgba.data() + size_t(y) * size_t(w) * 4;
    for (int x = 0; x < w; x++, p += 4) result->setPixel(x, y, result->format.makePixel(p[0], p[1], p[2]));
  }
  return result;
}

SampleChunk* HeadlessFramework::loadSample(const char* name, SampleFormat* sf) {
  if (!name || !name[0]) return nullptr;
  return WaveReader::load(name, sf);
}

Game::Engine* HeadlessFramework::start() {
  stop();
  std::vector<char*> argv{const_cast<char*>("skimmer")};
  // These pointers refer to the strings held in options, not to copies. The closing null is left
  // out of the count passed on.
  for (std::string& argument : options.arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  engine = CreateEngine(this, static_cast<int>(argv.size()) - 1, argv.data());
  if (screen) engine->configureVideo(screen);
  if (audio) engine->configureAudio(audio);
  // Due audio is counted from this start, so a restarted engine does not owe buffers for earlier
  // ticks.
  audioStartTicks = ticks;
  audioBuffersRendered = 0;
  return engine;
}

void HeadlessFramework::stop() {
  delete engine;
  engine = nullptr;
}

void HeadlessFramework::pressKey(int code) {
  Event e(Event::KeyPressEvent);
  e.key.code = code;
  pushEvent(e);
}

// Typing "A" queues a press with code 97 and character 65, then a release of code 97.
void HeadlessFramework::typeText(const std::string& text) {
  for (unsigned char c : text) {
    // The key as the SDL host reports it: a letter's lower-case symbol
    // (shifted or not), anything else its own code.
    const int code = c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
    Event e(Event::KeyPressEvent);
    e.key.code = code;
    e.key.character = c;
    pushEvent(e);
    releaseKey(code);
  }
}

void HeadlessFramework::releaseKey(int code) {
  Event e(Event::KeyReleaseEvent);
  e.key.code = code;
  pushEvent(e);
}

void HeadlessFramework::pressAndReleaseKey(int code) {
  pressKey(code);
  releaseKey(code);
}

bool HeadlessFramework::frame() {
  if (!engine || exited()) return false;
  while (!events.empty() && !exited()) {
    Event e = events.front();
    events.pop_front();
    engine->handleEvent(&e);
  }
  // An exit during event handling leaves later events queued, and the frame is neither drawn nor
  // counted.
  if (exited()) return false;
  if (screen) engine->renderVideo(screen);
  framesRun++;
  return true;
}

int HeadlessFramework::runFrames(int n, unsigned int ticksPerFrame) {
  int run = 0;
  for (; run < n; run++) {
    if (!engine || exited()) break;
    // Time moves before the frame, so the engine handles events and draws at the new tick.
    advanceTicks(ticksPerFrame);
    if (!frame()) break;
  }
  return run;
}

// Buffers rendered here are not counted by renderDueAudio().
SampleChunk* HeadlessFramework::renderAudio() {
  if (!audio || !engine) return nullptr;
  engine->renderAudio(audio);
  return audio;
}

int HeadlessFramework::renderDueAudio() {
  if (!audio || !engine || audio->rate <= 0 || audio->length <= 0 || options.ticksPerSecond == 0) return 0;
  // Buffer k is asked for once k buffers have played; the first at once.
  const uint64_t played = uint64_t(ticks - audioStartTicks) * uint64_t(audio->rate) / options.ticksPerSecond;
  // At 1000 ticks per second, 22050 Hz and 1024 frames, 100 ticks play 2205 frames: two whole
  // buffers, so three are due. Each overwrites the last in the same chunk.
  const uint64_t due = played / uint64_t(audio->length) + 1;
  int filled = 0;
  while (audioBuffersRendered < due) {
    engine->renderAudio(audio);
    audioBuffersRendered++;
    filled++;
  }
  return filled;
}
