// The output's symbol table: the inputs' tables one after another. Each
// entry keeps its value and name as the symbol phases left them; only the
// section numbers and the symbol indexes inside aux entries move, to the
// output's numbering and to the place where the file's table now starts.
#include <algorithm>
#include <iostream>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "debug_switches.h"
#include "each_at_once.h"
#include "linker.h"
#include "output_support.h"
#include "qassert.h"

namespace {

// One symbol index of an aux entry moved by base. `symbol` is the index of
// its primary entry in the file, for the trace.
template <class Aux>
void shiftIndex(SymbolEntry& slot, uint32_t Aux::*field, uint32_t base, size_t symbol,
                const char* label, bool trace) {
  Aux aux = Aux::from(slot);
  if (trace)
    std::cout << "symbol[" << symbol << "]- " << label << " from " << aux.*field << " to "
              << aux.*field + base << std::endl;
  aux.*field += base;
  aux.storeInto(slot);
}

void shiftFunctionIndexes(SymbolEntry& slot, uint32_t base, size_t symbol, bool trace) {
  AuxFcn aux = AuxFcn::from(slot);
  if (trace)
    std::cout << "symbol[" << symbol << "]- aux_fcn x_tagndx from " << aux.x_tagndx << " to "
              << aux.x_tagndx + base << ", x_endndx from " << aux.x_endndx << " to "
              << aux.x_endndx + base << std::endl;
  aux.x_tagndx += base;
  aux.x_endndx += base;
  aux.storeInto(slot);
}

// The symbol indexes that an aux entry of this kind holds, moved by base.
void shiftAuxIndexes(SymbolEntry& slot, int kind, uint32_t base, size_t symbol, bool trace) {
  switch (kind) {
    case AUX_TAG:
      return shiftIndex(slot, &AuxTag::x_endndx, base, symbol, "aux_tag x_endndx", trace);
    case AUX_EOS:
      return shiftIndex(slot, &AuxEos::x_tagndx, base, symbol, "aux_eos x_tagndx", trace);
    case AUX_FCN: return shiftFunctionIndexes(slot, base, symbol, trace);
    case AUX_ARR:
      return shiftIndex(slot, &AuxArr::x_tagndx, base, symbol, "aux_arr x_tagndx", trace);
    case AUX_BOBF:
      return shiftIndex(slot, &AuxBobf::x_endndx, base, symbol, "aux_bobf x_endndx", trace);
    case AUX_VAR:
      return shiftIndex(slot, &AuxVar::x_tagndx, base, symbol, "aux_var x_tagndx", trace);
    default:
      if (trace)
        std::cout << "symbol[" << symbol << "] no x_tagndx or x_endndx to update" << std::endl;
      return;
  }
}

// The output's numbers of one file's sections, by the file's numbers,
// looked up once for each number that its symbols name.
class OutputSections {
 public:
  OutputSections(const Coff& file, const std::map<std::string, int16_t>& outputNumber)
      : cFile(file), cOutputNumber(outputNumber) {}

  // The output's number of the section that the file numbers `number`, or
  // the number itself when the file has no such section (an object that
  // was never verified): the check of the output then reports it.
  int16_t of(int16_t number) {
    const auto known = cNumbers.find(number);
    if (known != cNumbers.end()) return known->second;
    int16_t renumbered = number;
    if (const auto* section = sectionByNumber(cFile, number)) {
      const auto found = cOutputNumber.find(section->first);
      QOR_ASSERT(found != cOutputNumber.end());
      renumbered = found->second;
    }
    cNumbers.emplace(number, renumbered);
    return renumbered;
  }

 private:
  const Coff& cFile;
  const std::map<std::string, int16_t>& cOutputNumber;
  std::unordered_map<int16_t, int16_t> cNumbers;
};

}  // namespace

int Linker::buildOutputSymbolTbl(std::string& /*error*/) {
  if (cStrip) return 1;
  // Asked once: the switch is a look-up by name.
  const bool trace = traceOn("Linker::buildOutputSymbolTbl");
  std::map<std::string, int16_t> outputNumber;
  for (const auto& [number, name] : cOutput.cScnNum)
    outputNumber[name] = static_cast<int16_t>(number);
  // Each input's entries go to their own place in the output's table, so
  // the inputs are copied at once (in order when traced).
  std::vector<uint32_t> bases(cCoff.size());
  size_t slots = cOutput.cSymTbl.size();
  for (size_t position = 0; position < cCoff.size(); ++position) {
    bases[position] = static_cast<uint32_t>(slots - cOutput.cSymTbl.size());
    cSymBase[inputKey(position)] = static_cast<int>(bases[position]);
    slots += cCoff[position]->cSymTbl.size();
  }
  const size_t first = cOutput.cSymTbl.size();
  cOutput.cSymTbl.resize(slots);
  cOutput.cAuxType.resize(slots);
  firstFailure(cCoff.size(), trace, kInputsForThreads, [&](size_t position) {
    const Coff& file = *cCoff[position];
    OutputSections sections(file, outputNumber);
    const uint32_t base = bases[position];
    // The object's own record of which slots are aux entries decides, so
    // that every slot is copied once and keeps its place.
    for (size_t i = 0; i < file.cSymTbl.size(); ++i) {
      SymbolEntry entry = file.cSymTbl[i];
      const int kind = file.cAuxType[i];
      if (kind != AUX_NONE) {
        shiftAuxIndexes(entry, kind, base, i - 1, trace);
      } else if (entry.n_scnum >= 1) {
        const int16_t renumbered = sections.of(entry.n_scnum);
        if (trace)
          std::cout << "Linker::buildOutputSymbolTbl() -  file '" << file.cName << "', symbol[" << i
                    << "] n_scnum from " << entry.n_scnum << " to " << renumbered << std::endl;
        entry.n_scnum = renumbered;
      }
      cOutput.cSymTbl[first + base + i] = entry;
      cOutput.cAuxType[first + base + i] = kind;
    }
    return true;
  });
  return 1;
}
