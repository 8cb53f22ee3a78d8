// The old file of a target that a rename replaces, kept reachable while
// the outputs of its set land, so that a landing that fails further on can
// put it back: under a second, hidden name beside it (a hard link), which
// a rename moves back over the new file. Where no such name can be made,
// the rename over the target is checked beforehand and refused when it
// would fail, so that it cannot fail after other outputs landed.
#pragma once

#include <string>

#include <sys/stat.h>

class KeptOriginal {
 public:
  KeptOriginal() = default;
  KeptOriginal(const KeptOriginal&) = delete;
  KeptOriginal& operator=(const KeptOriginal&) = delete;
  KeptOriginal(KeptOriginal&& other) noexcept;
  ~KeptOriginal();  // lets the second name go

  // Before any output of the set lands: 1 when `target` may be replaced
  // (its old file, when there is one, kept under a second name if the
  // system makes one); 0 when the rename over it would fail.
  int keep(const std::string& target);
  // For a target that is given a new file only where none stands: there is
  // no old file to keep (a putBack removes the new one). 1.
  int keepNone();
  // After the new file replaced `target`: puts the old file back, or
  // removes the new one where there was none. 1 when the target is as it
  // was; 0 when the old file could not be kept (it stays new).
  int putBack(const std::string& target);
  // The set landed, or the target was never replaced: the second name goes.
  void release();
  // The old file as `keep` found it (not followed when a link); null when
  // there was none.
  const struct stat* oldStatus() const { return cExisted ? &cStatus : nullptr; }

 private:
  std::string cName;  // the second name; empty when none
  bool cExisted = false;
  struct stat cStatus {};
};

// True when a rename over the existing `target`, which lstat found as
// `file`, would fail: a folder, a mount point, a folder we may not change,
// or a folder with the sticky bit (as /tmp) holding a file of another
// user's.
bool renameOverWouldFail(const std::string& target, const struct stat& file);
