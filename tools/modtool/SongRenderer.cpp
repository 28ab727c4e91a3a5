/*
 * Renders a module to PCM by pulling buffers from the mixer and passing them to the writer. load()
 * starts the player, so it has to succeed before render(). The player's order and row, read after
 * each buffer, tell when a whole song ends and how long its rows last.
 */
#include "SongRenderer.h"

#include <algorithm>
#include <bitset>

#include "WavWriter.h"

SongRenderer::SongRenderer(int rate, int b) : mixer(rate, MixerChannels), player(&mixer), bits(b) {}

bool SongRenderer::load(const char* file) {
  if (!player.load(file)) return false;
  player.play();
  return true;
}

int64_t SongRenderer::render(int64_t frames, WavWriter& out) {
  const bool wholeSong = frames < 0;
  if (wholeSong) frames = int64_t(MaxSongSeconds) * mixer.outputFreq;

  constexpr int BufferFrames = 4096;
  Game::SampleFormat format(bits, 1);
  Game::SampleChunk buffer(&format, BufferFrames, mixer.outputFreq);

  // Marks order positions, not patterns: with orders 0, 1, 0 the third entry is still new although
  // its pattern repeats.
  std::bitset<256> played;
  int order = player.currentOrder;
  int row = player.currentRow;
  int64_t rowStart = 0;
  longestRow = 0;
  played.set(uint8_t(order));
  int64_t done = 0;
  while (done < frames) {
    int n = int(std::min<int64_t>(frames - done, BufferFrames));
    if (wholeSong && mixer.getTicker() && mixer.getTickerInterval() > 0) {
      // End each buffer on a tick, where the position may move, so that the
      // song's end is found to the frame.
      n = std::min(n, std::max(1, mixer.getTickerInterval() - mixer.getTickerCounter()));
    }
    // Wraps the start of buffer, so the mixer fills just the n frames written below.
    Game::SampleChunk part(&format, buffer.data, n, mixer.outputFreq);
    mixer.render(&part);
    if (!out.write(buffer.data, n)) return -1;
    done += n;
    if (player.currentRow != row || player.currentOrder != order) {
      // Comes before the break below, so the song's last row counts too.
      longestRow = std::max(longestRow, done - rowStart);
      rowStart = done;
      row = player.currentRow;
    }
    if (wholeSong && player.currentOrder != order) {
      order = player.currentOrder;
      if (played.test(uint8_t(order))) break;
      played.set(uint8_t(order));
    }
  }
  return done;
}
