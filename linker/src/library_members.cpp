/*
 * Indexes each member of the link's libraries by its object so that take can move it out of its
 * library's slot, and, for 64 or more members, checks each and reads its external names on several
 * threads. A check or read that made a report is not kept, so the caller does it again in order.
 * namesOf gives the names kept.
 */
#include "library_members.h"

#include "diagnostics.h"
#include "each_at_once.h"
#include "linker_symbol_walk.h"

namespace {

// Fewer members than this are checked only when they are imported.
constexpr size_t kMembersForThreads = 64;

// What `read` answers when it made no report, else none.
template <typename Read>
auto readQuietly(Read read) -> std::optional<decltype(read())> {
  SilentReports reports;
  try {
    auto result = read();
    if (!reports.any()) return result;
  } catch (const SilencedFatal&) {
    // Read again in order, where the report is made.
  }
  return std::nullopt;
}

bool checksQuietly(const Coff& member) {
  SilentReports reports;
  try {
    return member.verify() != 0 && !reports.any();
  } catch (const SilencedFatal&) {
    return false;
  }
}

}  // namespace

LibraryMembers::LibraryMembers(const std::vector<std::unique_ptr<Archive>>& libraries) {
  std::vector<std::unique_ptr<Coff>*> slots;
  for (const auto& library : libraries)
    for (auto& member : library->cMembers) slots.push_back(&member);
  cSlots.reserve(slots.size());
  // Keyed by the object rather than its slot: the symbol index yields the object, and take needs
  // the slot that owns it.
  for (std::unique_ptr<Coff>* slot : slots) cSlots.emplace(slot->get(), slot);
  if (slots.size() < kMembersForThreads) return;
  std::vector<char> sound(slots.size(), 0);
  std::vector<std::optional<ExternalNames>> names(slots.size());
  eachAtOnce(slots.size(), kMembersForThreads, [&](size_t i) {
    // A slot already emptied by take has nothing to check.
    if (!*slots[i]) return;
    const Coff& member = **slots[i];
    sound[i] = checksQuietly(member) ? 1 : 0;
    // Names are read only for a member that checked without a report.
    if (sound[i]) names[i] = readQuietly([&member] { return externalNamesOf(member); });
  });
  // Merged on the calling thread after every step has ended, so cSound and cNames are never
  // written from two threads.
  for (size_t i = 0; i < slots.size(); ++i) {
    if (sound[i]) cSound.insert(slots[i]->get());
    if (names[i]) cNames.emplace(slots[i]->get(), std::move(*names[i]));
  }
}

const ExternalNames* LibraryMembers::namesOf(const Coff& member) const {
  const auto found = cNames.find(&member);
  return found == cNames.end() ? nullptr : &found->second;
}

ExternalNames externalNamesOf(const Coff& input) {
  ExternalNames names;
  forEachPrimarySymbol(input, [&](size_t, const SymbolEntry& symbol) {
    if (Coff::isDefinedGlobal(symbol))
      names.push_back({true, Coff::getName(symbol, input.cStrTbl)});
    else if (Coff::isExternRef(symbol))
      names.push_back({false, Coff::getName(symbol, input.cStrTbl)});
  });
  return names;
}

std::vector<std::optional<ExternalNames>> externalNamesAtOnce(
    const std::vector<const Coff*>& inputs) {
  std::vector<std::optional<ExternalNames>> names(inputs.size());
  eachAtOnce(inputs.size(), kMembersForThreads, [&](size_t i) {
    names[i] = readQuietly([&] { return externalNamesOf(*inputs[i]); });
  });
  return names;
}

std::unique_ptr<Coff> LibraryMembers::take(const Archive& library, const std::string& symbol) {
  const auto found = library.cSymbols.find(symbol);
  if (found == library.cSymbols.end()) return nullptr;
  const auto slot = cSlots.find(found->second);
  // A member with no slot, or one already moved out, comes from getMember instead.
  if (slot == cSlots.end() || !*slot->second) return library.getMember(symbol);
  return std::move(*slot->second);
}
