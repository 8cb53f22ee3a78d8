#include "library_at_once.h"

#include <cstring>
#include <filesystem>
#include <optional>
#include <span>
#include <system_error>
#include <vector>

#include "bounded_reader.h"
#include "coff.h"
#include "diagnostics.h"
#include "each_at_once.h"
#include "objects_at_once.h"

namespace {

// Fewer members than this are read one after another.
constexpr size_t kMembersForThreads = 64;

struct MemberImage {
  std::string name;
  uint64_t start;
  uint64_t length;  // as its header records it
};

// The members as their headers lay them out; none when a header records no
// length, or the members do not end exactly where the file does.
std::optional<std::vector<MemberImage>> memberImages(std::span<const uint8_t> bytes) {
  if (bytes.size() < ARCHIVE_MAGIC_LENGTH ||
      std::memcmp(bytes.data(), ARCHIVE_MAGIC, ARCHIVE_MAGIC_LENGTH) != 0)
    return std::nullopt;
  std::vector<MemberImage> images;
  uint64_t offset = ARCHIVE_MAGIC_LENGTH;
  while (offset != bytes.size()) {
    if (bytes.size() - offset < MemberHeader::SIZE) return std::nullopt;
    MemberHeader header;
    std::memcpy(&header, bytes.data() + offset, MemberHeader::SIZE);
    const uint64_t start = offset + MemberHeader::SIZE;
    const uint32_t length = header.getSize();
    if (length == 0 || header.sizeDisagreesWith(length) || bytes.size() - start < length)
      return std::nullopt;
    images.push_back({header.getName(), start, length});
    offset = start + length;
  }
  return images;
}

// The member parsed from its own bytes, when that made no report and took
// exactly the recorded length.
std::unique_ptr<Coff> parseQuietly(std::span<const uint8_t> bytes, const MemberImage& image) {
  const auto first = bytes.begin() + static_cast<std::ptrdiff_t>(image.start);
  BoundedReader source(
      std::vector<uint8_t>(first, first + static_cast<std::ptrdiff_t>(image.length)));
  SilentReports reports;
  try {
    uint64_t storedLength = 0;
    std::unique_ptr<Coff> member = Coff::make(source, 0, image.name, storedLength);
    if (member && storedLength == image.length && !reports.any()) return member;
  } catch (const SilencedFatal&) {
    // Read again one member after another, where the report is made.
  }
  return nullptr;
}

// The members of the library at `path`, or none when they are to be read
// one after another.
std::optional<std::vector<std::unique_ptr<Coff>>> membersAtOnce(const std::string& path) {
  // A file too short for that many member headers is read as it always
  // was, and only once.
  std::error_code unknown;
  const uintmax_t bytes = std::filesystem::file_size(path, unknown);
  if (unknown || bytes < kMembersForThreads * MemberHeader::SIZE) return std::nullopt;
  BoundedReader reader(path);
  {
    SilentReports reports;
    if (!reader.isOpen() || !reader.holdWholeFile(kMostHeldInputBytes)) return std::nullopt;
  }
  const std::span<const uint8_t> held = reader.heldBytes();
  const std::optional<std::vector<MemberImage>> images = memberImages(held);
  if (!images || images->size() < kMembersForThreads) return std::nullopt;
  std::vector<std::unique_ptr<Coff>> members(images->size());
  eachAtOnce(images->size(), kMembersForThreads,
             [&](size_t i) { members[i] = parseQuietly(held, (*images)[i]); });
  for (const auto& member : members)
    if (!member) return std::nullopt;
  return members;
}

}  // namespace

std::unique_ptr<Archive> readLibraryAtOnce(const std::string& path) {
  std::optional<std::vector<std::unique_ptr<Coff>>> members = membersAtOnce(path);
  if (!members) return Archive::make(path);
  auto library = std::make_unique<Archive>();
  library->cName = path;
  library->cMembers = std::move(*members);
  library->makeSymbols();
  return library;
}
