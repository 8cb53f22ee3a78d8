// The threads are started once, on the first work that wants them, and
// then wait for work for the rest of the run. The calling thread takes items
// itself and waits only for items that another thread has begun: on a busy
// machine a helper thread may get no processor for a while, and the work
// must not wait for it to wake merely to find nothing left to do.
#include "each_at_once.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "diagnostics.h"
#include "temporary_registry.h"

namespace {

constexpr unsigned kMostThreads = 8;

// Set while a thread runs a step: work that a step itself hands out runs
// on that thread, in order.
thread_local bool inStep = false;

// One piece of work: its items are taken one by one by whichever thread
// comes first.
struct Work {
  const std::function<void(size_t)>* step = nullptr;
  size_t count = 0;
  std::atomic<size_t> next{0};
  std::atomic<size_t> finished{0};
};

class Helpers {
 public:
  explicit Helpers(unsigned threads) {
    try {
      for (unsigned t = 0; t < threads; ++t) std::thread([this] { serve(); }).detach();
    } catch (const std::system_error&) {
      // Fewer helpers, or none: the calling thread takes every item left.
    }
  }

  void run(size_t count, const std::function<void(size_t)>& step) {
    const std::lock_guard<std::mutex> one(cOneAtATime);
    auto work = std::make_shared<Work>();
    work->step = &step;
    work->count = count;
    {
      const std::lock_guard<std::mutex> lock(cLock);
      cWork = work;
      ++cGeneration;
    }
    cWake.notify_all();
    takeItems(*work);
    std::unique_lock<std::mutex> lock(cLock);
    cDone.wait(lock, [&] { return work->finished.load() == count; });
    cWork.reset();
  }

 private:
  // Items until none is left; the last one finished tells the caller.
  void takeItems(Work& work) {
    inStep = true;
    for (size_t i = work.next++; i < work.count; i = work.next++) {
      (*work.step)(i);
      if (++work.finished == work.count) {
        const std::lock_guard<std::mutex> lock(cLock);
        cDone.notify_all();
      }
    }
    inStep = false;
  }

  [[noreturn]] void serve() {
    uint64_t seen = 0;
    for (;;) {
      std::shared_ptr<Work> work;
      {
        std::unique_lock<std::mutex> lock(cLock);
        cWake.wait(lock, [&] { return cGeneration != seen; });
        seen = cGeneration;
        work = cWork;
      }
      if (work) takeItems(*work);
    }
  }

  std::mutex cOneAtATime;
  std::mutex cLock;
  std::condition_variable cWake;
  std::condition_variable cDone;
  std::shared_ptr<Work> cWork;
  uint64_t cGeneration = 0;
};

// The helpers of the run, started on first use and never stopped: they wait
// for work until the process ends. They start with the termination signals
// held and keep them held, so that such a signal always comes to the
// program's own thread, which holds it while its outputs land.
Helpers& helpers(unsigned threads) {
  static Helpers* const running = [threads] {
    const TerminationSignalsHeld held;
    return new Helpers(threads);
  }();
  return *running;
}

}  // namespace

void eachAtOnce(size_t count, size_t leastForThreads, const std::function<void(size_t)>& step) {
  if (count < leastForThreads || count < 2 || inStep) {
    for (size_t i = 0; i < count; ++i) step(i);
    return;
  }
  // Asked once: the answer is read from the system each time.
  static const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, kMostThreads);
  if (threads == 1) {
    for (size_t i = 0; i < count; ++i) step(i);
    return;
  }
  helpers(threads - 1).run(count, step);
}

size_t firstFailure(size_t count, bool inOrder, size_t leastForThreads,
                    const std::function<bool(size_t)>& step) {
  if (inOrder || count < leastForThreads) {
    for (size_t i = 0; i < count; ++i)
      if (!step(i)) return i;
    return count;
  }
  enum : char { kPassed, kFailed, kReported };
  std::vector<char> outcome(count, kPassed);
  eachAtOnce(count, leastForThreads, [&](size_t i) {
    SilentReports reports;
    try {
      outcome[i] = step(i) ? kPassed : kFailed;
      if (reports.any()) outcome[i] = kReported;
    } catch (const SilencedFatal&) {
      outcome[i] = kReported;
    }
  });
  for (size_t i = 0; i < count; ++i) {
    // A step that reported runs again here, in order, where its reports
    // are made.
    if (outcome[i] == kReported) outcome[i] = step(i) ? kPassed : kFailed;
    if (outcome[i] == kFailed) return i;
  }
  return count;
}
