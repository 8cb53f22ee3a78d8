// The shared part of the family patchers: the value, the encoders' words
// and the checked writes into a section's raw data.
#include "patch_site.h"

#include <iostream>
#include <sstream>

#include "debug_switches.h"
#include "linker.h"
#include "qassert.h"
#include "reloctypes.h"
#include "text_helpers.h"

namespace patch {

namespace {

// Indexed by relocation type number. Entry 0 is empty, and typeName returns "" for type 0 and for
// any type past the last entry, so an unknown type still gives a printable trace line.
constexpr const char* TYPE_NAMES[] = {
    "",
    "RELOCT_CALL",
    "RELOCT_GOTO",
    "RELOCT_HIGH",
    "RELOCT_LOW",
    "RELOCT_P",
    "RELOCT_BANKSEL",
    "RELOCT_PAGESEL",
    "RELOCT_ALL",
    "RELOCT_IBANKSEL",
    "RELOCT_F",
    "RELOCT_TRIS",
    "RELOCT_MOVLR",
    "RELOCT_MOVLB",
    "RELOCT_CALL2",
    "RELOCT_FF1",
    "RELOCT_FF2",
    "RELOCT_LFSR1",
    "RELOCT_LFSR2",
    "RELOCT_BRA",
    "RELOCT_CONDBRA",
    "RELOCT_UPPER",
    "RELOCT_ACCESS",
    "RELOCT_PAGESEL_WREG",
    "RELOCT_PAGESEL_BITS",
};

// Each instruction word takes two bytes of the raw data, low byte first.
constexpr uint32_t WORD_BYTES = 2;
// A whole instruction word: words() writes each built word as a 16-bit field from bit 0, replacing
// both of its bytes.
constexpr uint16_t WORD_BITS = 16;

// The device's bank or page count, as the rule asks. Always gives UINT32_MAX, so select never
// skips, and the second word is written whenever the rule names one.
uint32_t available(BitSelection::Count count, ProcessorCode processor) {
  switch (count) {
    case BitSelection::Count::Banks: return procBankCount(processor);
    case BitSelection::Count::Pages: return procPageCount(processor);
    default: return UINT32_MAX;
  }
}

// A set instruction when bit valueBit of the value is 1, a clear one when it is 0. For example,
// value 0x1A0 with valueBit 7 gives bit 1 and so a BSF of select.bit in select.file. The bit is
// kept for the trace line.
BuiltWord selectWord(const SelectBit& select, uint32_t value, CoreFamily family) {
  const uint32_t bit = (value >> select.valueBit) & 1u;
  return {buildBitWord(static_cast<int>(bit), select.file, select.bit, family), select.name, bit};
}

}  // namespace

uint32_t relocValue(const reloc& entry, const std::vector<SymbolEntry>& symTbl) {
  QOR_ASSERT(entry.r_symndx < symTbl.size());
  // The addend goes through int32_t, so a negative offset subtracts by wrapping modulo 2^32:
  // n_value 0x100 with an addend of -2 gives 0xFE.
  const auto addend = static_cast<uint32_t>(static_cast<int32_t>(entry.r_offset));
  return symTbl[entry.r_symndx].n_value + addend;
}

std::string symbolName(const reloc& entry, const std::vector<SymbolEntry>& symTbl,
                       const StringTable& strTbl) {
  QOR_ASSERT(entry.r_symndx < symTbl.size());
  return Coff::getName(symTbl[entry.r_symndx], strTbl);
}

const char* typeName(uint16_t type) { return type < std::size(TYPE_NAMES) ? TYPE_NAMES[type] : ""; }

uint16_t buildWord(OpcodeId id, uint16_t operand1, CoreFamily family) {
  uint16_t word = 0;
  // The word starts at zero, so every bit that neither encoder sets stays clear.
  instSetOpcode(&word, id, family);
  instSetOperand1(&word, operand1, family);
  return word;
}

uint16_t buildBitWord(int set, uint16_t file, uint16_t bit, CoreFamily family) {
  // A nonzero set gives BSF and zero gives BCF. The register goes in operand 1 and the bit number
  // in operand 2.
  uint16_t word = buildWord(set ? BSF : BCF, file, family);
  instSetOperand2(&word, bit, family);
  return word;
}

int PatchSite::field(const Field& bits, uint32_t value) {
  // The byte holding the field's top bit: dstBegin 4 and width 8 cover bits 4 to 11, so (4+8-1)/8
  // = 1, and byte r_vaddr+1 must lie inside the data.
  if (!holds((bits.dstBegin + bits.width - 1u) / 8u)) return 0;
  // The line is made only when it is printed: a link patches hundreds of
  // thousands of fields.
  if (cTrace)
    trace(tracePrefix(bits.srcBegin, bits.dstBegin, bits.width) + ", value=" + formatHex(value, 2));
  Linker::patchBits(cData, cEntry.r_vaddr, value, bits.srcBegin, bits.dstBegin, bits.width);
  return 1;
}

int PatchSite::words(std::span<const BuiltWord> built) {
  // Without this return, an empty list would make holds compute 0*2-1, which wraps to a huge
  // offset and fails.
  if (built.empty()) return 1;
  // n words take 2n bytes, so the last one is 2n-1 past r_vaddr: two words need bytes r_vaddr to
  // r_vaddr+3.
  if (!holds(built.size() * WORD_BYTES - 1)) return 0;
  if (cTrace) {
    std::ostringstream line;
    line << tracePrefix(0, 0, WORD_BITS);
    for (size_t i = 0; i < built.size(); ++i) {
      line << ", opcode" << i + 1 << "=" << formatHex(built[i].word, 2);
      // Only words built by selectWord carry a bit name, so plain words print their opcode alone.
      if (built[i].bitName) line << ", " << built[i].bitName << "=" << built[i].bit;
    }
    trace(line.str());
  }
  for (size_t i = 0; i < built.size(); ++i) {
    // Word i goes 2*i bytes past r_vaddr, in the order the words are given.
    const auto offset = static_cast<uint32_t>(cEntry.r_vaddr + i * WORD_BYTES);
    Linker::patchBits(cData, offset, built[i].word, 0, 0, WORD_BITS);
  }
  return 1;
}

int PatchSite::select(const BitSelection& rule, ProcessorCode processor, uint32_t value) {
  const uint32_t count = available(rule.count, processor);
  // With too few banks or pages nothing is written, so the input's words stay. trace prints the
  // skip line only when the switch is on.
  if (count < rule.firstFrom) {
    trace(rule.skipTrace);
    return 1;
  }
  // Room for two words at most. The second slot is filled only when the rule names a second bit
  // and the device reaches secondFrom.
  BuiltWord built[2] = {selectWord(rule.first, value, cFamily), {}};
  size_t used = 1;
  if (rule.second.name && count >= rule.secondFrom)
    built[used++] = selectWord(rule.second, value, cFamily);
  return words(std::span<const BuiltWord>(built, used));
}

int PatchSite::pageLiteral(uint16_t pageRegister, uint32_t value) {
  // MOVLW loads bits 8 to 15 of the value: 0x1234 gives the literal 0x12, which MOVWF then stores
  // in the page register. The two words land at r_vaddr and r_vaddr+2.
  const BuiltWord built[] = {{buildWord(MOVLW, (value >> 8) & 0xFFu, cFamily)},
                             {buildWord(MOVWF, pageRegister, cFamily)}};
  return words(built);
}

int PatchSite::fail(const std::string& message) {
  // Returning 0 lets a patcher end with return fail(...). The message goes into the caller's error
  // string.
  cError = message;
  return 0;
}

void PatchSite::trace(const std::string& line) const {
  if (cTrace) std::cout << line << std::endl;
}

int PatchSite::holds(uint64_t lastByte) {
  // Added in 64 bits so that the sum cannot wrap. With 10 data bytes and r_vaddr 8, lastByte 1
  // passes (9 < 10) and lastByte 2 fails.
  if (uint64_t{cEntry.r_vaddr} + lastByte < cData.size()) return 1;
  return fail("relocation at offset " + formatHex(cEntry.r_vaddr, 4) +
              " lies outside the section.");
}

std::string PatchSite::tracePrefix(uint16_t srcBegin, uint16_t dstBegin, uint16_t width) const {
  // The line names the patcher, the relocation type, the field's geometry and the raw offset. The
  // values come after it.
  std::ostringstream line;
  line << cPatcher << "() -  " << typeName(cEntry.r_type) << ", srcBegin=" << srcBegin
       << ", dstBegin=" << dstBegin << ", width=" << width << ", rawOffset=" << cEntry.r_vaddr;
  return line.str();
}

}  // namespace patch
