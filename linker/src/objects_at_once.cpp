#include "objects_at_once.h"

#include "diagnostics.h"
#include "each_at_once.h"

namespace {

// Fewer objects than this are read by the caller alone.
constexpr size_t kObjectsForThreads = 32;

// The object at `path` when reading and checking it reported nothing.
std::unique_ptr<Coff> readQuietly(const std::string& path) {
  SilentReports reports;
  try {
    std::unique_ptr<Coff> object = readObject(path);
    if (object && object->verify() != 0 && !reports.any()) return object;
  } catch (const SilencedFatal&) {
    // The caller's own read of the file makes the fatal report.
  }
  return nullptr;
}

}  // namespace

std::unique_ptr<Coff> readObject(const std::string& path) {
  return Coff::make(path, kMostHeldInputBytes);
}

std::vector<std::unique_ptr<Coff>> readObjectsAtOnce(const std::vector<std::string>& paths) {
  std::vector<std::unique_ptr<Coff>> objects(paths.size());
  if (paths.size() < kObjectsForThreads) return objects;
  eachAtOnce(paths.size(), kObjectsForThreads,
             [&](size_t i) { objects[i] = readQuietly(paths[i]); });
  return objects;
}
