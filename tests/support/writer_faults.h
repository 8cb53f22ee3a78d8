// Makes one of the writer's system calls (see writer_system_calls.h) fail
// while it lives, from a chosen use of it on, and puts every call back at
// the end, so that a test can fail a landing at a chosen step.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "writer_system_calls.h"

namespace qortest {

class WriterFaults {
 public:
  // The call that fails; a short write takes half of what it is given
  // before it fails. Rename is any landing: the move of a named temporary
  // or the naming of an unnamed one. Unnamed is the making of an unnamed
  // temporary, as on a file system that has none. NamingByDescriptor is the
  // naming of an unnamed file by its descriptor alone, which an older
  // system refuses to all but the superuser.
  enum class Call {
    None,
    Write,
    ShortWrite,
    Truncate,
    Reserve,
    Rename,
    Link,
    ReadLink,
    Unnamed,
    NamingByDescriptor
  };

  // `call` fails from its `after`-th use on (0: the first) with `failure`.
  WriterFaults(Call call, int after, int failure) : cSaved(writerSystemCalls()) {
    callsLeft() = after;
    error() = failure;
    shortFirst() = call == Call::ShortWrite;
    WriterSystemCalls& calls = writerSystemCalls();
    switch (call) {
      case Call::None: break;
      case Call::Write:
      case Call::ShortWrite: calls.write = failingWrite; break;
      case Call::Truncate: calls.ftruncate = failingTruncate; break;
      case Call::Reserve: calls.fallocate = failingReserve; break;
      case Call::Rename:
        calls.rename = failingRename;
        calls.linkat = failingLinkAt;
        break;
      case Call::Unnamed: calls.openUnnamed = failingOpenUnnamed; break;
      case Call::NamingByDescriptor: calls.linkat = failingNamingByDescriptor; break;
      case Call::Link: calls.link = failingLink; break;
      case Call::ReadLink: calls.readlink = failingReadLink; break;
    }
  }
  ~WriterFaults() { writerSystemCalls() = cSaved; }
  WriterFaults(const WriterFaults&) = delete;
  WriterFaults& operator=(const WriterFaults&) = delete;

 private:
  static int& callsLeft() {
    static int left = 0;
    return left;
  }
  static int& error() {
    static int failure = 0;
    return failure;
  }
  static bool& shortFirst() {
    static bool first = false;
    return first;
  }
  static bool failsNow() {
    if (callsLeft()-- > 0) return false;
    errno = error();
    return true;
  }
  static ssize_t failingWrite(int descriptor, const void* bytes, size_t count) {
    if (!failsNow()) return ::write(descriptor, bytes, count);
    if (std::exchange(shortFirst(), false) && count > 1) {
      return ::write(descriptor, bytes, count / 2);
    }
    return -1;
  }
  static int failingTruncate(int descriptor, off_t length) {
    return failsNow() ? -1 : ::ftruncate(descriptor, length);
  }
  static int failingReserve(int descriptor, int mode, off_t offset, off_t length) {
    return failsNow() ? -1 : ::fallocate(descriptor, mode, offset, length);
  }
  static int failingRename(const char* from, const char* to) {
    return failsNow() ? -1 : ::rename(from, to);
  }
  static int failingLink(const char* existing, const char* added) {
    return failsNow() ? -1 : ::link(existing, added);
  }
  static int failingLinkAt(int fromFolder, const char* from, int toFolder, const char* to,
                           int flags) {
    return failsNow() ? -1 : ::linkat(fromFolder, from, toFolder, to, flags);
  }
  static int failingNamingByDescriptor(int fromFolder, const char* from, int toFolder,
                                       const char* to, int flags) {
    if ((flags & AT_EMPTY_PATH) != 0 && failsNow()) return -1;
    return ::linkat(fromFolder, from, toFolder, to, flags);
  }
  static int failingOpenUnnamed(const char* folder, int flags, mode_t mode) {
    return failsNow() ? -1 : ::open(folder, flags, mode);
  }
  static ssize_t failingReadLink(const char* name, char* target, size_t size) {
    return failsNow() ? -1 : ::readlink(name, target, size);
  }

  WriterSystemCalls cSaved;
};

}  // namespace qortest
