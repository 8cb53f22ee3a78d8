// The pieces of the map file: its rows, their texts and its three tables.
// Only the map file's own sources use them.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "coff.h"
#include "value_records.h"

// Texts of the small codes of the rows; a code outside the list has none.
const char* sectionTypeText(uint8_t type);
const char* locationText(uint8_t location);
const char* storageText(uint8_t storage);
const char* symbolKindText(uint8_t kind);

// Data memory holds the idata and udata sections; everything else lies in
// program memory.
uint8_t locationOf(const SectionHeader& header);

// A column as printf's "%Ns" and "%-Ns" would give it: padded to the width,
// and a longer text written whole, pushing the rest of the line right.
std::string rightColumn(const std::string& text, size_t width);
std::string leftColumn(const std::string& text, size_t width);
// The same, added to the end of `line`.
void appendRightColumn(std::string& line, std::string_view text, size_t width);
void appendLeftColumn(std::string& line, std::string_view text, size_t width);

// Rows split by memory, program memory first in every table.
template <typename Row>
struct MapRows {
  std::vector<Row> program;
  std::vector<Row> data;

  void add(const Row& row) { (row.cLocation == 1 ? data : program).push_back(row); }
};

// The output's sections, each list in address order.
MapRows<SectionInfo> collectSections(const Coff& output);
void writeSectionTable(std::ostream& out, const MapRows<SectionInfo>& sections);

// The used program addresses in blocks, and how full program memory is.
void writeProgramUsage(std::ostream& out, const std::vector<SectionInfo>& programSections,
                       uint32_t bytesPerWord, uint32_t programAddressCount);

// The output's names looked up through one sorted array of its string
// table, so that the names of its many symbols are found by halving memory
// that lies together rather than by walking the table's nodes. The views
// stay valid as long as the output does.
class OutputNames {
 public:
  explicit OutputNames(const Coff& output);
  // A name the table lacks is the fatal error of Coff::getName.
  std::string_view nameOf(const SymbolEntry& symbol) const;

 private:
  const Coff& cOutput;
  std::vector<std::pair<int, const std::string*>> cEntries;  // by offset
};

// The map's symbol tables: the output's symbols that have an address in a
// section, each with the source file it belongs to, program symbols before
// data symbols. Both tables hold the same rows, so each row's text is made
// once and the tables differ only in their order.
class SymbolTables {
 public:
  // The rows in symbol table order; the output must outlive the tables.
  explicit SymbolTables(const Coff& output);

  // Stable sorts: rows of one key keep their earlier order, so that the
  // address table lists the symbols of one address by name.
  void sortByName();
  void sortByAddress();
  // The developer's dump of the rows in their present order.
  void trace(std::ostream& out) const;
  // The table in its present order, with its title, added to `text`.
  void appendTo(std::string& text, const char* title) const;
  // At least the length of the text that appendTo adds.
  size_t textSize() const;

 private:
  struct Row {
    uint32_t symbol;   // its index in the output's symbol table
    uint32_t file;     // its source file in cFiles
    uint8_t location;  // 0 program memory, 1 data memory
  };

  void composeRows();
  std::string_view nameOf(const Row& row) const;
  std::string_view nameOf(uint32_t row) const;  // as composeRows found it
  SymbolInfo infoOf(const Row& row) const;
  template <typename Key, typename MakeKey, typename Less>
  void sortParts(MakeKey makeKey, Less less);

  const Coff& cOutput;
  const OutputNames cNames;
  std::vector<std::string> cFiles;  // every ".file" met, after none at 0
  std::vector<Row> cRows;           // program rows, then data rows
  size_t cProgramRows = 0;
  std::string cText;                        // every row's text, one after another
  std::vector<size_t> cRowEnd;              // where each row's text ends in cText
  std::vector<std::string_view> cRowNames;  // each row's name
  std::vector<uint32_t> cOrder;             // the rows in the table's order
};
