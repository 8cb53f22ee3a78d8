#include "each_at_once.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace {

constexpr unsigned kMostThreads = 8;

}  // namespace

void eachAtOnce(size_t count, size_t leastForThreads, const std::function<void(size_t)>& step) {
  const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, kMostThreads);
  if (count < leastForThreads || count < 2 || threads == 1) {
    for (size_t i = 0; i < count; ++i) step(i);
    return;
  }
  std::atomic<size_t> next{0};
  const auto work = [&] {
    for (size_t i = next++; i < count; i = next++) step(i);
  };
  std::vector<std::thread> workers;
  const size_t started = std::min<size_t>(threads, count);
  for (size_t t = 1; t < started; ++t) workers.emplace_back(work);
  work();
  for (std::thread& worker : workers) worker.join();
}

size_t firstFailure(size_t count, bool inOrder, size_t leastForThreads,
                    const std::function<bool(size_t)>& step) {
  if (inOrder || count < leastForThreads) {
    for (size_t i = 0; i < count; ++i)
      if (!step(i)) return i;
    return count;
  }
  std::vector<char> failed(count, 0);
  eachAtOnce(count, leastForThreads, [&](size_t i) { failed[i] = step(i) ? 0 : 1; });
  for (size_t i = 0; i < count; ++i)
    if (failed[i]) return i;
  return count;
}
