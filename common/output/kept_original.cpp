#include "kept_original.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "temporary_file.h"
#include "temporary_registry.h"

namespace {

// A file mounted over its name (a bind mount) cannot be renamed over. The
// devices of the file and its folder do not tell: a layered file system
// may show a file's device below it.
bool isMountPoint(const std::string& target) {
#ifdef STATX_ATTR_MOUNT_ROOT
  struct statx extended {};
  if (::statx(AT_FDCWD, target.c_str(), AT_SYMLINK_NOFOLLOW, 0, &extended) == 0 &&
      (extended.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
      (extended.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0)
    return true;
#else
  (void)target;
#endif
  return false;
}

}  // namespace

bool renameOverWouldFail(const std::string& target, const struct stat& file) {
  struct stat folder {};
  const std::string folderName = folderOf(target);
  if (S_ISDIR(file.st_mode) || ::stat(folderName.c_str(), &folder) != 0) return true;
  if (isMountPoint(target)) return true;
  if (::faccessat(AT_FDCWD, folderName.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return true;
  // In a sticky folder only the owner of the file or of the folder (or the
  // superuser) may replace a file.
  const uid_t me = ::geteuid();
  return (folder.st_mode & S_ISVTX) != 0 && me != 0 && file.st_uid != me && folder.st_uid != me;
}

KeptOriginal::KeptOriginal(KeptOriginal&& other) noexcept
    : cName(std::exchange(other.cName, std::string())),
      cExisted(other.cExisted),
      cStatus(other.cStatus) {}

KeptOriginal::~KeptOriginal() { release(); }

int KeptOriginal::keep(const std::string& target) {
  release();
  cExisted = ::lstat(target.c_str(), &cStatus) == 0;
  if (!cExisted) return errno == ENOENT ? 1 : 0;
  if (renameOverWouldFail(target, cStatus)) return 0;
  cName = linkBeside(target);
  return 1;
}

int KeptOriginal::keepNone() {
  release();
  cExisted = false;
  return 1;
}

int KeptOriginal::putBack(const std::string& target) {
  TerminationSignalsHeld held;
  if (!cExisted) return ::unlink(target.c_str()) == 0 ? 1 : 0;
  if (cName.empty()) return 0;
  if (::rename(cName.c_str(), target.c_str()) != 0) {
    // The old file stays reachable under its second name alone: that name
    // is now the user's only copy, and no road removes it.
    forgetTemporary(cName);
    cName.clear();
    return 0;
  }
  forgetTemporary(cName);
  cName.clear();
  return 1;
}

void KeptOriginal::release() {
  if (cName.empty()) return;
  discardTemporary(cName);
  cName.clear();
}
