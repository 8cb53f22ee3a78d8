// The map file's symbol tables: every symbol with an address in a section,
// with the source file it belongs to, program symbols before data symbols.
//
// An output holds a hundred thousand symbols, so the tables are made in
// steps that each touch every symbol once: one walk in table order finds
// each listed symbol's memory and source file; the rows' texts are then
// composed in parts at once, each only once for both tables; the tables
// differ only in the order in which they show the rows.
#include <algorithm>
#include <unordered_map>

#include "each_at_once.h"
#include "linker_symbol_walk.h"
#include "map_file_parts.h"
#include "output_support.h"
#include "qassert.h"
#include "sort_at_once.h"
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

// Tells the symbols named `name` without looking up every symbol's name:
// the name held in the symbol itself is compared, and a name in the string
// table is one of the few offsets where the table holds `name`.
class NameTest {
 public:
  NameTest(const Coff& output, std::string_view name) : cName(name) {
    for (const auto& [offset, text] : output.cStrTbl)
      if (text == name && offset >= 0) cOffsets.push_back(static_cast<uint32_t>(offset));
  }

  bool named(const SymbolEntry& symbol) const {
    const NameField& field = symbol._n_name;
    if (field.inStringTable())
      return std::find(cOffsets.begin(), cOffsets.end(), field.offset()) != cOffsets.end();
    return std::string_view(reinterpret_cast<const char*>(field.bytes), field.inlineLength()) ==
           cName;
  }

 private:
  std::string_view cName;
  std::vector<uint32_t> cOffsets;
};

// The memory of each section of the output by its number, looked up once
// for each number that symbols name.
class SectionLocations {
 public:
  explicit SectionLocations(const Coff& output) : cOutput(output) {}

  uint8_t of(int16_t sectionNumber) {
    const auto known = cLocation.find(sectionNumber);
    if (known != cLocation.end()) return known->second;
    const auto* section = sectionByNumber(cOutput, sectionNumber);
    // The output was verified before its map is written: a symbol's
    // section is one of its own.
    QOR_ASSERT(section != nullptr);
    const uint8_t location = locationOf(section->second);
    cLocation.emplace(sectionNumber, location);
    return location;
  }

 private:
  const Coff& cOutput;
  std::unordered_map<int, uint8_t> cLocation;
};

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

// A name's first sixteen bytes as two numbers that compare as the bytes do
// (unsigned, a shorter name padded with NULs, which no name holds).
uint64_t packed(std::string_view name, size_t from) {
  uint64_t key = 0;
  for (size_t i = from; i < from + 8; ++i)
    key = key << 8 | (i < name.size() ? static_cast<uint8_t>(name[i]) : 0u);
  return key;
}

// The sort keys of one row: the rows are sorted by value, not through an
// index into the rows, and the row number ends every tie, so that the
// order is the one a stable sort gives.
struct NameKey {
  uint64_t first;
  uint64_t second;
  uint32_t row;
};

struct AddressKey {
  uint32_t address;
  uint32_t rank;  // the row's place in the order before
  uint32_t row;
};

}  // namespace

SymbolTables::SymbolTables(const Coff& output) : cOutput(output), cNames(output) {
  // The files being read, innermost last: ".file" opens one, ".eof" closes
  // it. Index 0 is no file.
  cFiles.emplace_back();
  std::vector<uint32_t> open;
  SectionLocations locations(output);
  std::vector<Row> data;
  // The output's own record of which slots are aux entries decides, so that
  // a symbol whose aux count and aux kind disagree is neither skipped nor
  // misread.
  const NameTest fileSymbol(output, ".file");
  const NameTest endOfFile(output, ".eof");
  forEachPrimarySymbol(output, [&](size_t i, const SymbolEntry& symbol) {
    if (fileSymbol.named(symbol)) {
      cFiles.push_back(sourceFileOf(output, i));
      open.push_back(static_cast<uint32_t>(cFiles.size() - 1));
    }
    // An ".eof" with no file open closes nothing.
    if (endOfFile.named(symbol) && !open.empty()) open.pop_back();
    if (!isListed(symbol)) return;
    const uint8_t location = locations.of(symbol.n_scnum);
    (location == 1 ? data : cRows)
        .push_back(Row{static_cast<uint32_t>(i), open.empty() ? 0 : open.back(), location});
  });
  cProgramRows = cRows.size();
  cRows.insert(cRows.end(), data.begin(), data.end());
  composeRows();
  cOrder.resize(cRows.size());
  for (size_t row = 0; row < cRows.size(); ++row) cOrder[row] = static_cast<uint32_t>(row);
}

SymbolInfo SymbolTables::infoOf(const Row& row) const {
  const SymbolEntry& symbol = cOutput.cSymTbl[row.symbol];
  const uint8_t storage = symbol.n_sclass == C_EXT ? 0 : 1;
  const uint8_t kind = Coff::isFunction(symbol) ? 0 : 1;
  return SymbolInfo(std::string(nameOf(row)), symbol.n_value, row.location, storage, kind,
                    cFiles[row.file]);
}

std::string_view SymbolTables::nameOf(const Row& row) const {
  return cNames.nameOf(cOutput.cSymTbl[row.symbol]);
}

std::string_view SymbolTables::nameOf(uint32_t row) const { return cRowNames[row]; }

// Each row's text is made once; both tables show the same rows. The rows
// are composed in parts at once and then joined.
void SymbolTables::composeRows() {
  constexpr size_t kRowsPerPart = 4096;
  const size_t parts = (cRows.size() + kRowsPerPart - 1) / kRowsPerPart;
  std::vector<std::string> texts(parts);
  cRowEnd.resize(cRows.size());
  cRowNames.resize(cRows.size());
  eachAtOnce(parts, 2, [&](size_t part) {
    std::string& text = texts[part];
    const size_t first = part * kRowsPerPart;
    const size_t last = std::min(cRows.size(), first + kRowsPerPart);
    text.reserve((last - first) * 96);
    char address[8];
    for (size_t row = first; row < last; ++row) {
      const Row& info = cRows[row];
      const SymbolEntry& symbol = cOutput.cSymTbl[info.symbol];
      cRowNames[row] = nameOf(info);
      appendSymbolRow(text, cRowNames[row], addressText(symbol.n_value, address),
                      locationText(info.location), storageText(symbol.n_sclass == C_EXT ? 0 : 1),
                      cFiles[info.file]);
      cRowEnd[row] = text.size();
    }
  });
  size_t total = 0;
  for (const std::string& text : texts) total += text.size();
  cText.reserve(total);
  for (size_t part = 0; part < parts; ++part) {
    const size_t base = cText.size();
    const size_t last = std::min(cRows.size(), (part + 1) * kRowsPerPart);
    for (size_t row = part * kRowsPerPart; row < last; ++row) cRowEnd[row] += base;
    cText += texts[part];
  }
}

void SymbolTables::sortByName() {
  const auto byName = [this](const NameKey& a, const NameKey& b) {
    if (a.first != b.first) return a.first < b.first;
    if (a.second != b.second) return a.second < b.second;
    const std::string_view nameA = nameOf(a.row);
    const std::string_view nameB = nameOf(b.row);
    if (nameA.size() > 16 || nameB.size() > 16) {
      const int rest = nameA.substr(std::min<size_t>(16, nameA.size()))
                           .compare(nameB.substr(std::min<size_t>(16, nameB.size())));
      if (rest != 0) return rest < 0;
    }
    return a.row < b.row;
  };
  sortParts<NameKey>(
      [this](uint32_t row, uint32_t) {
        const std::string_view name = nameOf(row);
        return NameKey{packed(name, 0), packed(name, 8), row};
      },
      byName);
}

void SymbolTables::sortByAddress() {
  sortParts<AddressKey>(
      [this](uint32_t row, uint32_t rank) {
        return AddressKey{cOutput.cSymTbl[cRows[row].symbol].n_value, rank, row};
      },
      [](const AddressKey& a, const AddressKey& b) {
        return a.address != b.address ? a.address < b.address : a.rank < b.rank;
      });
}

// Program rows and data rows are sorted each on their own.
template <typename Key, typename MakeKey, typename Less>
void SymbolTables::sortParts(MakeKey makeKey, Less less) {
  const size_t bounds[] = {0, cProgramRows, cOrder.size()};
  for (size_t part = 0; part < 2; ++part) {
    std::vector<Key> keys;
    keys.reserve(bounds[part + 1] - bounds[part]);
    for (size_t at = bounds[part]; at < bounds[part + 1]; ++at)
      keys.push_back(makeKey(cOrder[at], static_cast<uint32_t>(at)));
    sortAtOnce(keys, less);
    for (size_t k = 0; k < keys.size(); ++k) cOrder[bounds[part] + k] = keys[k].row;
  }
}

void SymbolTables::trace(std::ostream& out) const {
  for (const uint32_t row : cOrder) infoOf(cRows[row]).dump(out);
}

size_t SymbolTables::textSize() const { return cText.size() + 512; }

void SymbolTables::appendTo(std::string& text, const char* title) const {
  text += "\n                              ";
  text += title;
  text += '\n';
  appendSymbolRow(text, "Name", "Address", "Location", "Storage", "File");
  const std::string_view rule = "---------";
  appendSymbolRow(text, rule, rule, rule, rule, rule);
  for (const uint32_t row : cOrder) {
    const size_t start = row == 0 ? 0 : cRowEnd[row - 1];
    text.append(cText, start, cRowEnd[row] - start);
  }
  text += "\n\n";
}

OutputNames::OutputNames(const Coff& output) : cOutput(output) {
  cEntries.reserve(output.cStrTbl.size());
  for (const auto& [offset, text] : output.cStrTbl) cEntries.emplace_back(offset, &text);
}

std::string_view OutputNames::nameOf(const SymbolEntry& symbol) const {
  const NameField& field = symbol._n_name;
  if (!field.inStringTable())
    return std::string_view(reinterpret_cast<const char*>(field.bytes), field.inlineLength());
  const uint32_t offset = field.offset();
  const auto at =
      std::lower_bound(cEntries.begin(), cEntries.end(), offset,
                       [](const std::pair<int, const std::string*>& entry, uint32_t key) {
                         return entry.first < 0 || static_cast<uint32_t>(entry.first) < key;
                       });
  if (at != cEntries.end() && at->first >= 0 && static_cast<uint32_t>(at->first) == offset)
    return *at->second;
  // A name the table lacks ends the program as its look-up does.
  Coff::getName(symbol, cOutput.cStrTbl);
  QOR_ASSERT(false);
  return {};
}
