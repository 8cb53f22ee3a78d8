/*
 * Runs mandoc on a manual page from a scratch folder and turns its output into text the tests can
 * search. The rendered page has its overstrike removed and is cut at all-capital heading lines.
 * Blank runs can be joined into one space. The page's roff source can be read section by section.
 */
#include "manual_page.h"

#include <cctype>
#include <sstream>

#include "process_runner.h"

namespace manual {

MandocRun runMandoc(const std::vector<std::string>& arguments, const std::string& page) {
  std::vector<std::string> all = arguments;
  all.push_back(page);
  qortest::ScratchDir scratch;
  const qortest::ProcessResult result = qortest::runProgram(MANDOC_PATH, all, scratch.path());
  // Standard error is appended to standard output, so a lint message on either stream shows up in
  // the output.
  return {result.exitCode, result.output + result.errorOutput};
}

std::map<std::string, std::string> renderedSections(const std::string& page) {
  const std::string rendered = runMandoc({"-T", "ascii", "-O", "width=1000"}, page).output;
  // Bold and underline come as a character, a backspace and another one.
  std::string plain;
  for (char c : rendered) {
    if (c == '\b') {
      // Overstrike keeps the character after the backspace: "_\bx" and "x\bx" both become "x".
      if (!plain.empty()) plain.pop_back();
      continue;
    }
    plain.push_back(c);
  }
  std::map<std::string, std::string> sections;
  std::string heading;
  std::istringstream lines(plain);
  for (std::string line; std::getline(lines, line);) {
    // Body lines are indented, so only unindented all-capital lines count as headings. Lines
    // before the first heading go under the empty key.
    const bool isHeading =
        !line.empty() && std::isupper(static_cast<unsigned char>(line[0])) &&
        line.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ ") == std::string::npos;
    if (isHeading) {
      heading = line;
      continue;
    }
    sections[heading] += line + "\n";
  }
  return sections;
}

std::string joinedBlanks(const std::string& text) {
  std::string joined;
  for (char c : text) {
    if (std::isspace(static_cast<unsigned char>(c))) {
      // Leading blanks are dropped because nothing has been added yet.
      if (!joined.empty() && joined.back() != ' ') joined.push_back(' ');
    } else {
      joined.push_back(c);
    }
  }
  while (!joined.empty() && joined.back() == ' ') joined.pop_back();
  return joined;
}

std::vector<std::string> sourceSection(const std::string& page, const std::string& name) {
  std::vector<std::string> section;
  bool inside = false;
  std::istringstream lines(qortest::readFile(page));
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(".Sh ", 0) == 0) {
      // Any ".Sh" line ends the current section, and only an exact name match starts collecting
      // again.
      inside = line == ".Sh " + name;
      continue;
    }
    if (inside) section.push_back(line);
  }
  return section;
}

}  // namespace manual
