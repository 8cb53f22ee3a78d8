#include "objects_at_once.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "diagnostics.h"

namespace {

// Fewer objects than this are read by the caller alone.
constexpr size_t kObjectsForThreads = 32;
constexpr unsigned kMostThreads = 8;

// The object at `path` when reading and checking it reported nothing.
std::unique_ptr<Coff> readQuietly(const std::string& path) {
  SilentReports reports;
  try {
    std::unique_ptr<Coff> object = Coff::make(path);
    if (object && object->verify() != 0 && !reports.any()) return object;
  } catch (const SilencedFatal&) {
    // The caller's own read of the file makes the fatal report.
  }
  return nullptr;
}

}  // namespace

std::vector<std::unique_ptr<Coff>> readObjectsAtOnce(const std::vector<std::string>& paths) {
  std::vector<std::unique_ptr<Coff>> objects(paths.size());
  if (paths.size() < kObjectsForThreads) return objects;
  const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, kMostThreads);
  std::atomic<size_t> next{0};
  const auto work = [&] {
    for (size_t i = next++; i < paths.size(); i = next++) objects[i] = readQuietly(paths[i]);
  };
  std::vector<std::thread> workers;
  for (unsigned t = 1; t < threads; ++t) workers.emplace_back(work);
  work();
  for (std::thread& worker : workers) worker.join();
  return objects;
}
