/*
 * Supplies the defaults that hosts and games inherit for whatever they don't override: resource
 * names pass through unchanged, loaders return null, and the engine's callbacks do nothing.
 */
#include "engine/Engine.h"

namespace Game {

const char* Framework::findResource(const char* name, bool) { return name; }
Surface* Framework::loadImage(const char*, PixelFormat*) { return nullptr; }
SampleChunk* Framework::loadSample(const char*, SampleFormat*) { return nullptr; }
int Framework::getRenderThreads() { return 1; }

void Engine::renderVideo(Surface*) {}
void Engine::renderAudio(SampleChunk*) {}
void Engine::handleEvent(Event*) {}
void Engine::configureVideo(Surface*) {}
void Engine::configureAudio(SampleChunk*) {}

}  // namespace Game
