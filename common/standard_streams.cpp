#include "standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "diagnostics.h"

namespace {

// Printed on standard error, the one stream left to say it on.
const char* const kUnwrittenOutputMessage = "Could not write standard output.";

// Runs last among the exit steps that matter: by then the summary has been
// written, so whatever standard output refused is known.
void endUnlessStandardOutputTookAll() {
  std::cout.flush();
  // A failed write marks the stream for good, whether it came from an
  // earlier flush or from this one.
  const bool flushFailed = std::fflush(stdout) != 0;
  if (!flushFailed && !std::ferror(stdout)) return;
  if (!isQuiet()) {
    std::fprintf(stderr, "Error - %s\n", kUnwrittenOutputMessage);
    std::fflush(stderr);
  }
  std::_Exit(1);
}

}  // namespace

void holdStandardDescriptors() {
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor is the one just found closed.
    const int opened = open("/dev/null", O_RDWR);
    if (opened != descriptor) std::_Exit(1);
  }
}

void checkStandardOutputAtExit() {
  static const bool registered = std::atexit(endUnlessStandardOutputTookAll) == 0;
  (void)registered;
}
