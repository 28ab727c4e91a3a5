// The audio device and the callback through which the game fills it.
#include <cstring>

#include "framework/sdl/SDLFramework.h"
#include "framework/sdl/SDLHostOutput.h"

using Game::SampleChunk;
using Game::SampleFormat;
using SDLHost::complain;
using SDLHost::tell;

void SDLFramework::audioCallback(void* userdata, Uint8* stream, int len) {
  SDLFramework* self = static_cast<SDLFramework*>(userdata);
  if (self->audioStopped) {
    memset(stream, 0, size_t(len));
    return;
  }
  SampleChunk* chunk = self->gameAudio;
  chunk->data = reinterpret_cast<Game::Sample8*>(stream);
  chunk->length = len / (chunk->format.channels * chunk->format.bytesPerSample);
  self->engine->renderAudio(chunk);
}

void SDLFramework::openAudio(int rate) {
  if (SDL_Init(SDL_INIT_AUDIO) < 0) {
    complain("SDLFramework: Unable to init audio.\n");
    return;
  }
  SDL_AudioSpec wanted;
  memset(&wanted, 0, sizeof wanted);
  wanted.freq = rate;
  // The game writes signed 16-bit samples in the machine's own byte order.
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = 2048;
  wanted.callback = audioCallback;
  wanted.userdata = this;

  SDL_AudioSpec request = wanted;  // SDL_OpenAudio writes into what it is given
  SDL_AudioSpec granted;
  memset(&granted, 0, sizeof granted);
  if (SDL_OpenAudio(&request, &granted) < 0) {
    complain("SDLFramework: Unable to open audio device.\n");
    return;
  }
  if (granted.format != AUDIO_S16SYS) {
    // The device wants another sample format than the game can write. Opened
    // without a spec to receive, SDL converts from exactly the requested one.
    // In SDL 1.2 closing the device also shuts the audio subsystem down.
    SDL_CloseAudio();
    request = wanted;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0 || SDL_OpenAudio(&request, nullptr) < 0) {
      complain("SDLFramework: Unable to open audio device.\n");
      return;
    }
    granted = wanted;
  }
  audioOpen = true;
  tell("SDLFramework: %d sample audio buffer at %d Hz, %d channels, 16 bits.\n", granted.samples, granted.freq,
      granted.channels);
  SampleFormat format(16, granted.channels);
  gameAudio = new SampleChunk(&format, nullptr, granted.samples, granted.freq);
  engine->configureAudio(gameAudio);
  SDL_PauseAudio(0);
}
