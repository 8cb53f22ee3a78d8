#include "member_extraction.h"

#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>

#include <sys/resource.h>

#include "byte_sink.h"
#include "coff.h"
#include "diagnostics.h"
#include "file_identity.h"
#include "output_set.h"
#include "replacement_file.h"
#include "safe_member_name.h"
#include "same_file.h"

namespace {

const char* const kContext = "Archiver::cmdExtract";

// Descriptors kept for what the program opens besides the members' files.
constexpr rlim_t kOtherFiles = 128;

enum class Step { write, writtenBefore, unsafeName, theLibrary };

// An image gathered in memory.
class GatherSink : public ByteSink {
 public:
  bool put(const uint8_t* bytes, size_t length) override {
    cBytes.insert(cBytes.end(), bytes, bytes + length);
    return true;
  }
  std::vector<uint8_t> cBytes;
};

// The bytes the member's file gets.
std::vector<uint8_t> extractedBytes(LibraryImage& library, LibraryImage::Member& member) {
  if (!member.object) {
    std::vector<uint8_t> buffer;
    const std::span<const uint8_t> bytes = library.bytesOf(member, buffer);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
  }
  member.object->layout();
  GatherSink sink;
  member.object->write(sink);
  return sink.cBytes;
}

// What becomes of each member asked for. Two of one file are refused (the
// first such pair reported, as the converters report theirs) unless they
// are one member or write the same bytes, as a library made from one
// object named twice holds: answers false.
bool planSteps(LibraryImage& library, const std::vector<size_t>& positions,
               std::vector<Step>& steps) {
  FileIdentities identities;
  const std::optional<std::string> libraryFile = identities.of(library.cName);
  std::unordered_map<std::string, size_t> firstOfFile;  // the first step into each file
  for (size_t k = 0; k < positions.size(); ++k) {
    LibraryImage::Member& member = library.cMembers[positions[k]];
    if (!isSafeMemberName(member.name)) {
      steps[k] = Step::unsafeName;
      continue;
    }
    const std::optional<std::string> file = identities.of(member.name);
    if (!file) continue;  // a device or a pipe takes any number of writes
    if (file == libraryFile) {
      steps[k] = Step::theLibrary;
      continue;
    }
    const auto [earlier, fresh] = firstOfFile.emplace(*file, k);
    if (fresh) continue;
    LibraryImage::Member& first = library.cMembers[positions[earlier->second]];
    if (&first == &member || extractedBytes(library, first) == extractedBytes(library, member)) {
      steps[k] = Step::writtenBefore;
      continue;
    }
    reportError(kContext, outputOverOutputText(first.name, member.name));
    return false;
  }
  return true;
}

// A member written where it stands (its folder takes no new file) keeps its
// file open until the set lands: the limit on open files is raised, as far
// as the system allows, where it is too low for them all.
void allowOpenFiles(size_t outputs) {
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return;
  const rlim_t wanted = static_cast<rlim_t>(outputs) + kOtherFiles;
  if (limit.rlim_cur >= wanted) return;
  limit.rlim_cur =
      limit.rlim_max == RLIM_INFINITY || limit.rlim_max > wanted ? wanted : limit.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

// A member kept as its bytes goes out as those bytes, which are the image
// its object would write; any other is laid out afresh (the time stamp
// kept), so that the file describes itself even when the member's image
// had its blocks in another order.
int writeMember(std::FILE* file, LibraryImage& library, LibraryImage::Member& member,
                std::vector<uint8_t>& buffer) {
  if (member.object) {
    member.object->layout();
    return member.object->writeInto(file);
  }
  const std::span<const uint8_t> bytes = library.bytesOf(member, buffer);
  if (bytes.empty()) return 0;
  return Coff::writeImage(file, member.name, bytes, [&] { return library.parse(member); });
}

}  // namespace

int extractMembers(LibraryImage& library, const std::vector<size_t>& positions) {
  std::vector<Step> steps(positions.size(), Step::write);
  if (!planSteps(library, positions, steps)) return 0;
  allowOpenFiles(positions.size());
  OutputSet outputs;
  std::vector<uint8_t> buffer;
  int result = 1;
  for (size_t k = 0; k < positions.size(); ++k) {
    LibraryImage::Member& member = library.cMembers[positions[k]];
    if (steps[k] == Step::unsafeName) {
      reportError(kContext, "'", member.name, "' is not a safe member name to extract.");
      result = 0;
      continue;
    }
    if (steps[k] == Step::theLibrary) {
      // The library holds the user's only copy of every member.
      reportError(kContext, outputOverInputText(member.name, library.cName));
      result = 0;
      continue;
    }
    if (!isQuiet()) std::printf("Extracting member '%s'.\n", member.name.c_str());
    if (steps[k] == Step::writtenBefore) continue;
    // The library outlives the set: its member's name is named, not copied.
    const std::string* name = &member.name;
    ReplacementFile& file = outputs.add([name] { Coff::reportOpenFailure(*name); });
    // A member that cannot be written ends the run, and nothing lands.
    if (!file.open(member.name)) {
      Coff::reportOpenFailure(member.name);
      return 0;
    }
    if (!writeMember(file.file(), library, member, buffer)) return 0;
    // Closed at once: a library's members would otherwise hold a
    // descriptor each until the set lands.
    file.finishWriting();
  }
  return outputs.commitAll() ? result : 0;
}
