#include "temporary_registry.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

// A table of entries that grows by blocks of this many slots, chained, so
// that a run of thousands of outputs landing together (a library's
// members) is held as well as one of two. A block once chained stays until
// the program ends.
constexpr int kSlots = 64;

// Each slot holds an entry of its own (allocated outside any handler) or
// null. A handler takes entries with an exchange, which never locks, and
// follows the chain with plain loads.
static_assert(std::atomic<char*>::is_always_lock_free);
template <class Entry>
class SlotTable {
 public:
  constexpr SlotTable() : cEnterAt{&cFirst, 0}, cTakenOutAt{&cFirst, 0} {}

  // Enters the entry: false when no room can be had.
  bool enter(Entry* entry) {
    std::atomic<Entry*>* slot = freeSlot();
    if (slot == nullptr) return false;
    slot->store(entry);
    return true;
  }
  // Takes out the entry that `matches` picks, searching from beside the one
  // taken out last (the outputs of a run leave in the order they came or in
  // the opposite one): that entry, or null when none matches.
  template <class Match>
  Entry* takeOut(Match matches) {
    Cursor after = cTakenOutAt;
    after.advance(cFirst);
    Cursor before = cTakenOutAt;
    before.retreat(cFirst);
    Cursor at = after;
    if (!holds(at, matches)) {
      at = before;
      while (!holds(at, matches)) {
        at.advance(cFirst);
        if (at == before) return nullptr;
      }
    }
    cTakenOutAt = at;
    return at.slot().exchange(nullptr);
  }
  // Calls `visit` with every slot; safe in a handler.
  template <class Visit>
  void forEachSlot(Visit visit) {
    for (Block* block = &cFirst; block != nullptr; block = block->next.load())
      for (std::atomic<Entry*>& slot : block->slots) visit(slot);
  }

 private:
  struct Block {
    std::atomic<Entry*> slots[kSlots] = {};
    std::atomic<Block*> next{nullptr};
  };
  // Outside the handlers only: a slot of the chain.
  struct Cursor {
    Block* block;
    int index;

    std::atomic<Entry*>& slot() const { return block->slots[index]; }
    void advance(Block& first) {
      if (++index < kSlots) return;
      index = 0;
      Block* next = block->next.load();
      block = next != nullptr ? next : &first;
    }
    void retreat(Block& first) {
      if (index-- > 0) return;
      index = kSlots - 1;
      // The block before, or the last one before the first.
      Block* previous = &first;
      while (previous->next.load() != nullptr && previous->next.load() != block)
        previous = previous->next.load();
      block = previous;
    }
    bool operator==(const Cursor&) const = default;
  };

  template <class Match>
  static bool holds(const Cursor& at, Match matches) {
    const Entry* held = at.slot().load();
    return held != nullptr && matches(*held);
  }
  // The next free slot from the cursor on, a new block chained behind the
  // last when every slot is taken.
  std::atomic<Entry*>* freeSlot() {
    const Cursor start = cEnterAt;
    do {
      std::atomic<Entry*>& slot = cEnterAt.slot();
      cEnterAt.advance(cFirst);
      if (slot.load() == nullptr) return &slot;
    } while (!(cEnterAt == start));
    Block* last = &cFirst;
    while (last->next.load() != nullptr) last = last->next.load();
    Block* added = new (std::nothrow) Block;
    if (added == nullptr) return nullptr;
    last->next.store(added);
    cEnterAt = Cursor{added, 1};
    return &added->slots[0];
  }

  Block cFirst;
  Cursor cEnterAt;
  Cursor cTakenOutAt;
};

// Temporaries, and the second names of old files, to remove.
SlotTable<char> gNames;

// A file written in place and the old content it gets back.
struct OldContent {
  int descriptor;
  const char* bytes;
  size_t length;
};
SlotTable<OldContent> gOldContents;

#ifndef _WIN32
void restoreEveryOldContent() {
  gOldContents.forEachSlot([](std::atomic<OldContent*>& slot) {
    if (OldContent* old = slot.exchange(nullptr))
      restoreOldContent(old->descriptor, old->bytes, old->length);
  });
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
  gNames.forEachSlot([](std::atomic<char*>& slot) {
    if (char* name = slot.exchange(nullptr)) ::unlink(name);
  });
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

#ifndef _WIN32
namespace {

// How many holders this thread has open: only the outermost one changes the
// mask, so that a step holding the signals over a whole set of outputs pays
// for it once, and not once more for each output within.
thread_local int tHolders = 0;

}  // namespace
#endif

TerminationSignalsHeld::TerminationSignalsHeld() {
#ifndef _WIN32
  if (tHolders++ > 0) return;
  const sigset_t held = terminationSignals();
  pthread_sigmask(SIG_BLOCK, &held, &cOld);
#endif
}

TerminationSignalsHeld::~TerminationSignalsHeld() {
#ifndef _WIN32
  if (--tHolders > 0) return;
  pthread_sigmask(SIG_SETMASK, &cOld, nullptr);
#endif
}

bool rememberTemporary(const std::string& name) {
  char* copy = new char[name.size() + 1];
  std::memcpy(copy, name.c_str(), name.size() + 1);
  if (gNames.enter(copy)) return true;
  delete[] copy;
  return false;
}

void forgetTemporary(const std::string& name) {
  delete[] gNames.takeOut([&name](const char& held) { return name == &held; });
}

bool rememberOldContent(int descriptor, const char* bytes, size_t length) {
  OldContent* entry = new OldContent{descriptor, bytes, length};
  if (gOldContents.enter(entry)) return true;
  delete entry;
  return false;
}

void forgetOldContent(int descriptor) {
  delete gOldContents.takeOut(
      [descriptor](const OldContent& held) { return held.descriptor == descriptor; });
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
  gNames.forEachSlot([](std::atomic<char*>& slot) {
    char* name = slot.exchange(nullptr);
    if (name == nullptr) return;
    std::remove(name);
    delete[] name;
  });
  gOldContents.forEachSlot([](std::atomic<OldContent*>& slot) {
    OldContent* old = slot.exchange(nullptr);
    if (old == nullptr) return;
    restoreOldContent(old->descriptor, old->bytes, old->length);
    delete old;
  });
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
