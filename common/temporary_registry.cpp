#include "temporary_registry.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

// The table grows by blocks of this many slots, chained, so that a run of
// thousands of outputs landing together (a library's members) is held as
// well as one of two. A block once chained stays until the program ends.
constexpr int kSlots = 64;

// Each slot holds a name of its own (allocated outside any handler) or
// null. A handler takes names with an exchange, which never locks, and
// follows the chain with plain loads.
static_assert(std::atomic<char*>::is_always_lock_free);
struct SlotBlock {
  std::atomic<char*> slots[kSlots] = {};
  std::atomic<SlotBlock*> next{nullptr};
};
SlotBlock gFirstBlock;

template <class Visit>
void forEachSlot(Visit visit) {
  for (SlotBlock* block = &gFirstBlock; block != nullptr; block = block->next.load())
    for (std::atomic<char*>& slot : block->slots) visit(slot);
}

// Outside the handlers only: the slot to try first for the next name, and
// the slot of the name taken out last. The outputs of a run are taken out
// in the order they were entered or in the opposite order, so that the
// search for the next one ends beside that slot.
struct SlotCursor {
  SlotBlock* block = &gFirstBlock;
  int index = 0;

  std::atomic<char*>& slot() const { return block->slots[index]; }
  void advance() {
    if (++index < kSlots) return;
    index = 0;
    SlotBlock* next = block->next.load();
    block = next != nullptr ? next : &gFirstBlock;
  }
  void retreat() {
    if (index-- > 0) return;
    index = kSlots - 1;
    // The block before, or the last one before the first.
    SlotBlock* previous = &gFirstBlock;
    while (previous->next.load() != nullptr && previous->next.load() != block)
      previous = previous->next.load();
    block = previous;
  }
  bool operator==(const SlotCursor&) const = default;
};
SlotCursor gEnterAt;
SlotCursor gTakenOutAt;

bool holds(const SlotCursor& at, const std::string& name) {
  const char* held = at.slot().load();
  return held != nullptr && name == held;
}

// The next free slot from the cursor on, a new block chained behind the
// last when every slot is taken.
std::atomic<char*>* freeSlot() {
  const SlotCursor start = gEnterAt;
  do {
    std::atomic<char*>& slot = gEnterAt.slot();
    gEnterAt.advance();
    if (slot.load() == nullptr) return &slot;
  } while (!(gEnterAt == start));
  SlotBlock* last = &gFirstBlock;
  while (last->next.load() != nullptr) last = last->next.load();
  SlotBlock* added = new (std::nothrow) SlotBlock;
  if (added == nullptr) return nullptr;
  last->next.store(added);
  gEnterAt = SlotCursor{added, 1};
  return &added->slots[0];
}

#ifndef _WIN32
// The signals that end a run by default and that the user, the shell or a
// reader that went away sends: a broken pipe and quit end it like the rest.
constexpr int kTerminationSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

sigset_t terminationSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int number : kTerminationSignals) sigaddset(&set, number);
  return set;
}

// Only calls that are safe in a handler: an exchange, unlink, sigaction,
// raise and the mask. The signal is blocked while its handler runs, so the
// raised one waits until it is unblocked, at its default by then.
extern "C" void removeTemporariesAndEnd(int number) {
  forEachSlot([](std::atomic<char*>& slot) {
    if (char* name = slot.exchange(nullptr)) ::unlink(name);
  });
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
  std::atomic<char*>* slot = freeSlot();
  if (slot == nullptr) return false;
  char* copy = new char[name.size() + 1];
  std::memcpy(copy, name.c_str(), name.size() + 1);
  slot->store(copy);
  return true;
}

void forgetTemporary(const std::string& name) {
  SlotCursor after = gTakenOutAt;
  after.advance();
  SlotCursor before = gTakenOutAt;
  before.retreat();
  SlotCursor at = after;
  if (!holds(at, name)) {
    at = before;
    while (!holds(at, name)) {
      at.advance();
      if (at == before) return;  // not in the table
    }
  }
  delete[] at.slot().exchange(nullptr);
  gTakenOutAt = at;
}

void removeRememberedTemporaries() {
  TerminationSignalsHeld held;
  forEachSlot([](std::atomic<char*>& slot) {
    char* name = slot.exchange(nullptr);
    if (name == nullptr) return;
    std::remove(name);
    delete[] name;
  });
}

void removeTemporariesOnTerminationSignals() {
#ifndef _WIN32
  for (int number : kTerminationSignals) {
    struct sigaction current {};
    // A program started in the background keeps ignoring the interrupt.
    if (sigaction(number, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
    struct sigaction handler {};
    handler.sa_handler = removeTemporariesAndEnd;
    // One of the others coming meanwhile waits: the first one ends the run.
    handler.sa_mask = terminationSignals();
    sigaction(number, &handler, nullptr);
  }
#endif
}
