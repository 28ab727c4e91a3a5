// GroundBands: the ground drawn in horizontal bands of rows on several
// threads, one rasterizer each, all drawing into the same screen.
//
// A band's rows belong to its rasterizer alone, and everything else the
// bands read (textures, tiles, the prepared layers) stays unchanged while
// they draw, so they share no lock while drawing; the pool's own lock only
// hands the bands out and collects them. Band 0 is drawn on the calling
// thread, every other band on a worker of its own, started with the pool
// and stopped when it is deleted. Nothing here is shared with the audio
// thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Rasterizer.h"

class GroundBands {
public:
  static constexpr int MaxBands = 4;

  // Bands for `count` threads (2 .. MaxBands) drawing into screen.
  GroundBands(Game::Surface* screen, int count);
  ~GroundBands();

  GroundBands(const GroundBands&) = delete;
  GroundBands& operator=(const GroundBands&) = delete;

  int getCount() const { return int(rasterizers.size()); }
  Rasterizer* getRasterizer(int band) const { return rasterizers[size_t(band)].get(); }

  // Band k covers rows rows[k] .. rows[k + 1] - 1; job(context, rasterizer)
  // runs once for each band with that band's rasterizer, all at once.
  // Returns when every band is done.
  void run(const int* rows, void (*job)(void* context, Rasterizer* band), void* context);
  // The same for `pieces` bands (at most MaxPieces), more than there are
  // threads: each thread takes the next band not yet taken as soon as it is
  // done with one, so that a band that costs more than its share holds up
  // no thread but its own. Which thread draws a band changes nothing in it.
  static constexpr int MaxPieces = 4 * MaxBands;
  void runPieces(const int* rows, int pieces, void (*job)(void* context, Rasterizer* band), void* context);
  // runPieces in two halves: start hands the bands to the workers and
  // returns at once, so that the calling thread can go on with other work;
  // finish has it draw the bands still left and returns when all are done.
  // Nothing else is run between the two.
  void start(const int* rows, int pieces, void (*job)(void* context, Rasterizer* band), void* context);
  void finish();

  // Pixels the bands' fillers have visited, all together.
  unsigned long long pixelCount() const;

private:
  std::vector<std::unique_ptr<Rasterizer>> rasterizers;
  std::vector<std::thread> workers;
  std::mutex lock;
  std::condition_variable wake;
  std::condition_variable finished;
  unsigned long long generation;  // counts the runs handed out
  int pending;                    // workers still drawing the current run
  bool stopping;
  void (*job)(void*, Rasterizer*);
  void* context;
  // The run's bands, and the next one to be taken.
  int bandRows[MaxPieces + 1];
  int pieceCount;
  std::atomic<int> nextPiece;

  void work(int band);
  // Bands taken one after another by this thread's rasterizer until none is
  // left.
  void drawPieces(Rasterizer* r);
};
