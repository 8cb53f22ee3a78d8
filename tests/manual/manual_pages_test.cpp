// The manual pages in man/ stay true to the programs: they pass mandoc's
// checks, and each lists every switch of its program's help screen, every
// keyword of the command-file parser, every message that its program's
// sources can print, and examples that run with the exit status they state.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "command_file_keywords.h"
#include "manual_page.h"
#include "process_runner.h"
#include "source_messages.h"

namespace {

namespace fs = std::filesystem;

const std::string kSource = QOR_SOURCE_DIR;

std::string pagePath(const std::string& page) { return kSource + "/man/" + page; }

struct ProgramPage {
  const char* program;
  const char* page;
  const char* folder;  // the program's own sources
  const char* path;    // the built program
  std::vector<std::string> helpArguments;
};

// The help screen: "/?" for the linker and the librarian, no argument at
// all for the converters, whose usage text is their help.
const ProgramPage kProgramPages[] = {
    {"qorlan", "qorlan.1", "linker/src", QORLAN_PATH, {"/?"}},
    {"qorbu", "qorbu.1", "librarian/src", QORBU_PATH, {"/?"}},
    {"qornip", "qornip.1", "hexconv/src", QORNIP_PATH, {}},
    {"qortav", "qortav.1", "codconv/src", QORTAV_PATH, {}},
};

void PrintTo(const ProgramPage& row, std::ostream* out) { *out << row.program; }

// Every page that the suite installs.
const char* const kPages[] = {"qorlan.1", "qorbu.1", "qornip.1", "qortav.1", "qorlan.lkr.5"};

// The sources that every program links, each program only the files that
// it calls.
const char* const kSharedFolders[] = {"common", "LanguageToolShared"};

// --- mandoc's checks ---------------------------------------------------------

TEST(ManualPages, EveryPagePassesMandocLintWithoutAMessage) {
  std::vector<std::string> pages;
  for (const auto& entry : fs::directory_iterator(kSource + "/man")) pages.push_back(entry.path());
  for (const char* page : kPages)
    EXPECT_TRUE(std::find(pages.begin(), pages.end(), pagePath(page)) != pages.end()) << page;
  for (const std::string& page : pages) {
    const manual::MandocRun lint = manual::runMandoc({"-T", "lint", "-W", "warning"}, page);
    EXPECT_EQ(lint.exitCode, 0) << page;
    EXPECT_EQ(lint.output, "") << page;
  }
}

// --- switches ----------------------------------------------------------------

// The switches that a help screen names: a '/' or '-' and one letter (or
// '?'), standing alone between blanks, brackets, braces or commas.
std::set<std::string> helpSwitches(const std::string& help) {
  static const std::regex kSwitch(R"((?:^|[\s\[,])([/-][A-Za-z?])(?=[\s,\]:]|$))");
  std::set<std::string> switches;
  for (auto it = std::sregex_iterator(help.begin(), help.end(), kSwitch);
       it != std::sregex_iterator(); ++it) {
    switches.insert((*it)[1].str());
  }
  // A list of command letters in braces, as "/{ctdrxh}", names each.
  static const std::regex kLetters(R"(([/-])\{([A-Za-z?]+)\})");
  for (auto it = std::sregex_iterator(help.begin(), help.end(), kLetters);
       it != std::sregex_iterator(); ++it) {
    for (char letter : (*it)[2].str()) switches.insert((*it)[1].str() + letter);
  }
  return switches;
}

// Whether `word` stands in `text` with no letter or digit glued to it.
bool holdsWord(const std::string& text, const std::string& word) {
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
    const std::size_t end = at + word.size();
    const bool freeBefore = at == 0 || !std::isalnum(static_cast<unsigned char>(text[at - 1]));
    const bool freeAfter =
        end == text.size() || !std::isalnum(static_cast<unsigned char>(text[end]));
    if (freeBefore && freeAfter) return true;
  }
  return false;
}

// Whether the switch stands in `text` on its own: after a blank, a comma or
// the start, and before anything but a letter or digit.
bool holdsSwitch(const std::string& text, const std::string& spelling) {
  for (std::size_t at = text.find(spelling); at != std::string::npos;
       at = text.find(spelling, at + 1)) {
    const std::size_t end = at + spelling.size();
    const bool freeBefore =
        at == 0 || std::isspace(static_cast<unsigned char>(text[at - 1])) || text[at - 1] == ',';
    const bool freeAfter =
        end == text.size() || !std::isalnum(static_cast<unsigned char>(text[end]));
    if (freeBefore && freeAfter) return true;
  }
  return false;
}

class ProgramPageTest : public testing::TestWithParam<ProgramPage> {};

TEST_P(ProgramPageTest, OptionsListEverySwitchOfTheHelpScreenInBothSpellings) {
  const ProgramPage& row = GetParam();
  qortest::ScratchDir scratch;
  const qortest::ProcessResult help =
      qortest::runProgram(row.path, row.helpArguments, scratch.path());
  const std::set<std::string> switches = helpSwitches(help.output + help.errorOutput);
  ASSERT_GE(switches.size(), 3u) << help.output;
  const std::string options = manual::renderedSections(pagePath(row.page))["OPTIONS"];
  for (const std::string& spelling : switches) {
    // Both leads name the same switch; the page shows them side by side.
    for (char lead : {'/', '-'}) {
      const std::string wanted = lead + spelling.substr(1);
      EXPECT_TRUE(holdsSwitch(options, wanted)) << row.page << " OPTIONS does not show " << wanted;
    }
  }
}

// --- command-file keywords ---------------------------------------------------

TEST(CommandFilePage, ListsEveryDirectiveAndAttributeOfTheParsersTable) {
  const std::string page =
      manual::joinedBlanks(manual::renderedSections(pagePath("qorlan.lkr.5"))["DESCRIPTION"]);
  ASSERT_FALSE(page.empty());
  EXPECT_TRUE(holdsWord(page, std::string(kProtectedKeyword)));
  for (const DirectiveKeywords& row : kCommandFileDirectives) {
    EXPECT_TRUE(holdsWord(page, std::string(row.keyword))) << row.keyword;
    for (std::string_view attribute : row.attributes) {
      if (attribute.empty()) continue;
      EXPECT_TRUE(page.find(std::string(attribute) + "=") != std::string::npos)
          << row.keyword << " " << attribute << "=";
    }
  }
}

// --- messages ----------------------------------------------------------------

std::vector<manual::SourceText> sourcesBelow(const std::string& folder) {
  std::vector<manual::SourceText> sources;
  for (const std::string& file : manual::sourceFiles(kSource + "/" + folder))
    sources.push_back({file.substr(kSource.size() + 1), qortest::readFile(file)});
  return sources;
}

// Whether a piece of one file is also in (or part of) a piece of another.
bool sharedWithAnotherFile(const manual::MessagePiece& piece,
                           const std::vector<manual::MessagePiece>& pieces) {
  return std::any_of(pieces.begin(), pieces.end(), [&](const manual::MessagePiece& other) {
    return other.file != piece.file && other.text.find(piece.text) != std::string::npos;
  });
}

// The message pieces that a program can print: those of each file of its
// own and of the shared sources that the program holds. A program holds no
// file that it never calls, so a file is held when a piece of it that no
// other file has (any piece, when it has none of its own) is found in the
// program's image.
std::vector<manual::MessagePiece> piecesOf(const ProgramPage& row) {
  std::vector<manual::SourceText> sources = sourcesBelow(row.folder);
  for (const char* folder : kSharedFolders) {
    std::vector<manual::SourceText> shared = sourcesBelow(folder);
    sources.insert(sources.end(), shared.begin(), shared.end());
  }
  const std::vector<manual::MessagePiece> pieces = manual::messagePieces(sources);
  const std::string image = qortest::readFile(row.path);
  std::set<std::string> filesWithOwnPieces;
  for (const manual::MessagePiece& piece : pieces)
    if (!sharedWithAnotherFile(piece, pieces)) filesWithOwnPieces.insert(piece.file);
  std::set<std::string> heldFiles;
  for (const manual::MessagePiece& piece : pieces) {
    const bool telling =
        !filesWithOwnPieces.count(piece.file) || !sharedWithAnotherFile(piece, pieces);
    if (telling && image.find(piece.text) != std::string::npos) heldFiles.insert(piece.file);
  }
  std::vector<manual::MessagePiece> held;
  for (const manual::MessagePiece& piece : pieces)
    if (heldFiles.count(piece.file)) held.push_back(piece);
  return held;
}

TEST_P(ProgramPageTest, DiagnosticsShowTheFixedPartsOfEveryMessage) {
  const ProgramPage& row = GetParam();
  const std::vector<manual::MessagePiece> pieces = piecesOf(row);
  ASSERT_GE(pieces.size(), 10u) << row.folder;
  const std::string diagnostics =
      manual::joinedBlanks(manual::renderedSections(pagePath(row.page))["DIAGNOSTICS"]);
  for (const manual::MessagePiece& piece : pieces) {
    const std::string wanted = manual::joinedBlanks(piece.text);
    EXPECT_TRUE(diagnostics.find(wanted) != std::string::npos)
        << row.page << " DIAGNOSTICS lacks \"" << wanted << "\" (" << piece.file << ":"
        << piece.line << ")";
  }
}

// --- examples ----------------------------------------------------------------

// One literal block of EXAMPLES: its commands (the lines that start with
// "$ ") and the exit status that the text after it states.
struct Example {
  std::vector<std::string> commands;
  int exitStatus = -1;
};

// The folder of the bundled example that the section names first, and
// its blocks.
std::vector<Example> examplesOf(const std::string& page, std::string& folder) {
  static const std::regex kFolder(R"(examples/[A-Za-z0-9_/]+)");
  static const std::regex kStatus(R"(exit status (\d+))");
  std::vector<Example> examples;
  bool inBlock = false;
  for (const std::string& line : manual::sourceSection(page, "EXAMPLES")) {
    std::smatch match;
    if (folder.empty() && std::regex_search(line, match, kFolder)) folder = match[0];
    if (line.rfind(".Bd -literal", 0) == 0) {
      inBlock = true;
      examples.emplace_back();
    } else if (line == ".Ed") {
      inBlock = false;
    } else if (inBlock && line.rfind("$ ", 0) == 0) {
      std::string command = line.substr(2);
      // The roff escape of a minus and of a backslash.
      command = std::regex_replace(command, std::regex(R"(\\-)"), "-");
      command = std::regex_replace(command, std::regex(R"(\\e)"), "\\");
      examples.back().commands.push_back(command);
    } else if (!inBlock && !examples.empty() && examples.back().exitStatus < 0 &&
               std::regex_search(line, match, kStatus)) {
      examples.back().exitStatus = std::stoi(match[1]);
    }
  }
  return examples;
}

void copyTree(const std::string& from, const std::string& to) {
  fs::copy(from, to, fs::copy_options::recursive);
}

// Every page's examples, in order, in one copy of the bundled example.
void runExamples(const std::string& page) {
  std::string folder;
  std::vector<Example> examples = examplesOf(pagePath(page), folder);
  std::erase_if(examples, [](const Example& example) { return example.commands.empty(); });
  if (examples.empty()) return;  // the command-file page shows files, no commands
  ASSERT_FALSE(folder.empty()) << page << " names no folder of the bundled example";
  qortest::ScratchDir scratch;
  copyTree(kSource + "/examples", scratch.file("examples"));
  // The commands call the programs by name, as an installed suite.
  fs::create_directory(scratch.file("bin"));
  for (const ProgramPage& program : kProgramPages)
    fs::create_symlink(program.path, scratch.file("bin/" + std::string(program.program)));
  const std::string workDir = scratch.file(folder);
  ASSERT_TRUE(fs::is_directory(workDir)) << folder;
  for (const Example& example : examples) {
    ASSERT_GE(example.exitStatus, 0)
        << page << " states no exit status after " << example.commands.front();
    for (const std::string& command : example.commands) {
      const std::string script = "PATH='" + scratch.file("bin") + "':$PATH; " + command;
      const qortest::ProcessResult run = qortest::runProgram("/bin/sh", {"-c", script}, workDir);
      EXPECT_EQ(run.exitCode, example.exitStatus) << page << ": " << command << "\n"
                                                  << run.output << run.errorOutput;
    }
  }
}

TEST(ManualPages, ExamplesRunOnACopyOfTheBundledExampleWithTheStatedExitStatus) {
  for (const char* page : kPages) {
    SCOPED_TRACE(page);
    runExamples(page);
  }
  // Each program page has examples.
  for (const ProgramPage& row : kProgramPages) {
    std::string folder;
    EXPECT_FALSE(examplesOf(pagePath(row.page), folder).empty()) << row.page;
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramPageTest, testing::ValuesIn(kProgramPages),
                         [](const testing::TestParamInfo<ProgramPage>& info) {
                           return std::string(info.param.program);
                         });

}  // namespace
