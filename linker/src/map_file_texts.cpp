// The texts of the map file's codes and its column padding.
#include <initializer_list>

#include "map_file_parts.h"

namespace {

// Looks the code up by position in its list of texts; a code past the list's end gives an empty
// string, so sectionTypeText(7) is "" because that list holds five texts.
const char* codeText(uint8_t code, std::initializer_list<const char*> texts) {
  return code < texts.size() ? texts.begin()[code] : "";
}

}  // namespace

const char* sectionTypeText(uint8_t type) {
  return codeText(type, {"unknown", "code", "idata", "udata", "romdata"});
}

const char* locationText(uint8_t location) { return codeText(location, {"program", "data"}); }

const char* storageText(uint8_t storage) { return codeText(storage, {"extern", "static"}); }

const char* symbolKindText(uint8_t kind) { return codeText(kind, {"function", "variable"}); }

// Idata and udata sections give 1, which locationText names "data"; every other type, including
// code and romdata, gives 0, "program".
uint8_t locationOf(const SectionHeader& header) {
  const uint8_t type = Coff::sectionType(header);
  return type == SECTION_IDATA || type == SECTION_UDATA ? 1 : 0;
}

std::string rightColumn(const std::string& text, size_t width) {
  std::string line;
  appendRightColumn(line, text, width);
  return line;
}

std::string leftColumn(const std::string& text, size_t width) {
  std::string line;
  appendLeftColumn(line, text, width);
  return line;
}

// Right-aligns the text by padding it on the left: "ab" at width 5 becomes three spaces then "ab".
// Text at least as wide as width is appended whole and is not cut.
void appendRightColumn(std::string& line, std::string_view text, size_t width) {
  if (text.size() < width) line.append(width - text.size(), ' ');
  line += text;
}

// Left-aligns the text by padding it on the right to width, with the same rule for text that is
// too wide.
void appendLeftColumn(std::string& line, std::string_view text, size_t width) {
  line += text;
  if (text.size() < width) line.append(width - text.size(), ' ');
}
