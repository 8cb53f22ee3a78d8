// A manual page as the tests read it: rendered by mandoc into plain text
// and cut into its sections.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace manual {

// The output and exit status of mandoc on `page` with `arguments` first.
struct MandocRun {
  int exitCode = -1;
  std::string output;
};
MandocRun runMandoc(const std::vector<std::string>& arguments, const std::string& page);

// The page rendered as plain text (no overstrike), by section heading.
std::map<std::string, std::string> renderedSections(const std::string& page);

// Every run of white space as one blank, so that line breaks and the
// indentation of a rendered page match the blanks of a message.
std::string joinedBlanks(const std::string& text);

// The page's own source lines of one section (".Sh NAME" up to the next
// ".Sh").
std::vector<std::string> sourceSection(const std::string& page, const std::string& name);

}  // namespace manual
