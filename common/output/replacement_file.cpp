#include "replacement_file.h"

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <utility>

#include "same_file.h"
#include "temporary_file.h"
#include "unnamed_temporary.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef __linux__
#include <linux/magic.h>
#include <sys/vfs.h>
#endif

namespace fs = std::filesystem;

namespace {

// A missing file can be created only in a folder that exists.
bool folderExists(const std::string& name) {
  const fs::path folder = fs::path(name).parent_path();
  std::error_code error;
  return folder.empty() || fs::is_directory(folder, error);
}

// A plain open for writing refuses a directory, an existing file that may
// not be written, a name it cannot look up (a loop of links) and a missing
// file whose folder is missing too. `found` is what resolving the name
// found at its end; a link there (a chain that does not end) is looked up
// again.
bool mayReplace(const std::string& name, const FoundFile& found) {
  if (found.exists && S_ISLNK(found.status.st_mode)) {
    std::error_code error;
    fs::file_status status = fs::status(name, error);
    if (status.type() == fs::file_type::none) return false;
    if (!fs::exists(status)) return folderExists(name);
    if (fs::is_directory(status)) return false;
  } else {
    if (!found.exists) return folderExists(name);
    if (S_ISDIR(found.status.st_mode)) return false;
  }
  std::FILE* existing = std::fopen(name.c_str(), "r+b");
  if (existing == nullptr) return false;
  std::fclose(existing);
  return true;
}

// The program's own standard output (1) or error (2) when `status` is
// that file; -1 otherwise. Written through its descriptor, such an output
// follows what the program printed, and nothing replaces the file the
// shell opened for it.
int standardStreamOf(const struct stat& status) {
  for (const int descriptor : {1, 2}) {
    struct stat standard {};
    if (::fstat(descriptor, &standard) == 0 && standard.st_dev == status.st_dev &&
        standard.st_ino == status.st_ino)
      return descriptor;
  }
  return -1;
}

// A temporary that will be moved over an existing file has its written
// blocks placed on the disk before the move: moving a new file over an old
// one makes ext4 place any it has not placed yet inside the move, one
// write-out that costs a large output milliseconds. Reserving the blocks
// the content already fills changes no byte and no length; where that
// fails, the move places them as before. Only there: another file system
// may write the content out to reserve it. The content is flushed first,
// so that its length is the file's: false when the file did not take it
// whole, which fails the write (a stream that lost its buffered bytes this
// way would close without an error).
bool flushAndPlaceBlocks(std::FILE* file) {
  if (std::fflush(file) != 0) return false;
#ifdef __linux__
  struct statfs system {};
  struct stat status {};
  const int descriptor = ::fileno(file);
  if (::fstatfs(descriptor, &system) == 0 && system.f_type == EXT4_SUPER_MAGIC &&
      ::fstat(descriptor, &status) == 0 && status.st_size > 0)
    (void)::fallocate(descriptor, 0, 0, status.st_size);
#endif
  return true;
}

// The caller's step before a file is written where it stands: none, or its
// true, lets the write go on.
bool allows(const std::function<bool()>& step) { return !step || step(); }

// A file rewritten in place keeps its permissions; so does its replacement.
// `kept` saw the target when the set was prepared; a target that was a
// link then (a chain that does not end) is looked up again.
void keepPermissions(const std::string& target, const KeptOriginal& kept,
                     const std::string& replacement) {
  const struct stat* old = kept.oldStatus();
  if (old != nullptr && !S_ISLNK(old->st_mode)) {
    ::chmod(replacement.c_str(), old->st_mode & 07777);
    return;
  }
  if (old == nullptr) return;
  std::error_code error;
  fs::file_status status = fs::status(target, error);
  if (!error && fs::exists(status)) fs::permissions(replacement, status.permissions(), error);
}

}  // namespace

ReplacementFile::ReplacementFile(ReplacementFile&& other) noexcept
    : cTarget(std::move(other.cTarget)),
      cTempName(std::exchange(other.cTempName, std::string())),
      cFile(std::exchange(other.cFile, nullptr)),
      cUnnamed(std::exchange(other.cUnnamed, -1)),
      cFinished(std::exchange(other.cFinished, Finished::no)),
      cDirect(std::move(other.cDirect)),
      cOriginal(std::move(other.cOriginal)),
      cLanded(std::exchange(other.cLanded, false)),
      cReplacesFile(other.cReplacesFile),
      cKeepWhole(other.cKeepWhole) {}

ReplacementFile::~ReplacementFile() { discard(); }

int ReplacementFile::open(const std::string& name, bool textMode,
                          const std::function<bool()>& beforeWritingInPlace) {
  discard();
  cReplacesFile = false;
  FoundFile found;
  if (!resolveFileBehind(name, cTarget, found)) return 0;
  // A pipe, a device, or the file behind the program's own output: written
  // where it stands, as a plain open would, found by the name itself (a
  // link that the system makes up, such as a descriptor's, is no path).
  // A name that is no link was seen whole by its resolution.
  const bool seen = !found.throughLink && !(found.exists && S_ISLNK(found.status.st_mode));
  struct stat status = found.status;
  if (seen ? found.exists : ::stat(name.c_str(), &status) == 0) {
    const int standard = standardStreamOf(status);
    if (standard >= 0)
      return allows(beforeWritingInPlace) && writeDirectly(cDirect.useStandardStream(standard));
    if (!S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode))
      return allows(beforeWritingInPlace) && writeDirectly(cDirect.openStream(name));
  }
  if (!mayReplace(cTarget, found)) return 0;
  cReplacesFile = found.exists && S_ISREG(found.status.st_mode);
  if (!found.exists) {
    const UnnamedTemporary unnamed = createUnnamedBeside(cTarget, textMode);
    cFile = unnamed.file;
    cUnnamed = unnamed.descriptor;
    if (cFile != nullptr) return 1;
  }
  Temporary temporary = createTemporaryBeside(cTarget, textMode);
  cFile = temporary.file;
  cTempName = std::move(temporary.name);
  if (cFile != nullptr) return 1;
  // A folder that refuses new files is the one reason to write in place:
  // after any other failure the old file is not put at risk.
  if (cKeepWhole || !folderTakesNoNewFile(temporary.failure)) return 0;
  return allows(beforeWritingInPlace) && writeDirectly(cDirect.openInPlace(cTarget));
}

int ReplacementFile::writeDirectly(int opened) {
  if (!opened) return 0;
  cFile = cDirect.file();
  return 1;
}

void ReplacementFile::writeUnbuffered() {
  if (cFile != nullptr && !cDirect.isOpen()) std::setvbuf(cFile, nullptr, _IONBF, 0);
}

int ReplacementFile::writeText(const std::string& text) {
  if (cFile == nullptr) return 0;
  return std::fwrite(text.data(), 1, text.size(), cFile) == text.size() ? 1 : 0;
}

int ReplacementFile::prepare() {
  if (cDirect.isOpen()) {
    cFile = nullptr;
    if (cDirect.prepare()) return 1;
    discard();
    return 0;
  }
  finishWriting();
  const bool closed = std::exchange(cFinished, Finished::no) == Finished::whole;
  // A temporary with no name lands only where no file stands (see land):
  // nothing is there to keep.
  if (closed && (cUnnamed >= 0 ? cOriginal.keepNone() : cOriginal.keep(cTarget))) return 1;
  discard();
  return 0;
}

int ReplacementFile::landUnnamed() {
  const int unnamed = std::exchange(cUnnamed, -1);
  int landed = nameUnnamed(unnamed, cTarget);
  // A file came to the target after it was opened: it is kept and the new
  // content moved over it, as over a file that stood there from the start.
  if (!landed && errno == EEXIST && cOriginal.keep(cTarget)) {
    cTempName = nameUnnamedBeside(unnamed, cTarget);
    landed = !cTempName.empty() && landTemporary();
  }
  ::close(unnamed);
  return landed;
}

void ReplacementFile::finishWriting() {
  if (cDirect.isOpen() || cFile == nullptr) return;
  const bool flushed = !cReplacesFile || flushAndPlaceBlocks(cFile);
  const bool closed = std::fclose(cFile) == 0 && flushed;
  cFile = nullptr;
  cFinished = closed ? Finished::whole : Finished::cutShort;
}

int ReplacementFile::land() {
  if (cDirect.isOpen()) {
    cLanded = cDirect.land() != 0;
  } else if (cUnnamed >= 0) {
    cLanded = landUnnamed() != 0;
  } else if (!cTempName.empty()) {
    cLanded = landTemporary() != 0;
  }
  return cLanded ? 1 : 0;
}

int ReplacementFile::landTemporary() {
  keepPermissions(cTarget, cOriginal, cTempName);
  const std::string temporary = std::exchange(cTempName, std::string());
  return moveTemporaryOver(temporary, cTarget);
}

int ReplacementFile::undo() {
  if (!std::exchange(cLanded, false)) return 1;
  if (!cDirect.isOpen()) return cOriginal.putBack(cTarget);
  cDirect.undo();
  return 1;
}

void ReplacementFile::settle() {
  cLanded = false;
  cOriginal.release();
  cDirect.settle();
}

int ReplacementFile::commit() {
  if (!prepare() || !land()) return 0;
  settle();
  return 1;
}

void ReplacementFile::discard() {
  cLanded = false;
  cOriginal.release();
  if (!cDirect.isOpen() && cFile != nullptr) std::fclose(cFile);
  cFile = nullptr;
  cFinished = Finished::no;
  cDirect.discard();
  dropUnnamed(cUnnamed);
  discardTemporary(cTempName);
  cTempName.clear();
}
