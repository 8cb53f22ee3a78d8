// The output object and the map file: never written over an input or over
// each other, and never replacing an old file unless the link succeeded.
// Outputs that cannot be written leave the old output and the old map.
#include <future>
#include <optional>
#include <system_error>

#include "debug_switches.h"
#include "diagnostics.h"
#include "linker.h"
#include "map_file.h"
#include "output_set.h"
#include "same_file.h"
#include "temporary_registry.h"

namespace {

// Outputs with fewer symbols have their map composed in its place: a small
// map is not worth a thread.
constexpr size_t kSymbolsForThread = 8192;

}  // namespace

int Linker::checkOutputFiles(std::string& error) const {
  std::list<std::string> inputs = cObjectFile;
  inputs.insert(inputs.end(), cLibraryFile.begin(), cLibraryFile.end());
  inputs.insert(inputs.end(), cCommandFiles.begin(), cCommandFiles.end());
  if (const std::string* input = sameFileAmong(cOutputFile, inputs)) {
    error = outputOverInputText(cOutputFile, *input);
    return 0;
  }
  if (cMapFile.empty()) return 1;
  const std::string* other = sameFileAmong(cMapFile, inputs);
  // Also one pipe or terminal: its reader would get both run together.
  if (other == nullptr && isSameOutput(cMapFile, cOutputFile)) other = &cOutputFile;
  if (other == nullptr) return 1;
  error = "the map file '" + cMapFile + "' is the same file as '" + *other + "'.";
  return 0;
}

int Linker::writeOutputFiles() {
  // The map's text is composed on another thread while the output is
  // written: it only reads the output, and the writer changes nothing of
  // it that the map reads. A traced map is composed in its place in order.
  std::future<std::string> map;
  if (!cMapFile.empty()) {
    const uint32_t programAddresses = programSize();
    const bool apart = !traceOn("MapFile::write") && cOutput.cSymTbl.size() >= kSymbolsForThread;
    const auto launch = apart ? std::launch::async : std::launch::deferred;
    const auto compose = [this, programAddresses] {
      return MapFile::compose(cOutput, programAddresses);
    };
    try {
      // The thread starts with the termination signals held, as the
      // helper threads do.
      const std::optional<TerminationSignalsHeld> held =
          apart ? std::make_optional<TerminationSignalsHeld>() : std::nullopt;
      map = std::async(launch, compose);
    } catch (const std::system_error&) {
      // No thread to be had: composed in its place.
      map = std::async(std::launch::deferred, compose);
    }
  }
  // Both are written whole before either replaces its old file, so that a
  // map that cannot be written leaves the old output as it was.
  OutputSet outputs;
  if (!cOutput.write(outputs)) return 0;
  if (!cMapFile.empty() && !MapFile().write(outputs, cMapFile, map.get())) return 0;
  return outputs.commitAll();
}
