// The members of a link's libraries, handed over to the link one at a time.
// An imported member is taken out of its library rather than copied: the
// link is its only user from then on. Every member is checked once
// beforehand, on several threads and without a report, so that an import
// checks again, and reports, only a member whose check failed.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "archive.h"
#include "coff.h"

// An input's external names as the import takes them in: each defined
// global and each external reference, in symbol table order.
struct ExternalName {
  bool defined;
  std::string name;
};
using ExternalNames = std::vector<ExternalName>;
ExternalNames externalNamesOf(const Coff& input);
// The same for many inputs, on several threads; none for an input whose
// names could not all be read without a report (the caller reads them
// again, in order, which reports).
std::vector<std::optional<ExternalNames>> externalNamesAtOnce(
    const std::vector<const Coff*>& inputs);

class LibraryMembers {
 public:
  explicit LibraryMembers(const std::vector<std::unique_ptr<Archive>>& libraries);

  // The member of `library` that defines `symbol`, taken out of it; none
  // when its index holds no such name.
  std::unique_ptr<Coff> take(const Archive& library, const std::string& symbol);
  // Whether the member passed its check beforehand.
  bool checked(const Coff& member) const { return cSound.count(&member) != 0; }
  // The member's external names, read beforehand; none when they were not.
  const ExternalNames* namesOf(const Coff& member) const;

 private:
  std::unordered_map<const Coff*, std::unique_ptr<Coff>*> cSlots;
  std::unordered_set<const Coff*> cSound;
  std::unordered_map<const Coff*, ExternalNames> cNames;
};
