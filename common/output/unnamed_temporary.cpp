#include "unnamed_temporary.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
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

// The folder that holds `target` (a plain name is in the current one): the
// name up to its last slash, as the system splits it.
std::string folderOf(const std::string& target) {
  const size_t slash = target.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : target.substr(0, slash);
}

// Whether a file's own descriptor can be named directly; where the system
// refuses that to us, the name of the descriptor's entry in /proc can.
bool gByDescriptorRefused = false;

}  // namespace

UnnamedTemporary createUnnamedBeside(const std::string& target, bool textMode) {
  UnnamedTemporary made;
#ifdef O_TMPFILE
  const int descriptor = writerSystemCalls().openUnnamed(folderOf(target).c_str(),
                                                        O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (descriptor < 0) return made;
  const int written = leavesSpareDescriptors(descriptor) ? ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0)
                                                         : -1;
  std::FILE* file = written >= 0 ? ::fdopen(written, textMode ? "w" : "wb") : nullptr;
  if (file == nullptr) {
    if (written >= 0) ::close(written);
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
