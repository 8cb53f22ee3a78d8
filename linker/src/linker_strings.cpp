// One string table for the whole link: every string of every input once, in
// ascending order, and every name reference of the inputs renumbered into
// it, so that the output and all inputs share one numbering.
//
// The output object holds the whole merged table. Each input keeps only its
// own strings, each under its merged offset: every offset the input refers
// to finds the same string there as in the whole table, and a link of many
// inputs does not hold one copy of every string per input.
//
// Every string of every input is sorted once, on several threads, and each
// occurrence learns its merged offset from its place in that order; the
// inputs are then renumbered at once, each on its own.
#include <algorithm>
#include <climits>
#include <iostream>
#include <string_view>
#include <utility>
#include <vector>

#include "debug_switches.h"
#include "each_at_once.h"
#include "linker.h"
#include "linker_symbol_walk.h"
#include "qassert.h"
#include "sort_at_once.h"

namespace {

constexpr int FIRST_STRING_OFFSET = 4;

int mergedOffset(const MergedOffsets& offsets, std::string_view name) {
  const std::optional<int> found = offsets.find(name);
  // The offsets were made from every string of every input.
  QOR_ASSERT(found.has_value());
  return *found;
}

void renumberSectionNames(Coff& file, const MergedOffsets& offsets) {
  for (auto& [name, header] : file.cScnHdr) {
    if (!Coff::nameInStringTable(header)) continue;
    // The key is the name the header was read under.
    header._s_name.setOffset(static_cast<uint32_t>(mergedOffset(offsets, name)));
  }
}

// The input's offsets, ascending, each with the merged offset of its string.
using OffsetPairs = std::vector<std::pair<int, int>>;

OffsetPairs renumberingOf(const Coff& file, const MergedOffsets& offsets) {
  OffsetPairs pairs;
  pairs.reserve(file.cStrTbl.size());
  for (const auto& [offset, text] : file.cStrTbl)
    pairs.emplace_back(offset, mergedOffset(offsets, text));
  return pairs;
}

// The pair of the input's offset `offset`; none when its table holds no
// string there.
const std::pair<int, int>* pairOf(const OffsetPairs& pairs, uint32_t offset) {
  if (offset > static_cast<uint32_t>(INT_MAX)) return nullptr;
  const auto at = std::lower_bound(pairs.begin(), pairs.end(),
                                   std::make_pair(static_cast<int>(offset), INT_MIN));
  return at != pairs.end() && at->first == static_cast<int>(offset) ? &*at : nullptr;
}

// Whether every name the symbols take from the input's table is there.
bool everyNameFound(const Coff& file, const OffsetPairs& pairs) {
  return primarySymbolsWhile(file, [&](size_t i, const SymbolEntry& symbol) {
    if (Coff::nameInStringTable(symbol) && !pairOf(pairs, symbol._n_name.offset())) return false;
    return !hasFileAux(file, i) ||
           pairOf(pairs, AuxFile::from(file.cSymTbl[i + 1]).x_offset) != nullptr;
  });
}

class SymbolRenumbering {
 public:
  SymbolRenumbering(Coff& file, const StringTable& merged, const OffsetPairs& pairs, bool trace)
      : cFile(file), cMerged(merged), cPairs(pairs), cTrace(trace) {}

  void run() {
    forEachPrimarySymbol(cFile, [this](size_t i, SymbolEntry& symbol) {
      if (Coff::nameInStringTable(symbol)) renumberName(symbol);
      // The file-name reference is renumbered only where the object really
      // holds a file aux entry; a ".file" symbol without one is followed by
      // an ordinary symbol whose bytes are no file name.
      if (hasFileAux(cFile, i)) renumberFileName(cFile.cSymTbl[i + 1]);
    });
  }

 private:
  // The merged offset of the string at `offset` of the input; an offset
  // that holds none ends the program as the name's look-up does.
  template <typename Named>
  uint32_t merged(uint32_t offset, const Named& named) const {
    if (const auto* pair = pairOf(cPairs, offset)) return static_cast<uint32_t>(pair->second);
    Coff::getName(named, cFile.cStrTbl);
    QOR_ASSERT(false);
    return 0;
  }

  void renumberName(SymbolEntry& symbol) {
    const uint32_t offset = merged(symbol._n_name.offset(), symbol);
    if (cTrace) traceSlot("';    updating symbol:", symbol, AUX_NONE);
    symbol._n_name.setOffset(offset);
    if (cTrace)
      traceSlot("'; updated symbol '" + Coff::getName(symbol, cMerged) + "': ", symbol, AUX_NONE);
  }

  void renumberFileName(SymbolEntry& slot) {
    AuxFile aux = AuxFile::from(slot);
    const uint32_t offset = merged(aux.x_offset, aux);
    if (cTrace) traceSlot("';    updating aux_file:", slot, AUX_FILE);
    aux.x_offset = offset;
    aux.storeInto(slot);
    if (cTrace) traceSlot("'; updated aux_file: ", slot, AUX_FILE);
  }

  void traceSlot(const std::string& what, const SymbolEntry& slot, int kind) const {
    std::cout << "Linker::replaceStringTbl() - file '" << cFile.cName << what;
    Coff::dumpSymbol(std::cout, slot, kind);
  }

  Coff& cFile;
  const StringTable& cMerged;
  const OffsetPairs& cPairs;
  const bool cTrace;
};

// The input's own strings under their merged offsets: its entries are moved
// over, not copied.
StringTable ownStringsRenumbered(Coff& file, const OffsetPairs& pairs) {
  StringTable renumbered;
  for (const auto& [offset, mergedOffset] : pairs) {
    auto entry = file.cStrTbl.extract(offset);
    entry.key() = mergedOffset;
    renumbered.insert(std::move(entry));
  }
  return renumbered;
}

void renumber(Coff& file, const StringTable& merged, const MergedOffsets& offsets,
              const OffsetPairs& pairs, bool trace) {
  renumberSectionNames(file, offsets);
  SymbolRenumbering(file, merged, pairs, trace).run();
  file.cStrTbl = ownStringsRenumbered(file, pairs);
}

// One string of one input: its text, and its place among the strings of all
// inputs (each input's in offset order, the inputs in link order).
struct Occurrence {
  std::string_view text;
  size_t place;
};

}  // namespace

MergedOffsets::MergedOffsets(const StringTable& merged) {
  cEntries.reserve(merged.size());
  for (const auto& [offset, text] : merged) cEntries.emplace_back(text, offset);
}

std::optional<int> MergedOffsets::find(std::string_view text) const {
  const auto at = std::lower_bound(cEntries.begin(), cEntries.end(), text,
                                   [](const std::pair<std::string_view, int>& entry,
                                      std::string_view key) { return entry.first < key; });
  if (at == cEntries.end() || at->first != text) return std::nullopt;
  return at->second;
}

int Linker::mergeStringTbls(std::string& /*error*/) {
  std::vector<size_t> firstPlace(cCoff.size() + 1, 0);
  for (size_t i = 0; i < cCoff.size(); ++i)
    firstPlace[i + 1] = firstPlace[i] + cCoff[i]->cStrTbl.size();
  std::vector<Occurrence> occurrences(firstPlace.back());
  eachAtOnce(cCoff.size(), Linker::kInputsForThreads, [&](size_t i) {
    size_t place = firstPlace[i];
    for (const auto& [offset, text] : cCoff[i]->cStrTbl) {
      occurrences[place] = {text, place};
      ++place;
    }
  });
  sortAtOnce(occurrences, [](const Occurrence& a, const Occurrence& b) { return a.text < b.text; });

  // Each string once, ascending; every occurrence gets its string's offset.
  StringTable merged;
  std::vector<int> mergedAt(occurrences.size());
  int next = FIRST_STRING_OFFSET;
  int current = next;
  for (size_t k = 0; k < occurrences.size(); ++k) {
    const std::string_view text = occurrences[k].text;
    if (k == 0 || text != occurrences[k - 1].text) {
      merged.emplace_hint(merged.end(), next, text);
      current = next;
      next += static_cast<int>(text.size()) + 1;
    }
    mergedAt[occurrences[k].place] = current;
  }
  cOutput.cStrTbl = std::move(merged);
  if (traceOn("Linker::mergeStringTbls")) {
    std::cout << "Linker::mergeStringTbls() - cOutput=" << std::endl;
    cOutput.dump(std::cout);
  }

  // Keyed by the output's own strings, which stay where they are.
  const MergedOffsets offsets(cOutput.cStrTbl);
  if (traceOn("Linker::replaceStringTbl")) {
    for (const auto& file : cCoff) replaceStringTbl(*file, cOutput.cStrTbl, offsets);
    return 1;
  }
  // An input whose symbols name an offset its table lacks is left to the
  // renumbering in order below, which reports it.
  std::vector<char> unnamed(cCoff.size(), 0);
  eachAtOnce(cCoff.size(), Linker::kInputsForThreads, [&](size_t i) {
    Coff& file = *cCoff[i];
    OffsetPairs pairs;
    pairs.reserve(file.cStrTbl.size());
    size_t place = firstPlace[i];
    for (const auto& entry : file.cStrTbl) pairs.emplace_back(entry.first, mergedAt[place++]);
    if (!everyNameFound(file, pairs)) {
      unnamed[i] = 1;
      return;
    }
    renumber(file, cOutput.cStrTbl, offsets, pairs, false);
  });
  for (size_t i = 0; i < cCoff.size(); ++i)
    if (unnamed[i]) replaceStringTbl(*cCoff[i], cOutput.cStrTbl, offsets);
  return 1;
}

void Linker::replaceStringTbl(Coff& file, const StringTable& merged, const MergedOffsets& offsets) {
  renumber(file, merged, offsets, renumberingOf(file, offsets),
           traceOn("Linker::replaceStringTbl"));
}
