#include "library_members.h"

#include "diagnostics.h"
#include "each_at_once.h"

namespace {

// Fewer members than this are checked only when they are imported.
constexpr size_t kMembersForThreads = 64;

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
  for (std::unique_ptr<Coff>* slot : slots) cSlots.emplace(slot->get(), slot);
  if (slots.size() < kMembersForThreads) return;
  std::vector<char> sound(slots.size(), 0);
  eachAtOnce(slots.size(), kMembersForThreads, [&](size_t i) {
    if (*slots[i]) sound[i] = checksQuietly(**slots[i]) ? 1 : 0;
  });
  for (size_t i = 0; i < slots.size(); ++i)
    if (sound[i]) cSound.insert(slots[i]->get());
}

std::unique_ptr<Coff> LibraryMembers::take(const Archive& library, const std::string& symbol) {
  const auto found = library.cSymbols.find(symbol);
  if (found == library.cSymbols.end()) return nullptr;
  const auto slot = cSlots.find(found->second);
  if (slot == cSlots.end() || !*slot->second) return library.getMember(symbol);
  return std::move(*slot->second);
}
