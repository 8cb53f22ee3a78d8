#include "unnamed_temporary.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>

#include "temporary_file.h"
#include "writer_system_calls.h"

namespace {

// Descriptors left free for what the program opens besides the unnamed
// files, which stay open until their set lands.
constexpr int kSpareDescriptors = 64;

// The limit is looked up once, and again only when a descriptor reaches the
// one seen last, as a program may raise it meanwhile.
bool leavesSpareDescriptors(int descriptor) {
  static rlim_t known = 0;
  const rlim_t wanted = static_cast<rlim_t>(descriptor) + kSpareDescriptors;
  if (wanted < known) return true;
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
  known = limit.rlim_cur;
  return limit.rlim_cur == RLIM_INFINITY || wanted < known;
}

// Whether a file's own descriptor can be named directly; where the system
// refuses that to us, the name of the descriptor's entry in /proc can.
bool gByDescriptorRefused = false;

// An older system names an unnamed file by its descriptor alone only for
// the superuser, and otherwise through /proc: without /proc, no file is
// made that might not be named, and the outputs get named temporaries.
bool namingIsSure() {
  static const bool sure = ::access("/proc/self/fd", X_OK) == 0;
  return sure;
}

#if defined(__GLIBC__)
// The stream over an unnamed file is one of the C library's streams over
// our own functions: closing it leaves the descriptor open for the naming,
// and making it asks the system nothing, where a second descriptor for a
// plain stream costs three calls more for every output. The descriptor is
// the stream's cookie.
int descriptorOf(void* cookie) { return static_cast<int>(reinterpret_cast<intptr_t>(cookie)); }

// The whole piece, or how much of it the file took before it failed (the
// stream counts a short write as its error).
ssize_t writeWhole(void* cookie, const char* bytes, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t taken = ::write(descriptorOf(cookie), bytes + done, size - done);
    if (taken < 0 && errno == EINTR) continue;
    if (taken <= 0) break;
    done += static_cast<size_t>(taken);
  }
  return static_cast<ssize_t>(done);
}

int seekTo(void* cookie, off64_t* offset, int whence) {
  const off64_t reached = ::lseek64(descriptorOf(cookie), *offset, whence);
  if (reached < 0) return -1;
  *offset = reached;
  return 0;
}

int leaveOpen(void*) { return 0; }

std::FILE* streamOver(int descriptor, bool) {
  const cookie_io_functions_t functions = {nullptr, writeWhole, seekTo, leaveOpen};
  return ::fopencookie(reinterpret_cast<void*>(static_cast<intptr_t>(descriptor)), "w", functions);
}
#else
// Elsewhere a plain stream over a second descriptor, which its closing
// takes along.
std::FILE* streamOver(int descriptor, bool textMode) {
  const int second = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
  if (second < 0) return nullptr;
  std::FILE* file = ::fdopen(second, textMode ? "w" : "wb");
  if (file == nullptr) ::close(second);
  return file;
}
#endif

}  // namespace

UnnamedTemporary createUnnamedBeside(const std::string& target, bool textMode) {
  UnnamedTemporary made;
#ifdef O_TMPFILE
  if (!namingIsSure()) return made;
  const int descriptor = writerSystemCalls().openUnnamed(folderOf(target).c_str(),
                                                        O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (descriptor < 0) return made;
  std::FILE* file = leavesSpareDescriptors(descriptor) ? streamOver(descriptor, textMode) : nullptr;
  if (file == nullptr) {
    ::close(descriptor);
    return made;
  }
  made.file = file;
  made.descriptor = descriptor;
#else
  (void)target, (void)textMode;
#endif
  return made;
}

int nameUnnamed(int descriptor, const std::string& target) {
#ifdef AT_EMPTY_PATH
  WriterSystemCalls& calls = writerSystemCalls();
  if (!gByDescriptorRefused) {
    if (calls.linkat(descriptor, "", AT_FDCWD, target.c_str(), AT_EMPTY_PATH) == 0) return 1;
    if (errno != ENOENT && errno != EPERM) return 0;
  }
  const std::string entry = "/proc/self/fd/" + std::to_string(descriptor);
  if (calls.linkat(AT_FDCWD, entry.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) != 0)
    return 0;
  gByDescriptorRefused = true;
  return 1;
#else
  (void)descriptor, (void)target;
  return 0;
#endif
}

std::string nameUnnamedBeside(int descriptor, const std::string& target) {
  return makeTemporaryBeside(target, [descriptor](const std::string& name) {
    return nameUnnamed(descriptor, name) ? 0 : errno != 0 ? errno : EIO;
  });
}

void dropUnnamed(int& descriptor) {
  if (descriptor >= 0) ::close(descriptor);
  descriptor = -1;
}
