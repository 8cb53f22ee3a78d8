#include "writer_system_calls.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

WriterSystemCalls& writerSystemCalls() {
  static WriterSystemCalls calls = {::write,  ::ftruncate, ::fallocate,
                                    ::rename, ::link,      ::readlink};
  return calls;
}
