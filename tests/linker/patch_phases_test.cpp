// The two patching phases over whole links: the Zarn call check, the walk
// over inputs of one name, the stop at the first failure, the trace lines,
// and the bit writer with its internal checks.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "captured_output.h"
#include "debug_switches.h"
#include "patch_fixture.h"
#include "reloctypes.h"

namespace {

using patchtest::Bytes;
using patchtest::PatchLink;
using patchtest::relocAt;

constexpr ProcessorCode kZarn = 29;  // 512-word pages
constexpr ProcessorCode kVeskFourBanks = 103;
constexpr ProcessorCode kOstra = 127;

// The text verifyRelocations gives for a call into the upper half of a page; the line break and
// space inside it are part of that text and must match exactly.
const std::string kLowerHalf =
    "file 'a.o', section '.text', performs a call to \n symbol 'target' which is not in the "
    "lower half of a page.";

// One link of a single input, under `processor`, whose one relocation `entry` resolves to
// `target`; `error` is the expected report, and empty means verification passes.
struct VerifyCase {
  ProcessorCode processor;
  reloc entry;
  uint32_t target;
  std::string error;
};

TEST(VerifyRelocations, ZarnCallsReachOnlyTheLowerHalfOfAPage) {
  // With 512-word pages the lower half runs 0x000 to 0x0FF of each page: 0x0FF passes and 0x100
  // fails, and on the next page 0x2FF passes and 0x300 fails. A GOTO to 0x100 passes, since only
  // calls are checked here. With a fourth argument of 4, a target of 0x0FC is refused just as
  // 0x100 is.
  const VerifyCase cases[] = {
      {kZarn, relocAt(0, RELOCT_CALL), 0x0FF, ""},
      {kZarn, relocAt(0, RELOCT_CALL), 0x100, kLowerHalf},
      {kZarn, relocAt(0, RELOCT_GOTO), 0x100, ""},
      {kZarn, relocAt(0, RELOCT_CALL), 0x2FF, ""},
      {kZarn, relocAt(0, RELOCT_CALL), 0x300, kLowerHalf},
      {kZarn, relocAt(0, RELOCT_CALL, 0, 4), 0x0FC, kLowerHalf},
      {kZarn, relocAt(0, RELOCT_CALL, 2), 0x0FF,
       "file 'a.o', section '.text', relocation at offset 0x00000000 names no symbol."},
      {kZarn, relocAt(0, RELOCT_GOTO, 2), 0x0FF, ""},  // refused when patched
      {kVeskFourBanks, relocAt(0, RELOCT_CALL, 7), 0x100, ""},
  };
  for (const VerifyCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.entry.r_type << " to " << c.target);
    PatchLink link(c.processor, {{"a.o", {0, 0x09, 0, 0}, {c.entry}, c.target}});
    std::string error;
    EXPECT_EQ(link.cLinker.verifyRelocations(error), c.error.empty() ? 1 : 0);
    EXPECT_EQ(error, c.error);
    // Verification only reports: the section's bytes stay as they were, whatever the outcome.
    EXPECT_EQ(link.text(), Bytes({0, 0x09, 0, 0}));
  }
}

// Two inputs of one name are two parts of the section, each with its own
// load start; a branch counts from its own part.
TEST(PatchSections, InputsOfOneNameKeepTheirOwnLoadStarts) {
  const Bytes branches = {0, 0xD0, 0, 0xD0};
  // Both inputs carry the same file and section name, so a lookup by name alone would put both
  // branches in one part; the expected bytes differ only because each part has its own start.
  PatchLink link(kOstra, {{"a.o", branches, {relocAt(0, RELOCT_BRA)}, 0x1010},
                          {"a.o", branches, {relocAt(2, RELOCT_BRA)}, 0x1010}});
  std::string error;
  ASSERT_EQ(link.cLinker.patchSections(error), 1) << error;
  EXPECT_EQ(link.text(0), Bytes({0x07, 0xD0, 0, 0xD0}));  // (0x1010 - 0x1002) / 2
  EXPECT_EQ(link.text(1), Bytes({0, 0xD0, 0x04, 0xD0}));  // (0x1010 - 0x1008) / 2
}

TEST(PatchSections, StopsAtTheFirstFailureKeepingWhatWasApplied) {
  const std::vector<reloc> relocs = {relocAt(0, RELOCT_LOW), relocAt(1, RELOCT_P),
                                     relocAt(2, RELOCT_LOW)};
  PatchLink link(kOstra, {{"a.o", {0, 0, 0, 0}, relocs, 0x12},
                          {"b.o", {0, 0, 0, 0}, {relocAt(0, RELOCT_LOW)}, 0x34}});
  std::string error;
  EXPECT_EQ(link.cLinker.patchSections(error), 0);
  EXPECT_EQ(error, "file 'a.o', section '.text', unsupported relocation type.");
  // The first LOW wrote 0x12 before the P entry failed. The LOW after it, and all of b.o, stay
  // untouched.
  EXPECT_EQ(link.text(0), Bytes({0x12, 0, 0, 0}));
  EXPECT_EQ(link.text(1), Bytes({0, 0, 0, 0}));
}

// Many inputs are patched at once: the error is still that of the first
// input, in link order, that fails, and every input before it is patched.
TEST(PatchSections, ManyInputsFailWithTheFirstFailingInput) {
  std::vector<patchtest::Input> inputs;
  for (int k = 0; k < 70; ++k) {
    // Two inputs fail, so the report must pick the earlier one, i20, over i50.
    const bool fails = k == 20 || k == 50;
    inputs.push_back({"i" + std::to_string(k) + ".o",
                      {0, 0, 0, 0},
                      {relocAt(0, RELOCT_LOW), relocAt(2, fails ? RELOCT_P : RELOCT_LOW)},
                      static_cast<uint32_t>(k + 1)});
  }
  PatchLink link(kOstra, inputs);
  std::string error;
  EXPECT_EQ(link.cLinker.patchSections(error), 0);
  EXPECT_EQ(error, "file 'i20.o', section '.text', unsupported relocation type.");
  for (uint8_t k = 0; k < 20; ++k)
    EXPECT_EQ(link.text(k),
              Bytes({static_cast<uint8_t>(k + 1), 0, static_cast<uint8_t>(k + 1), 0}));
  // i20 gets its first patch (k + 1 = 21 at byte 0) before its P entry stops it, so byte 2 stays
  // 0.
  EXPECT_EQ(link.text(20), Bytes({21, 0, 0, 0}));
}

TEST(PatchSections, TraceLinesUnderTheirSwitches) {
  PatchLink vesk(kVeskFourBanks, {{"a.o", Bytes(4), {relocAt(0, RELOCT_BANKSEL)}, 0x100}});
  PatchLink ostra(kOstra, {{"b.o", Bytes(4), {relocAt(2, RELOCT_CALL)}, 0x12344}});
  qortest::CapturedOutput captured;
  setSwitch("Linker::patchSections", 1);
  setSwitch("Linker::doPatchVesk", 1);
  setSwitch("Linker::doPatchOstra", 1);
  std::string error;
  EXPECT_EQ(vesk.cLinker.patchSections(error), 1);
  EXPECT_EQ(ostra.cLinker.patchSections(error), 1);
  // The switches are turned off before checking, so only the two links above leave lines in the
  // capture.
  setSwitch("Linker::patchSections", 0);
  setSwitch("Linker::doPatchVesk", 0);
  setSwitch("Linker::doPatchOstra", 0);
  EXPECT_EQ(captured.output(),
            "Linker::patchSections() -  file 'a.o', section '.text',    reloc=Relocation: "
            "r_vaddr=0x00000000, r_symndx=0, r_offset=0, r_type=6\n"
            "Linker::doPatchVesk() -  RELOCT_BANKSEL, srcBegin=0, dstBegin=0, width=16, "
            "rawOffset=0, opcode1=0x1283, rp0=0, opcode2=0x1703, rp1=1\n"
            "Linker::patchSections() -  file 'b.o', section '.text',    reloc=Relocation: "
            "r_vaddr=0x00000002, r_symndx=0, r_offset=0, r_type=1\n"
            "Linker::doPatchOstra() -  RELOCT_CALL, srcBegin=1, dstBegin=0, width=8, "
            "rawOffset=2, value=0x2344\n");
}

// Copies `width` bits of `value`, from bit `srcBegin` on, into the data at byte `rawOffset`, from
// bit `dstBegin` on. Bit 0 is the lowest bit of the first byte. For example, the second case
// clears bits 4 to 11 from byte 1, which turns FF FF into 0F F0.
struct BitsCase {
  Bytes before;
  uint32_t rawOffset;
  uint32_t value;
  uint16_t srcBegin, dstBegin, width;
  Bytes after;
};

TEST(PatchBits, CopiesTheFieldAndLeavesEveryOtherBit) {
  // The third case takes bits 20 to 27 of 0x0AB00000, which are 0xAB. The fourth sets bit 3 of
  // 0x55, giving 0x5D. A width of 0 at offset 1, the data's end, writes nothing.
  const BitsCase cases[] = {
      {{0, 0, 0}, 0, 0xABCD, 0, 0, 16, {0xCD, 0xAB, 0}},
      {{0xFF, 0xFF, 0xFF}, 1, 0, 0, 4, 8, {0xFF, 0x0F, 0xF0}},
      {{0, 0}, 0, 0x0AB00000, 20, 0, 8, {0xAB, 0}},
      {{0x55}, 0, 0xFF, 0, 3, 1, {0x5D}},
      {{0x55}, 1, 0xFF, 0, 0, 0, {0x55}},  // nothing at the very end
  };
  for (const BitsCase& c : cases) {
    Data data(static_cast<uint32_t>(c.before.size()), c.before.data());
    Linker::patchBits(data, c.rawOffset, c.value, c.srcBegin, c.dstBegin, c.width);
    EXPECT_EQ(Bytes(data.data(), data.data() + data.size()), c.after)
        << c.rawOffset << " " << c.srcBegin << " " << c.dstBegin << " " << c.width;
  }
  Data data(2);
  // setBit takes the bit position and then the value. Position 9 is bit 1 of byte 1 (0x02), and a
  // value of 7 sets bit 0 just as 1 would.
  Linker::setBit(data, 9, 1);
  Linker::setBit(data, 0, 7);
  EXPECT_EQ(Bytes(data.data(), data.data() + 2), Bytes({0x01, 0x02}));
  Linker::setBit(data, 9, 0);
  EXPECT_EQ(Bytes(data.data(), data.data() + 2), Bytes({0x01, 0x00}));
}

// The report of a failed internal check, as a regular expression.
std::string failed(const std::string& condition) {
  // Each regex special character is prefixed with a backslash ($& is the match), so that the
  // condition's text matches literally.
  static const std::regex special(R"([\\^$.|?*+()\[\]{}])");
  return "Assertion failed: " + std::regex_replace(condition, special, R"(\$&)") + ", file ";
}

TEST(PatchBitsDeathTest, InternalChecks) {
  // In the threadsafe style, gtest runs each death statement in a freshly started copy of the test
  // program rather than a fork of this one.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Data data(4);
  EXPECT_DEATH(Linker::patchBits(data, 0, 0, 0, 0, 17), failed("width <= 16"));
  EXPECT_DEATH(Linker::patchBits(data, 0, 0, 32, 0, 0), failed("srcBegin < 32"));
  EXPECT_DEATH(Linker::patchBits(data, 0, 0, 0, 16, 1), failed("dstBegin < 16"));
  // 20 + 12 is 32, which the check requires to stay below 32.
  EXPECT_DEATH(Linker::patchBits(data, 0, 0, 20, 0, 12), failed("(srcBegin + width) < 32"));
  EXPECT_DEATH(Linker::patchBits(data, 5, 0, 0, 0, 1), failed("rawOffset <= dsize"));
  // From byte 3, 16 bits reach bit 40, past the 32 bits of four bytes.
  EXPECT_DEATH(Linker::patchBits(data, 3, 0, 0, 0, 16), failed("bitPos < 8*d.size()"));
  EXPECT_DEATH(Linker::setBit(data, 32, 1), failed("bitPos < 8*d.size()"));
  PatchLink link(kOstra, {{"a.o", Bytes(4), {relocAt(0, RELOCT_LOW)}, 0}});
  // With the section memory emptied, patchSections cannot find the input's section and its own
  // check stops the run.
  link.cLinker.cScnMem.clear();
  std::string error;
  EXPECT_DEATH(link.cLinker.patchSections(error),
               failed("(mem=cScnMem.find(scnName)) != cScnMem.end()"));
}

}  // namespace
