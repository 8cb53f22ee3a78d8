#include "direct_output.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <iostream>
#include <utility>

#include "temporary_registry.h"
#include "writer_system_calls.h"

DirectOutput::DirectOutput(DirectOutput&& other) noexcept
    : cKind(std::exchange(other.cKind, Kind::None)),
      cFile(std::exchange(other.cFile, nullptr)),
      cGathered(std::move(other.cGathered)),
      cStreamName(std::move(other.cStreamName)),
      cDescriptor(std::exchange(other.cDescriptor, -1)),
      cOwned(std::exchange(other.cOwned, false)),
      cOldContent(std::move(other.cOldContent)),
      cOldKept(std::exchange(other.cOldKept, false)) {}

DirectOutput::~DirectOutput() { discard(); }

int DirectOutput::openInPlace(const std::string& name) {
  // No O_TRUNC: the old content stays until the new one lands. Read too:
  // the old content is kept, and a file system that cannot reserve room
  // has it reserved by reading and writing the file.
  return start(Kind::InPlace, ::open(name.c_str(), O_RDWR | O_CLOEXEC), true);
}

int DirectOutput::openStream(const std::string& name) {
  // Only asked now whether it may be written: opening a pipe waits for its
  // reader, who may be waiting for an output written before this one.
  if (::faccessat(AT_FDCWD, name.c_str(), W_OK, AT_EACCESS) != 0) return 0;
  if (!start(Kind::Stream, -1, true)) return 0;
  cStreamName = name;
  return 1;
}

int DirectOutput::useStandardStream(int descriptor) {
  return start(Kind::Standard, descriptor, false);
}

int DirectOutput::start(Kind kind, int descriptor, bool owned) {
  discard();
  if (kind != Kind::Stream && descriptor < 0) return 0;
  cKind = kind;
  cDescriptor = descriptor;
  cOwned = owned;
  cGathered = std::make_unique<Gathered>();
  cFile = ::open_memstream(&cGathered->bytes, &cGathered->length);
  if (cFile != nullptr) return 1;
  discard();
  return 0;
}

int DirectOutput::prepare() {
  if (cFile == nullptr || !isOpen()) return 0;
  const bool gathered = std::fclose(cFile) == 0;
  cFile = nullptr;
  if (!gathered) return 0;
  if (cKind != Kind::InPlace) return 1;
  return readOldContent() && fitsSizeLimit() && keepOldContent() && reserveRoom() ? 1 : 0;
}

// Read whole before a byte changes.
bool DirectOutput::readOldContent() {
  struct stat status {};
  if (::fstat(cDescriptor, &status) != 0 || status.st_size < 0) return false;
  cOldContent.resize(static_cast<size_t>(status.st_size));
  size_t done = 0;
  while (done < cOldContent.size()) {
    const ssize_t got = ::pread(cDescriptor, cOldContent.data() + done, cOldContent.size() - done,
                                static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += static_cast<size_t>(got);
  }
  return true;
}

// Entered for the signal handler, so that any road that ends the run can
// write it back.
bool DirectOutput::keepOldContent() {
  TerminationSignalsHeld held;
  cOldKept = rememberOldContent(cDescriptor, cOldContent.data(), cOldContent.size());
  return cOldKept;
}

// The limit stops every write past it, also one inside an old file that is
// already longer: a content past it could not be written whole, and an old
// content past it could not be written back.
bool DirectOutput::fitsSizeLimit() const {
  rlimit limit{};
  if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return true;
  const uint64_t most = static_cast<uint64_t>(limit.rlim_cur);
  return static_cast<uint64_t>(cGathered->length) <= most &&
         static_cast<uint64_t>(cOldContent.size()) <= most;
}

// The space is taken before the first byte is written, so that a full disk
// fails the write here, while the old content is whole. Reserving changes
// no existing byte; a length it adds is taken back with the old content.
bool DirectOutput::reserveRoom() {
  const size_t length = cGathered->length;
  if (length == 0) return true;
  WriterSystemCalls& calls = writerSystemCalls();
  if (calls.fallocate(cDescriptor, 0, 0, static_cast<off_t>(length)) == 0) return true;
  if (errno == EOPNOTSUPP || errno == ENOSYS) {
    // A file system that cannot reserve space takes the length it grows
    // by as written zeros.
    size_t done = cOldContent.size();
    static const char kZeros[4096] = {};
    while (done < length && ::lseek(cDescriptor, static_cast<off_t>(done), SEEK_SET) >= 0) {
      const size_t chunk = std::min(length - done, sizeof kZeros);
      const ssize_t taken = calls.write(cDescriptor, kZeros, chunk);
      if (taken < 0 && errno == EINTR) continue;
      if (taken <= 0) break;
      done += static_cast<size_t>(taken);
    }
    if (done >= length) return true;
  }
  restoreOldContent();
  return false;
}

int DirectOutput::land() {
  if (cFile != nullptr || !cGathered) return 0;
  if (cKind == Kind::InPlace) return landInPlace();
  if (cKind == Kind::Stream || cKind == Kind::Standard) return landStream();
  return 0;
}

int DirectOutput::landInPlace() {
  if (cDescriptor < 0 || !cOldKept) return 0;
  // A signal that ends the program waits for the file to be whole.
  TerminationSignalsHeld held;
  const int written =
      ::lseek(cDescriptor, 0, SEEK_SET) == 0 && writeAll() &&
      writerSystemCalls().ftruncate(cDescriptor, static_cast<off_t>(cGathered->length)) == 0;
  if (!written) restoreOldContent();
  return written;
}

int DirectOutput::landStream() {
  if (cKind == Kind::Stream) {
    // Opened now, as a redirection opens it: a pipe waits for its reader,
    // and a signal meanwhile ends the run with every file old.
    do {
      cDescriptor = ::open(cStreamName.c_str(), O_WRONLY | O_CLOEXEC);
    } while (cDescriptor < 0 && errno == EINTR);
    if (cDescriptor < 0) return 0;
  }
  // Behind whatever the program printed before.
  std::cout.flush();
  std::fflush(stdout);
  std::fflush(stderr);
  const int written = writeAll();
  closeDescriptor();
  cGathered.reset();
  return written;
}

// Every chunk until the whole content is taken: a write that takes part
// of it (a file size limit, a signal) is followed by one for the rest.
int DirectOutput::writeAll() {
  size_t done = 0;
  const Gathered& content = *cGathered;
  while (done < content.length) {
    const ssize_t taken =
        writerSystemCalls().write(cDescriptor, content.bytes + done, content.length - done);
    if (taken < 0 && errno == EINTR) continue;
    if (taken <= 0) return 0;
    done += static_cast<size_t>(taken);
  }
  return 1;
}

void DirectOutput::undo() {
  if (cKind == Kind::InPlace) restoreOldContent();
}

void DirectOutput::settle() {
  if (cOldKept) {
    TerminationSignalsHeld held;
    forgetOldContent(cDescriptor);
    cOldKept = false;
  }
  discard();
}

// Written back whatever happened since it was kept: the bytes that are
// already there are written as they are.
void DirectOutput::restoreOldContent() {
  if (!cOldKept) return;
  TerminationSignalsHeld held;
  ::restoreOldContent(cDescriptor, cOldContent.data(), cOldContent.size());
}

void DirectOutput::discard() {
  if (cFile != nullptr) std::fclose(cFile);
  cFile = nullptr;
  if (cOldKept) {
    TerminationSignalsHeld held;
    ::restoreOldContent(cDescriptor, cOldContent.data(), cOldContent.size());
    forgetOldContent(cDescriptor);
    cOldKept = false;
  }
  cOldContent = std::vector<char>();
  closeDescriptor();
  cGathered.reset();
  cStreamName.clear();
  cKind = Kind::None;
}

void DirectOutput::closeDescriptor() {
  if (cDescriptor >= 0 && cOwned) ::close(cDescriptor);
  cDescriptor = -1;
  cOwned = false;
}
