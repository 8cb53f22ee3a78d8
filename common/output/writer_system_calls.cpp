/*
 * Fills one static table, shared by every caller, with the system's own writing calls; a test
 * changes entries in it directly.
 */
#include "writer_system_calls.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace {

// open takes variable arguments, so it cannot fill the table's fixed signature itself.
int openUnnamed(const char* folder, int flags, mode_t mode) { return ::open(folder, flags, mode); }

}  // namespace

WriterSystemCalls& writerSystemCalls() {
  static WriterSystemCalls calls = {.write = ::write,
                                    .ftruncate = ::ftruncate,
                                    .fallocate = ::fallocate,
                                    .rename = ::rename,
                                    .link = ::link,
                                    .linkat = ::linkat,
                                    .openUnnamed = openUnnamed,
                                    .readlink = ::readlink};
  return calls;
}
