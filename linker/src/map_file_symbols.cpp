// The map file's symbol tables: every symbol with an address in a section,
// with the source file it belongs to, program symbols before data symbols.
#include <algorithm>
#include <iterator>
#include <unordered_map>

#include "linker_symbol_walk.h"
#include "map_file_parts.h"
#include "output_support.h"
#include "qassert.h"
#include "text_helpers.h"

namespace {

// The source file a ".file" symbol names in its aux entry; a ".file"
// without one still opens a (nameless) file, so that its ".eof" closes it
// and not the file around it.
std::string sourceFileOf(const Coff& output, size_t index) {
  if (!hasFileAux(output, index)) return "";
  return Coff::getName(AuxFile::from(output.cSymTbl[index + 1]), output.cStrTbl);
}

bool isListed(const SymbolEntry& symbol) {
  return symbol.n_scnum >= 1 &&
         (symbol.n_sclass == C_EXT || symbol.n_sclass == C_STAT || symbol.n_sclass == C_LABEL);
}

// The memory of each section of the output by its number, looked up once
// for all symbols.
class SectionLocations {
 public:
  explicit SectionLocations(const Coff& output) {
    for (const auto& [number, name] : output.cScnNum) {
      const auto* section = sectionByNumber(output, number);
      if (section != nullptr) cLocation.emplace(number, locationOf(section->second));
    }
  }

  uint8_t of(int16_t sectionNumber) const {
    const auto found = cLocation.find(sectionNumber);
    // The output was verified before its map is written: a symbol's
    // section is one of its own.
    QOR_ASSERT(found != cLocation.end());
    return found->second;
  }

 private:
  std::unordered_map<int, uint8_t> cLocation;
};

SymbolInfo rowOf(const SectionLocations& locations, const SymbolEntry& symbol,
                 const std::string& name, const std::string& sourceFile) {
  const uint8_t storage = symbol.n_sclass == C_EXT ? 0 : 1;
  const uint8_t kind = Coff::isFunction(symbol) ? 0 : 1;
  return SymbolInfo(name, symbol.n_value, locations.of(symbol.n_scnum), storage, kind, sourceFile);
}

// A row as the table shows it: name, address, memory, storage and file,
// ending in a new line.
void appendSymbolRow(std::string& text, std::string_view name, std::string_view address,
                     std::string_view location, std::string_view storage, std::string_view file) {
  appendRightColumn(text, name, 25);
  text += ' ';
  appendRightColumn(text, address, 10);
  text += ' ';
  appendRightColumn(text, location, 10);
  text += ' ';
  appendRightColumn(text, storage, 10);
  text += ' ';
  appendLeftColumn(text, file, 25);
  text += '\n';
}

// An address as formatHex(address, 3) shows it: "0x" and six hex digits.
std::string_view addressText(uint32_t address, char (&text)[8]) {
  static constexpr char kDigits[] = "0123456789abcdef";
  text[0] = '0';
  text[1] = 'x';
  for (int digit = 0; digit < 6; ++digit) text[7 - digit] = kDigits[(address >> (4 * digit)) & 0xF];
  return std::string_view(text, 8);
}

}  // namespace

SymbolTables::SymbolTables(const Coff& output) {
  MapRows<SymbolInfo> rows;
  // The files being read, innermost last: ".file" opens one, ".eof" closes
  // it.
  std::vector<std::string> files;
  SectionLocations locations(output);
  // The output's own record of which slots are aux entries decides, so that
  // a symbol whose aux count and aux kind disagree is neither skipped nor
  // misread.
  forEachPrimarySymbol(output, [&](size_t i, const SymbolEntry& symbol) {
    const std::string name = Coff::getName(symbol, output.cStrTbl);
    if (name == ".file") files.push_back(sourceFileOf(output, i));
    // An ".eof" with no file open closes nothing.
    if (name == ".eof" && !files.empty()) files.pop_back();
    if (!isListed(symbol)) return;
    rows.add(rowOf(locations, symbol, name, files.empty() ? "" : files.back()));
  });
  cProgramRows = rows.program.size();
  cRows = std::move(rows.program);
  cRows.insert(cRows.end(), std::make_move_iterator(rows.data.begin()),
               std::make_move_iterator(rows.data.end()));
  composeRows();
  cOrder.resize(cRows.size());
  for (size_t row = 0; row < cRows.size(); ++row) cOrder[row] = static_cast<uint32_t>(row);
}

// Each row's text is made once; both tables show the same rows.
void SymbolTables::composeRows() {
  cText.reserve(cRows.size() * 96);
  cRowEnd.reserve(cRows.size());
  char address[8];
  for (const SymbolInfo& row : cRows) {
    appendSymbolRow(cText, row.cName, addressText(row.cAddress, address),
                    locationText(row.cLocation), storageText(row.cStorageClass), row.cFile);
    cRowEnd.push_back(cText.size());
  }
}

// Stable sorts: rows of one key keep their earlier order, so that the
// address table lists the symbols of one address by name.
template <typename Less>
void SymbolTables::sortBy(Less less) {
  const auto byRow = [this, less](uint32_t a, uint32_t b) { return less(cRows[a], cRows[b]); };
  const auto dataStart = cOrder.begin() + static_cast<std::ptrdiff_t>(cProgramRows);
  std::stable_sort(cOrder.begin(), dataStart, byRow);
  std::stable_sort(dataStart, cOrder.end(), byRow);
}

void SymbolTables::sortByName() { sortBy(SymbolInfo::lessByName); }

void SymbolTables::sortByAddress() { sortBy(SymbolInfo::lessByAddress); }

void SymbolTables::trace(std::ostream& out) const {
  for (const uint32_t row : cOrder) cRows[row].dump(out);
}

void SymbolTables::write(std::ostream& out, const char* title) const {
  std::string text = "\n                              ";
  text += title;
  text += '\n';
  appendSymbolRow(text, "Name", "Address", "Location", "Storage", "File");
  const std::string_view rule = "---------";
  appendSymbolRow(text, rule, rule, rule, rule, rule);
  text.reserve(text.size() + cText.size() + 2);
  for (const uint32_t row : cOrder) {
    const size_t start = row == 0 ? 0 : cRowEnd[row - 1];
    text.append(cText, start, cRowEnd[row] - start);
  }
  text += "\n\n";
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}
