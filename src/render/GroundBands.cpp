/*
 * Publishes one drawing job at a time to a fixed set of threads and waits for them all. Raising
 * the generation under the lock wakes the workers; each takes the job once, draws, then lowers the
 * pending count the caller waits on. Runs must not overlap, since they share these fields.
 */
#include "GroundBands.h"

GroundBands::GroundBands(Game::Surface* screen, int count)
    : generation(0), pending(0), stopping(false), job(nullptr), context(nullptr) {
  if (count < 1) count = 1;
  if (count > MaxBands) count = MaxBands;
  for (int k = 0; k < count; k++) rasterizers.push_back(std::make_unique<Rasterizer>(screen));
  // Started only once the rasterizer vector is complete, because workers index it without the
  // lock.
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
  for (int k = 0; k < getCount(); k++) rasterizers[size_t(k)]->setRows(rows[k], rows[k + 1]);
  {
    std::lock_guard<std::mutex> guard(lock);
    job = _job;
    context = _context;
    pending = int(workers.size());
    generation++;
  }
  wake.notify_all();
  _job(_context, rasterizers[0].get());
  std::unique_lock<std::mutex> guard(lock);
  finished.wait(guard, [this] { return pending == 0; });
}

void GroundBands::work(int band) {
  // A thread that first gets the lock after run 1 was published still sees 1 != 0 and takes it.
  unsigned long long seen = 0;
  for (;;) {
    void (*todo)(void*, Rasterizer*);
    void* with;
    {
      std::unique_lock<std::mutex> guard(lock);
      wake.wait(guard, [&] { return stopping || generation != seen; });
      if (stopping) return;
      seen = generation;
      todo = job;
      with = context;
    }
    todo(with, rasterizers[size_t(band)].get());
    bool last;
    {
      std::lock_guard<std::mutex> guard(lock);
      last = --pending == 0;
    }
    if (last) finished.notify_one();
  }
}

// Reads the counts without the lock, so call it between runs.
unsigned long long GroundBands::pixelCount() const {
  unsigned long long n = 0;
  for (const auto& r : rasterizers) n += r->pixelCount;
  return n;
}
