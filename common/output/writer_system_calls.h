// The system calls through which the writer changes files, gathered in one
// table so that a test can make one of them fail at a chosen moment (a
// full disk, a file system without room reservation, a broken link) and see
// that the user's files survive. Outside such a test each is the system's
// own call.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

struct WriterSystemCalls {
  ssize_t (*write)(int descriptor, const void* bytes, size_t count);
  int (*ftruncate)(int descriptor, off_t length);
  int (*fallocate)(int descriptor, int mode, off_t offset, off_t length);
  int (*rename)(const char* from, const char* to);
  int (*link)(const char* existing, const char* added);
  // Gives an open file with no name a name (linkat).
  int (*linkat)(int fromFolder, const char* from, int toFolder, const char* to, int flags);
  // Makes a file with no name in a folder (an open with O_TMPFILE).
  int (*openUnnamed)(const char* folder, int flags, mode_t mode);
  ssize_t (*readlink)(const char* name, char* target, size_t size);
};

// The table in use; a test sets an entry and puts it back when done.
WriterSystemCalls& writerSystemCalls();
