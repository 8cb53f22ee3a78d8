// The words of the command-file language: every directive that the parser
// takes and the attribute keys that each one allows. The parser finds its
// keywords here and nowhere else, so that this table is the whole language
// (the manual's tests hold the command-file page to it).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

enum class Directive : uint8_t {
  LibPath,
  LkrPath,
  Files,
  Include,
  CodePage,
  DataBank,
  ShareBank,
  AccessBank,
  Section,
  Stack,
  Heap,
};

struct DirectiveKeywords {
  Directive directive;
  std::string_view keyword;
  // The KEY= words it allows; empty entries end the list.
  std::array<std::string_view, 4> attributes;
  // Whether the word PROTECTED may stand among them.
  bool protectedAllowed;
};

inline constexpr std::string_view kProtectedKeyword = "PROTECTED";

inline constexpr DirectiveKeywords kCommandFileDirectives[] = {
    {Directive::LibPath, "LIBPATH", {}, false},
    {Directive::LkrPath, "LKRPATH", {}, false},
    {Directive::Files, "FILES", {}, false},
    {Directive::Include, "INCLUDE", {}, false},
    {Directive::CodePage, "CODEPAGE", {"NAME", "START", "END", "FILL"}, true},
    {Directive::DataBank, "DATABANK", {"NAME", "START", "END"}, true},
    {Directive::ShareBank, "SHAREBANK", {"NAME", "START", "END"}, true},
    {Directive::AccessBank, "ACCESSBANK", {"NAME", "START", "END"}, true},
    {Directive::Section, "SECTION", {"NAME", "ROM", "RAM"}, false},
    {Directive::Stack, "STACK", {"SIZE", "RAM"}, false},
    {Directive::Heap, "HEAP", {"MINSIZE"}, false},
};

// The row of a keyword (case matters), or none.
inline const DirectiveKeywords* findDirective(std::string_view keyword) {
  for (const DirectiveKeywords& row : kCommandFileDirectives) {
    if (row.keyword == keyword) return &row;
  }
  return nullptr;
}

// The row of a directive.
inline const DirectiveKeywords& directiveRow(Directive directive) {
  for (const DirectiveKeywords& row : kCommandFileDirectives) {
    if (row.directive == directive) return row;
  }
  return kCommandFileDirectives[0];  // every directive has a row
}
