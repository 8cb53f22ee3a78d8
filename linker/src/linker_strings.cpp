// One string table for the whole link: every string of every input once, in
// ascending order, and every name reference of the inputs renumbered into
// it, so that the output and all inputs share one numbering.
//
// The output object holds the whole merged table. Each input keeps only its
// own strings, each under its merged offset: every offset the input refers
// to finds the same string there as in the whole table, and a link of many
// inputs does not hold one copy of every string per input.
#include <algorithm>
#include <climits>
#include <iostream>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "debug_switches.h"
#include "linker.h"
#include "linker_symbol_walk.h"
#include "qassert.h"

namespace {

constexpr int FIRST_STRING_OFFSET = 4;

int mergedOffset(const MergedOffsets& offsets, std::string_view name) {
  const auto found = offsets.find(name);
  // The offsets were made from every string of every input.
  QOR_ASSERT(found != offsets.end());
  return found->second;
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

class SymbolRenumbering {
 public:
  SymbolRenumbering(Coff& file, const StringTable& merged, const OffsetPairs& pairs)
      : cFile(file), cMerged(merged), cPairs(pairs), cTrace(traceOn("Linker::replaceStringTbl")) {}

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
    if (offset <= static_cast<uint32_t>(INT_MAX)) {
      const auto at = std::lower_bound(cPairs.begin(), cPairs.end(),
                                       std::make_pair(static_cast<int>(offset), INT_MIN));
      if (at != cPairs.end() && at->first == static_cast<int>(offset))
        return static_cast<uint32_t>(at->second);
    }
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

}  // namespace

int Linker::mergeStringTbls(std::string& /*error*/) {
  // Each string once, found by hashing, and sorted once.
  std::unordered_set<std::string_view> seen;
  std::vector<std::string_view> strings;
  for (const auto& file : cCoff)
    for (const auto& [offset, text] : file->cStrTbl)
      if (seen.insert(text).second) strings.push_back(text);
  std::sort(strings.begin(), strings.end());

  StringTable merged;
  int next = FIRST_STRING_OFFSET;
  for (const std::string_view text : strings) {
    merged.emplace_hint(merged.end(), next, text);
    next += static_cast<int>(text.size()) + 1;
  }
  cOutput.cStrTbl = std::move(merged);
  // Keyed by the output's own strings, which stay where they are.
  MergedOffsets offsets;
  offsets.reserve(cOutput.cStrTbl.size());
  for (const auto& [offset, text] : cOutput.cStrTbl) offsets.emplace(text, offset);
  if (traceOn("Linker::mergeStringTbls")) {
    std::cout << "Linker::mergeStringTbls() - cOutput=" << std::endl;
    cOutput.dump(std::cout);
  }

  for (const auto& file : cCoff) replaceStringTbl(*file, cOutput.cStrTbl, offsets);
  return 1;
}

void Linker::replaceStringTbl(Coff& file, const StringTable& merged, const MergedOffsets& offsets) {
  renumberSectionNames(file, offsets);
  const OffsetPairs pairs = renumberingOf(file, offsets);
  SymbolRenumbering(file, merged, pairs).run();
  file.cStrTbl = ownStringsRenumbered(file, pairs);
}
