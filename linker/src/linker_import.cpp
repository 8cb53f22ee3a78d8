// Pulling library members into a link. Each step imports the member that
// defines the smallest still-undefined name some library supplies, from the
// first library that supplies it, until no such name is left. Firmware
// links import thousands of members, so the names are kept up to date one
// member at a time instead of rescanning every input after each import.
#include <algorithm>
#include <iostream>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "debug_switches.h"
#include "each_at_once.h"
#include "library_members.h"
#include "linker.h"
#include "qassert.h"

namespace {

// The external names of the inputs so far: those defined, and those
// referenced but not defined that some library can supply (the others can
// never be imported, so they are not kept).
class WantedNames {
 public:
  // For each name, the first library, in the order named, that defines it.
  explicit WantedNames(const std::vector<std::unique_ptr<Archive>>& libraries) {
    for (const auto& library : libraries)
      for (const auto& entry : library->cSymbols) cSupplier.emplace(entry.first, library.get());
  }

  // Takes in one more input's symbols: its names read beforehand, or read
  // here.
  void add(const Coff& input, const ExternalNames* names) {
    if (names == nullptr) return add(externalNamesOf(input));
    for (const ExternalName& name : *names) add(name);
  }
  void add(ExternalNames names) {
    for (ExternalName& name : names) add(std::move(name));
  }

  // Takes in the objects of the link, all read beforehand. A set does not
  // depend on the order of its insertions, so all their definitions go in
  // first; then every reference is looked up at once, and a name is wanted
  // exactly when the walk in order would have left it wanted.
  void addObjects(const std::vector<std::optional<ExternalNames>>& objects) {
    size_t total = 0;
    for (const auto& names : objects) total += names->size();
    cDefined.reserve(total);
    for (const auto& names : objects)
      for (const ExternalName& name : *names)
        if (name.defined) cDefined.insert(name.name);
    std::vector<std::vector<const std::string*>> wanted(objects.size());
    eachAtOnce(objects.size(), Linker::kInputsForThreads, [&](size_t i) {
      for (const ExternalName& name : *objects[i])
        if (!name.defined && cDefined.count(name.name) == 0 && cSupplier.count(name.name) != 0)
          wanted[i].push_back(&name.name);
    });
    for (const auto& names : wanted)
      for (const std::string* name : names) cWanted.insert(*name);
  }

  void add(ExternalName name) {
    if (name.defined) {
      cWanted.erase(name.name);
      cDefined.insert(std::move(name.name));
    } else if (cDefined.count(name.name) == 0 && cSupplier.count(name.name) != 0) {
      cWanted.insert(std::move(name.name));
    }
  }

  bool empty() const { return cWanted.empty(); }
  const std::string& first() const { return *cWanted.begin(); }
  const Archive& supplierOf(const std::string& name) const { return *cSupplier.at(name); }
  bool defines(const std::string& name) const { return cDefined.count(name) != 0; }

 private:
  // Looked up by hashing; only the wanted names need their order, for the
  // smallest of them.
  std::unordered_map<std::string, const Archive*> cSupplier;
  std::unordered_set<std::string> cDefined;
  std::set<std::string> cWanted;
};

void traceImport(const Archive& library, const Coff& member, const std::string& symbol) {
  std::cout << "Linker::importLibraryMembers() - imported library '" << library.cName
            << "', member '" << member.cName << "' for symbol '" << symbol << "'." << std::endl;
}

}  // namespace

int Linker::importLibraryMembers(std::string& error) {
  WantedNames names(cArchives);
  // The objects' names are read at once, then taken in together (in order
  // where one of them could not be read beforehand).
  std::vector<const Coff*> objects;
  for (const auto& object : cCoff) objects.push_back(object.get());
  const std::vector<std::optional<ExternalNames>> objectNames = externalNamesAtOnce(objects);
  const bool allRead = std::all_of(objectNames.begin(), objectNames.end(),
                                   [](const auto& read) { return read.has_value(); });
  if (allRead) {
    names.addObjects(objectNames);
  } else {
    for (size_t i = 0; i < objects.size(); ++i)
      names.add(*objects[i], objectNames[i] ? &*objectNames[i] : nullptr);
  }
  if (names.empty()) return 1;
  LibraryMembers members(cArchives);
  while (!names.empty()) {
    const std::string symbol = names.first();
    const Archive& library = names.supplierOf(symbol);
    std::unique_ptr<Coff> member = members.take(library, symbol);
    if (!member) {
      error = "out of memory";
      return 0;
    }
    // Later phases index a member's tables by its relocations and line
    // entries just as an object file's; it is checked the same way (again
    // here, so that its reports come in order, if its check failed).
    if (!members.checked(*member) && member->verify() == 0) return 0;
    if (traceOn("Linker::importLibraryMembers")) traceImport(library, *member, symbol);
    names.add(*member, members.namesOf(*member));
    // The library's index holds only names its member defines.
    QOR_ASSERT(names.defines(symbol));
    cCoff.push_back(std::move(member));
  }
  return 1;
}
