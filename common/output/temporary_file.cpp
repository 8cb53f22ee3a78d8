#include "temporary_file.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <system_error>

#include "temporary_registry.h"
#include "writer_system_calls.h"

namespace {

// A taken name is passed over for the next; only a folder that refuses
// every name stops the search, so a pile of stale temporaries cannot.
constexpr int kMaxAttempts = 100;
// ".qor" and six letters or digits: 36^6 names.
constexpr int kSuffixLength = 6;

// Made and entered with the signals held, so that a signal that ends the
// program between the two cannot leave the file behind. A table that is
// full is a failure to make the file, as one of too many open files is.
// `make` makes the file under `name`: 0, or the error.
int makeAndRemember(const std::string& name, const std::function<int(const std::string&)>& make) {
  static const bool registered = std::atexit(discardAllTemporaries) == 0;
  (void)registered;
  TerminationSignalsHeld held;
  const int failure = make(name);
  if (failure != 0 || rememberTemporary(name)) return failure;
  std::remove(name.c_str());
  return EMFILE;
}

// Different in every run: two programs writing into one folder at once
// meet only by chance, and then the exclusive creation passes over it.
uint64_t freshSeed() {
  uint64_t seed =
      static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  try {
    std::random_device device;
    seed ^= static_cast<uint64_t>(device()) << 32;
  } catch (...) {
    // No entropy source on this host: the clock alone.
  }
  return seed;
}

std::mt19937_64& nameSource() {
  static std::mt19937_64 random(freshSeed());
  return random;
}

std::string generatedName() {
  std::mt19937_64& random = nameSource();
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::uniform_int_distribution<size_t> pick(0, sizeof kLetters - 2);
  std::string name = ".qor";
  for (int k = 0; k < kSuffixLength; ++k) name += kLetters[pick(random)];
  return name;
}

}  // namespace

std::string folderOf(const std::string& target) {
  const size_t slash = target.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : target.substr(0, slash);
}

std::string makeTemporaryBeside(const std::string& target,
                                const std::function<int(const std::string&)>& make,
                                int* failure) {
  const std::filesystem::path folder = std::filesystem::path(target).parent_path();
  int last = 0;
  std::string made;
  for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
    const std::string name = (folder / generatedName()).string();
    last = makeAndRemember(name, make);
    if (last == 0) {
      made = name;
      break;
    }
    if (last != EEXIST) break;
  }
  if (failure != nullptr) *failure = last;
  return made;
}

Temporary createTemporaryBeside(const std::string& target, bool textMode) {
  Temporary made;
  made.name = makeTemporaryBeside(
      target,
      [&made, textMode](const std::string& name) {
        errno = 0;
        made.file = std::fopen(name.c_str(), textMode ? "wx" : "wbx");
        return made.file != nullptr ? 0 : errno != 0 ? errno : EIO;
      },
      &made.failure);
  if (made.name.empty() && made.file != nullptr) {
    std::fclose(made.file);  // made, but the table was full: removed again
    made.file = nullptr;
  }
  return made;
}

std::string linkBeside(const std::string& target) {
  return makeTemporaryBeside(target, [&target](const std::string& name) {
    return writerSystemCalls().link(target.c_str(), name.c_str()) == 0 ? 0 : errno;
  });
}

void restartTemporaryNames(uint64_t seed) { nameSource().seed(seed); }

bool folderTakesNoNewFile(int failure) {
  return failure == EACCES || failure == EPERM || failure == EROFS;
}

int moveTemporaryOver(const std::string& temporaryName, const std::string& target) {
  bool moved = false;
  {
    // The file is either still the temporary, and removed by a signal that
    // ends the program, or moved and out of the table: never moved while
    // still entered.
    TerminationSignalsHeld held;
    moved = writerSystemCalls().rename(temporaryName.c_str(), target.c_str()) == 0;
    if (moved) forgetTemporary(temporaryName);
  }
  if (moved) return 1;
  discardTemporary(temporaryName);
  return 0;
}

void discardTemporary(const std::string& temporaryName) {
  if (temporaryName.empty()) return;
  TerminationSignalsHeld held;
  std::remove(temporaryName.c_str());
  forgetTemporary(temporaryName);
}

void discardAllTemporaries() { removeRememberedTemporaries(); }
