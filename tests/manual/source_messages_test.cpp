// The collection of message texts from sources: what counts as a message
// piece and what does not, on small sources of each kind.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "source_messages.h"

namespace {

// Runs the collector on one source named a.cpp and keeps only each piece's text, so a row can
// state its expected pieces as plain strings in the order they are found. The table pairs each
// small source with those strings, and one parameterized test compares the two for every row,
// naming each test after its row.
std::vector<std::string> piecesOf(const std::string& source) {
  std::vector<std::string> texts;
  for (const manual::MessagePiece& piece : manual::messagePieces({{"a.cpp", source}}))
    texts.push_back(piece.text);
  return texts;
}

// One case: pieces lists the expected texts in source order, and an empty list means the source
// yields no piece at all.
struct PieceRow {
  const char* name;
  const char* source;
  std::vector<std::string> pieces;
};

// In the first row the context "F::f()" is dropped, and so is "'." because it has no letter, which
// leaves only "Could not open '".
const PieceRow kPieceRows[] = {
    {"ReportCallWithoutItsContext",
     "void f(const std::string& n) {\n  reportError(\"F::f()\", \"Could not open '\", n, "
     "\"'.\");\n}\n",
     {"Could not open '"}},
    {"ErrorTextSetOrPassed",
     "int g(std::string& error) {\n  error = \"bad \" + x + \" here.\";\n"
     "  return take(v, \"-o switch requires <filename>\", error);\n}\n",
     {"bad ", " here.", "-o switch requires <filename>"}},
    {"AdjacentLiteralsAreOne",
     "void h() { reportWarning(\"H::h()\", \"one \"\n   \"two.\"); }\n",
     {"one two."}},
    {"BuilderCalledFromAMessage",
     "std::string placeText(const std::string& p) { return \"in '\" + p + \"'\"; }\n"
     "void k(std::string& error) { error = \"lost \" + placeText(p); }\n",
     {"in '", "lost "}},
    {"NamedMessageText",
     "const char* const kUsageText = \"Usage: prog <file>\";\n",
     {"Usage: prog <file>"}},
    {"TracesIncludesFormatsAndCommentsAreNone",
     "#include \"error.h\"\n// reportError(\"X\", \"commented out\");\n"
     "void t(std::string& error) {\n  std::cout << \"error at \" << n;\n"
     "  std::string s = formatHex(v);\n  error = \"%04x\";\n}\n"
     "std::string formatHex(int v) { return \"0x\" + text; }\n",
     {}},
    {"QuotesInCharactersDoNotOpenALiteral",
     "void q(std::string& error) { if (c == '\"') error = \"quote '\" + s + \"' left open.\"; }\n",
     {"quote '", "' left open."}},
};

// Lets the test framework print a row in failure messages by its name alone rather than by its raw
// bytes.
void PrintTo(const PieceRow& row, std::ostream* out) { *out << row.name; }

class PieceTest : public testing::TestWithParam<PieceRow> {};

TEST_P(PieceTest, CollectsTheFixedPartsOfMessagesOnly) {
  // Vector equality checks the order and the count of the pieces, so an extra, missing or
  // reordered piece fails the row.
  EXPECT_EQ(piecesOf(GetParam().source), GetParam().pieces);
}

// Test names come from the rows' names, so each must be unique and use only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Sources, PieceTest, testing::ValuesIn(kPieceRows),
                         [](const testing::TestParamInfo<PieceRow>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
