// Plays a module through the game's own Mixer and ModPlayer, exactly as the
// game's audio thread does, and hands the output to a WAV file.
#pragma once

#include <cstdint>

#include "Mixer.h"
#include "ModPlayer.h"

class WavWriter;

class SongRenderer {
public:
  // The game's mixer: six channels, the music on the first four.
  static constexpr int MixerChannels = 6;
  // Longest render when the song never comes back to an entry it played.
  static constexpr int MaxSongSeconds = 30 * 60;

  SongRenderer(int rate, int bits);

  // A name ending in ".tag" is a packed module, anything else a classic one.
  bool load(const char* file);

  // Renders `frames` frames, or with frames < 0 the whole song: until the
  // order position comes to an entry it has already played (the song starting
  // over or jumping back), at most MaxSongSeconds. Returns the frames written,
  // or -1 when the file could not be written.
  int64_t render(int64_t frames, WavWriter& out);

  Mixer mixer;
  ModPlayer player;
  // The longest row the last render() played through, in output frames.
  int64_t longestRow = 0;

private:
  int bits;
};
