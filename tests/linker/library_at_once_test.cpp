// A library of a link read in one go with its members parsed on several
// threads: what it gives, and what it reports, is what Archive::make gives
// and reports, for sound libraries, broken ones and ones whose members
// define a name twice.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "captured_output.h"
#include "inputs_fixture.h"
#include "library_at_once.h"
#include "object_builder.h"
#include "process_runner.h"

namespace {

struct Read {
  bool made;
  std::vector<std::string> members;
  std::vector<std::string> symbols;  // each with its member's name
  std::string errors;
  uint32_t errorCount;
};

template <typename Make>
Read readWith(Make make, const std::string& path) {
  qortest::CapturedOutput captured;
  const std::unique_ptr<Archive> library = make(path);
  Read read{library != nullptr, {}, {}, captured.errors(), errorCount()};
  if (library) {
    for (const auto& member : library->cMembers) read.members.push_back(member->cName);
    for (const auto& [name, member] : library->cSymbols)
      read.symbols.push_back(name + " " + member->cName);
  }
  return read;
}

// A library of `count` members: m<k>.o defines f<k> (and, when `twice`,
// member 70 defines f3 as well).
std::vector<uint8_t> libraryBytes(const qortest::ScratchDir& dir, int count, bool twice) {
  std::vector<qortest::ObjectBuilder> members;
  for (int k = 0; k < count; ++k) {
    inputstest::Names defined = {"f" + std::to_string(k)};
    if (twice && k == 70) defined.push_back("f3");
    members.push_back(inputstest::objectWith("m" + std::to_string(k) + ".o", defined));
  }
  const std::string path = inputstest::writeLibrary(dir.file("built.lib"), members);
  return qortest::readFileBytes(path);
}

TEST(LibraryAtOnce, ReadsAndReportsAsTheLibraryReader) {
  struct Case {
    const char* title;
    int members;
    bool twice;
    // A change to the library's bytes: at `at` (from the end when
    // negative), `cut` bytes removed or one byte set to `value`.
    long at;
    size_t cut;
    int value;
    bool reports;  // whether reading it reports anything
  };
  const Case cases[] = {
      {"sound", 100, false, 0, 0, -1, false},
      {"few members", 10, false, 0, 0, -1, false},
      {"a name defined twice", 100, true, 0, 0, -1, true},
      {"cut inside the last member", 100, false, -10, 10, -1, true},
      {"bytes behind the last member", 100, false, 0, 0, 'x', true},
      {"a member's length field changed", 100, false, 8 + 256 + 12, 0, '9', true},
      {"a member's symbol count changed", 100, false, 8 + 280 + 12, 0, 0x7F, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    qortest::ScratchDir dir;
    std::vector<uint8_t> bytes = libraryBytes(dir, c.members, c.twice);
    if (c.cut != 0) {
      bytes.erase(bytes.end() + c.at, bytes.end() + c.at + static_cast<long>(c.cut));
    } else if (c.value >= 0 && c.at == 0) {
      bytes.push_back(static_cast<uint8_t>(c.value));
    } else if (c.value >= 0) {
      bytes[static_cast<size_t>(c.at)] = static_cast<uint8_t>(c.value);
    }
    const std::string path = dir.file("x.lib");
    ASSERT_TRUE(qortest::writeFileBytes(path, bytes));
    const Read expected = readWith(Archive::make, path);
    const Read read = readWith(readLibraryAtOnce, path);
    EXPECT_EQ(read.made, expected.made);
    EXPECT_EQ(read.members, expected.members);
    EXPECT_EQ(read.symbols, expected.symbols);
    EXPECT_EQ(read.errors, expected.errors);
    EXPECT_EQ(read.errorCount, expected.errorCount);
    EXPECT_EQ(!expected.errors.empty(), c.reports) << expected.errors;
  }
}

}  // namespace
