// What a program must put right when it ends in the middle of writing its
// outputs, kept where both an exit and a signal that ends the program can
// reach it: a table of names to remove (temporaries not yet moved,
// and the second names that keep old files reachable while a set of
// outputs lands) and a table of files written in place with their
// old content. A signal handler reads both without allocating or locking.
#pragma once

#include <cstddef>
#include <string>

#ifndef _WIN32
#include <signal.h>
#endif

// Holds off the signals that end the program and put the outputs right
// (see removeTemporariesOnTerminationSignals) while it lives, so that a
// file is never made, moved or restored without the tables knowing it.
// One that comes meanwhile is handled at the end. Holders nest: the signals
// come through when the outermost one ends.
class TerminationSignalsHeld {
 public:
  TerminationSignalsHeld();
  ~TerminationSignalsHeld();
  TerminationSignalsHeld(const TerminationSignalsHeld&) = delete;
  TerminationSignalsHeld& operator=(const TerminationSignalsHeld&) = delete;

 private:
#ifndef _WIN32
  sigset_t cOld{};
#endif
};

// Enters a temporary that now exists: false when no room can be had. Call
// with the signals held, from the creation of the file on.
bool rememberTemporary(const std::string& name);
// Takes a temporary out of the table once it is moved or removed (no-op
// for a name not in it). Call with the signals held.
void forgetTemporary(const std::string& name);

// Enters a file open in place as `descriptor` whose old content is the
// `length` bytes at `bytes` (which stay where they are until forgotten):
// false when no room can be had. Call with the signals held, before the
// file's length or a byte of it changes.
bool rememberOldContent(int descriptor, const char* bytes, size_t length);
// Takes the file out of the table (no-op for one not in it). Call with the
// signals held.
void forgetOldContent(int descriptor);
// Writes the old content back into a file written in place and cuts it to
// its old length: 1 when the file is as it was. Allocates nothing.
int restoreOldContent(int descriptor, const char* bytes, size_t length);

// Removes every name in the table and gives every file in place its old
// content back. Allocates nothing.
void removeRememberedTemporaries();

// Every signal that ends the program by default and that comes from
// outside it (interrupt, terminate, hang-up, quit, a broken pipe, the two
// user signals, the timers, the processor time limit, the file size limit,
// the real-time signals and their kin) removes the temporaries and restores
// the files written in place, and then ends the program as the signal
// would have, so that whoever started it sees the signal. A signal ignored
// when the program started stays ignored (the file size limit's is, from
// start-up on: a write past it fails as a write).
void removeTemporariesOnTerminationSignals();
