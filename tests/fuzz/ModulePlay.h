// Plays a song the way the game does: adopted by the module player, ticked by
// the mixer inside its mixing loop, a few seconds of output.
#pragma once

#include <utility>

#include "Mixer.h"
#include "ModPlayer.h"
#include "engine/Audio.h"

namespace fuzz {

inline void playSong(ModSong&& song) {
  const int rate = 11025, seconds = 3, bufferFrames = 512;
  Mixer mixer(rate, ModSong::MaxChannels);
  ModPlayer player(&mixer);
  player.adopt(std::move(song));
  player.play();
  Game::SampleFormat format(16, 1);
  Game::SampleChunk buffer(&format, bufferFrames, rate);
  for (int done = 0; done < rate * seconds; done += bufferFrames) mixer.render(&buffer);
}

}  // namespace fuzz
