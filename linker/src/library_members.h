// The members of a link's libraries, handed over to the link one at a time.
// An imported member is taken out of its library rather than copied: the
// link is its only user from then on. Every member is checked once
// beforehand, on several threads and without a report, so that an import
// checks again, and reports, only a member whose check failed.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "archive.h"
#include "coff.h"

class LibraryMembers {
 public:
  explicit LibraryMembers(const std::vector<std::unique_ptr<Archive>>& libraries);

  // The member of `library` that defines `symbol`, taken out of it; none
  // when its index holds no such name.
  std::unique_ptr<Coff> take(const Archive& library, const std::string& symbol);
  // Whether the member passed its check beforehand.
  bool checked(const Coff& member) const { return cSound.count(&member) != 0; }

 private:
  std::unordered_map<const Coff*, std::unique_ptr<Coff>*> cSlots;
  std::unordered_set<const Coff*> cSound;
};
