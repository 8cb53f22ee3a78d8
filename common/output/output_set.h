// The outputs of one run, which land together or not at all: a run that
// fails anywhere, in any of its outputs or after them, or that a signal
// ends, leaves every old file of those names as it was.
//
// How a set lands (commitAll):
// 1. Prepare, changing no file. Each output's content is complete: a
//    replacement's temporary is closed; a file written in place keeps its
//    old content in memory and has room for the new one (the file size
//    limit, space reserved on the disk, which may lengthen it for now). The
//    old file behind each replacement is kept under a second, hidden name
//    beside it (a hard link); where the system makes none, the move over it
//    is checked instead (a folder, a mount point, a folder we may not
//    change, another user's file in a sticky folder) and refused now if it
//    would fail. A target that was not there when its output was opened
//    has its content in a file with no name (unnamed_temporary.h) and
//    nothing to keep. Any failure here ends the set with every file old.
// 2. Streams (pipes, devices, the program's own output), one after another
//    in the order added, each opened only now, as a shell's redirection
//    opens it (a pipe waits for its reader), and written whole behind what
//    the program printed. What a stream took cannot be taken back, so the
//    streams go before any file, while a failure or a signal still finds
//    every file old.
// 3. Files, in the order added, with the signals that end the program held:
//    each temporary is moved over its target, each unnamed one named as
//    its target (one that finds a file come there meanwhile keeps it under
//    a second name and is moved over it instead), each file in place
//    written and cut to its new length. When one fails, every file already
//    landed is undone (a kept old file moved back, a new file that had no
//    old one removed, a file in place given its old content and length),
//    still with the signals held, and the run reports the failure.
// 4. Settle: the second names are removed and the old contents let go;
//    only then are the signals let through.
//
// A signal that ends the program (see temporary_registry.h) during steps 1
// and 2 removes every temporary and every second name and writes the old
// content and length back into every file in place, and then ends the run
// as that signal; during steps 3 and 4 it waits, and finds every file new,
// or every file old after an undo.
#pragma once

#include <deque>
#include <functional>
#include <utility>

#include "replacement_file.h"

class OutputSet {
 public:
  // A new output, not yet opened, that stays where it is until the set
  // ends. `reportCommitFailure` names the failure of its landing the way
  // its writer names a failed open.
  ReplacementFile& add(std::function<void()> reportCommitFailure);
  // Lands every output as above. At the first that fails (reported) the
  // rest are discarded and those landed undone: 0.
  int commitAll();

  // Runs after each output lands, so that a test can send a signal or
  // make a failure between two of them.
  void afterEachLanding(std::function<void()> step) { cAfterEachLanding = std::move(step); }

 private:
  struct Output {
    ReplacementFile file;
    std::function<void()> reportCommitFailure;
  };
  // The first output that could not be prepared; null when all were.
  Output* prepareAll();
  int landOne(Output& output);
  int fail(Output& output);

  std::function<void()> cAfterEachLanding;
  std::deque<Output> cOutputs;  // a deque: the files never move
};
