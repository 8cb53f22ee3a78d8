#include "temporary_registry.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

// A run has at most a few outputs open at once; a table this size is never
// full but by a fault.
constexpr int kSlots = 64;

// Each slot holds a name of its own (allocated outside any handler) or
// null. A handler takes names with an exchange, which never locks.
static_assert(std::atomic<char*>::is_always_lock_free);
std::atomic<char*> gSlots[kSlots];

// A file written in place and the old content it gets back.
struct OldContent {
  int descriptor;
  const char* bytes;
  size_t length;
};
std::atomic<OldContent*> gOldContents[kSlots];

// Entered, or taken out, by one exchange: a handler sees a whole entry or
// none.
template <class Entry>
bool enter(std::atomic<Entry*> (&table)[kSlots], Entry* entry) {
  for (std::atomic<Entry*>& slot : table) {
    Entry* empty = nullptr;
    if (slot.compare_exchange_strong(empty, entry)) return true;
  }
  return false;
}

#ifndef _WIN32
void restoreEveryOldContent() {
  for (std::atomic<OldContent*>& slot : gOldContents) {
    if (OldContent* old = slot.exchange(nullptr))
      restoreOldContent(old->descriptor, old->bytes, old->length);
  }
}

// The signals that end a run by default and that the user, the shell, a
// timer or a reader that went away send. The faults of the program itself
// (a bad address, an illegal instruction, an abort) are left to their own
// roads: those end it through the assertion and the sanitizers' reports.
constexpr int kTerminationSignals[] = {
    SIGINT,    SIGTERM, SIGHUP,    SIGQUIT, SIGPIPE, SIGUSR1,
    SIGUSR2,   SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ,
#ifdef SIGIO
    SIGIO,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

// Calls `step` with each signal that ends the program: the named ones and
// the real-time ones, whose default ends it too.
template <class Step>
void forEachTerminationSignal(Step step) {
  for (int number : kTerminationSignals) step(number);
#ifdef SIGRTMIN
  for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) step(number);
#endif
}

sigset_t terminationSignals() {
  sigset_t set;
  sigemptyset(&set);
  forEachTerminationSignal([&set](int number) { sigaddset(&set, number); });
  return set;
}

// Only calls that are safe in a handler: an exchange, unlink, pwrite,
// ftruncate, sigaction, raise and the mask. The signal is blocked while its
// handler runs, so the raised one waits until it is unblocked, at its
// default by then.
extern "C" void removeTemporariesAndEnd(int number) {
  for (std::atomic<char*>& slot : gSlots) {
    if (char* name = slot.exchange(nullptr)) ::unlink(name);
  }
  restoreEveryOldContent();
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  sigaction(number, &standard, nullptr);
  raise(number);
  sigset_t just;
  sigemptyset(&just);
  sigaddset(&just, number);
  pthread_sigmask(SIG_UNBLOCK, &just, nullptr);
}
#endif

}  // namespace

TerminationSignalsHeld::TerminationSignalsHeld() {
#ifndef _WIN32
  const sigset_t held = terminationSignals();
  pthread_sigmask(SIG_BLOCK, &held, &cOld);
#endif
}

TerminationSignalsHeld::~TerminationSignalsHeld() {
#ifndef _WIN32
  pthread_sigmask(SIG_SETMASK, &cOld, nullptr);
#endif
}

bool rememberTemporary(const std::string& name) {
  char* copy = new char[name.size() + 1];
  std::memcpy(copy, name.c_str(), name.size() + 1);
  if (enter(gSlots, copy)) return true;
  delete[] copy;
  return false;
}

void forgetTemporary(const std::string& name) {
  for (std::atomic<char*>& slot : gSlots) {
    char* held = slot.load();
    if (held == nullptr || name != held) continue;
    delete[] slot.exchange(nullptr);
    return;
  }
}

bool rememberOldContent(int descriptor, const char* bytes, size_t length) {
  OldContent* entry = new OldContent{descriptor, bytes, length};
  if (enter(gOldContents, entry)) return true;
  delete entry;
  return false;
}

void forgetOldContent(int descriptor) {
  for (std::atomic<OldContent*>& slot : gOldContents) {
    OldContent* held = slot.load();
    if (held == nullptr || held->descriptor != descriptor) continue;
    delete slot.exchange(nullptr);
    return;
  }
}

int restoreOldContent(int descriptor, const char* bytes, size_t length) {
#ifndef _WIN32
  size_t done = 0;
  while (done < length) {
    const ssize_t taken =
        ::pwrite(descriptor, bytes + done, length - done, static_cast<off_t>(done));
    if (taken < 0 && errno == EINTR) continue;
    if (taken <= 0) break;
    done += static_cast<size_t>(taken);
  }
  const bool cut = ::ftruncate(descriptor, static_cast<off_t>(length)) == 0;
  return done == length && cut ? 1 : 0;
#else
  (void)descriptor, (void)bytes, (void)length;
  return 0;
#endif
}

void removeRememberedTemporaries() {
  TerminationSignalsHeld held;
  for (std::atomic<char*>& slot : gSlots) {
    char* name = slot.exchange(nullptr);
    if (name == nullptr) continue;
    std::remove(name);
    delete[] name;
  }
  for (std::atomic<OldContent*>& slot : gOldContents) {
    OldContent* old = slot.exchange(nullptr);
    if (old == nullptr) continue;
    restoreOldContent(old->descriptor, old->bytes, old->length);
    delete old;
  }
}

void removeTemporariesOnTerminationSignals() {
#ifndef _WIN32
  forEachTerminationSignal([](int number) {
    struct sigaction current {};
    // A program started in the background keeps ignoring the interrupt.
    if (sigaction(number, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) return;
    struct sigaction handler {};
    handler.sa_handler = removeTemporariesAndEnd;
    // One of the others coming meanwhile waits: the first one ends the run.
    handler.sa_mask = terminationSignals();
    sigaction(number, &handler, nullptr);
  });
#endif
}
