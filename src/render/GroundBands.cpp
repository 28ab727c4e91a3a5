/*
 * Runs a job over bands of rows on a fixed set of threads. A run is published under the lock and
 * marked by a new generation; the workers and the calling thread then draw bands off a shared
 * counter until it runs out. Each start needs its finish before the next start.
 */
#include "GroundBands.h"

GroundBands::GroundBands(Game::Surface* screen, int count)
    : generation(0), pending(0), stopping(false), job(nullptr), context(nullptr), bandRows(), pieceCount(0),
      nextPiece(0) {
  if (count < 1) count = 1;
  if (count > MaxBands) count = MaxBands;
  for (int k = 0; k < count; k++) rasterizers.push_back(std::make_unique<Rasterizer>(screen));
  // Workers count from 1 because rasterizer 0 serves the calling thread; all rasterizers exist
  // before a thread can index them.
  for (int k = 1; k < count; k++) workers.emplace_back(&GroundBands::work, this, k);
}

GroundBands::~GroundBands() {
  {
    std::lock_guard<std::mutex> guard(lock);
    stopping = true;
  }
  wake.notify_all();
  for (std::thread& t : workers) t.join();
}

void GroundBands::run(const int* rows, void (*_job)(void*, Rasterizer*), void* _context) {
  runPieces(rows, getCount(), _job, _context);
}

void GroundBands::runPieces(const int* rows, int pieces, void (*_job)(void*, Rasterizer*), void* _context) {
  start(rows, pieces, _job, _context);
  finish();
}

void GroundBands::start(const int* rows, int pieces, void (*_job)(void*, Rasterizer*), void* _context) {
  if (pieces < 1) pieces = 0;
  if (pieces > MaxPieces) pieces = MaxPieces;
  {
    std::lock_guard<std::mutex> guard(lock);
    // N bands have N + 1 edges. They are copied, so rows may go after start returns, but the
    // context must live until finish does.
    for (int k = 0; k <= pieces && pieces > 0; k++) bandRows[k] = rows[k];
    pieceCount = pieces;
    nextPiece.store(0, std::memory_order_relaxed);
    job = _job;
    context = _context;
    pending = int(workers.size());
    generation++;
  }
  wake.notify_all();
}

void GroundBands::finish() {
  drawPieces(rasterizers[0].get());
  std::unique_lock<std::mutex> guard(lock);
  finished.wait(guard, [this] { return pending == 0; });
}

void GroundBands::drawPieces(Rasterizer* r) {
  for (;;) {
    // Relaxed order is enough: the increment hands out each index once, and the lock publishes the
    // rest.
    const int k = nextPiece.fetch_add(1, std::memory_order_relaxed);
    if (k >= pieceCount) return;
    r->setRows(bandRows[k], bandRows[k + 1]);
    job(context, r);
  }
}

void GroundBands::work(int band) {
  unsigned long long seen = 0;
  for (;;) {
    {
      std::unique_lock<std::mutex> guard(lock);
      // Comparing generations keeps a worker from repeating a run, and lets one that starts late
      // still find it.
      wake.wait(guard, [&] { return stopping || generation != seen; });
      if (stopping) return;
      seen = generation;
    }
    // What the run handed out was written under the lock, before the
    // generation changed, and stays until every worker is done.
    drawPieces(rasterizers[size_t(band)].get());
    bool last;
    {
      std::lock_guard<std::mutex> guard(lock);
      // Counts workers, not bands: even one that found no band left must report before finish
      // returns.
      last = --pending == 0;
    }
    if (last) finished.notify_one();
  }
}

unsigned long long GroundBands::pixelCount() const {
  unsigned long long n = 0;
  for (const auto& r : rasterizers) n += r->pixelCount;
  return n;
}
