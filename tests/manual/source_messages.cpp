#include "source_messages.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iterator>
#include <regex>
#include <set>

namespace manual {

namespace {

// One literal as it stands in the source: where, and its unescaped text.
struct Literal {
  std::size_t offset = 0;
  std::string text;
};

// The code of one source text with comments and literals blanked (so that
// what they hold never looks like code), and the literals aside.
struct ScannedSource {
  std::string code;
  std::vector<Literal> literals;
};

char unescaped(char letter) {
  switch (letter) {
    case 'n': return '\n';
    case 't': return '\t';
    case 'f': return '\f';
    case 'r': return '\r';
    case '0': return '\0';
    default: return letter;  // \" \' \\ and the rest stand for themselves
  }
}

// Reads the literal whose quote is at `at`; returns the offset after it.
std::size_t readLiteral(const std::string& source, std::size_t at, std::string& text) {
  std::size_t i = at + 1;
  for (; i < source.size() && source[i] != '"'; ++i) {
    if (source[i] == '\\' && i + 1 < source.size()) {
      text.push_back(unescaped(source[++i]));
    } else {
      text.push_back(source[i]);
    }
  }
  return i + 1;
}

ScannedSource scan(const std::string& source) {
  ScannedSource scanned;
  scanned.code = source;
  std::string& code = scanned.code;
  auto blank = [&](std::size_t from, std::size_t to) {
    for (std::size_t k = from; k < to && k < code.size(); ++k)
      if (code[k] != '\n') code[k] = ' ';
  };
  for (std::size_t i = 0; i < source.size();) {
    if (source.compare(i, 2, "//") == 0) {
      const std::size_t end = std::min(source.find('\n', i), source.size());
      blank(i, end);
      i = end;
    } else if (source.compare(i, 2, "/*") == 0) {
      const std::size_t end = std::min(source.find("*/", i + 2), source.size() - 2) + 2;
      blank(i, end);
      i = end;
    } else if (source[i] == '\'') {
      // A character literal: '"' must not open a string.
      std::size_t end = i + 1;
      while (end < source.size() && source[end] != '\'') end += source[end] == '\\' ? 2 : 1;
      blank(i + 1, end);
      i = end + 1;
    } else if (source[i] == '"') {
      Literal literal;
      literal.offset = i;
      const std::size_t end = readLiteral(source, i, literal.text);
      // Adjacent literals are one.
      if (!scanned.literals.empty()) {
        const Literal& last = scanned.literals.back();
        const std::size_t lastEnd = last.offset + 1;
        bool adjacent = true;
        for (std::size_t k = lastEnd; k < i && adjacent; ++k) {
          if (code[k] == '"') continue;
          adjacent = std::isspace(static_cast<unsigned char>(code[k])) != 0;
        }
        if (adjacent && code[last.offset] == '"') {
          scanned.literals.back().text += literal.text;
          blank(i, end);
          code[last.offset] = '"';
          i = end;
          continue;
        }
      }
      blank(i, end);
      code[i] = '"';  // the literal's place stays visible as one quote
      scanned.literals.push_back(literal);
      i = end;
    } else {
      ++i;
    }
  }
  return scanned;
}

bool isStatementEnd(char c) { return c == ';' || c == '{' || c == '}'; }

// A preprocessor line is no code of a statement.
void blankDirectives(std::string& code) {
  std::size_t lineStart = 0;
  while (lineStart < code.size()) {
    const std::size_t lineEnd = std::min(code.find('\n', lineStart), code.size());
    const std::size_t first = code.find_first_not_of(" \t", lineStart);
    if (first < lineEnd && code[first] == '#') {
      for (std::size_t k = first; k < lineEnd; ++k) code[k] = ' ';
    }
    lineStart = lineEnd + 1;
  }
}

// The function whose body a '{' opens, when the code before it is a
// function's head; empty otherwise.
struct FunctionHead {
  std::string name;
  bool returnsString = false;
};

FunctionHead functionOpened(const std::string& head) {
  static const std::regex kHead(R"(([A-Za-z_]\w*)\s*\([^;]*\)\s*(const\s*)?(noexcept\s*)?\s*$)");
  static const std::regex kControl(R"(^(if|for|while|switch|catch|return)$)");
  std::smatch match;
  if (head.find(')') == std::string::npos || !std::regex_search(head, match, kHead)) return {};
  const std::string name = match[1].str();
  if (std::regex_match(name, kControl)) return {};
  static const std::regex kStringResult(R"(std::string\s+([A-Za-z_]\w*::)*$)");
  const std::string before = head.substr(0, static_cast<std::size_t>(match.position(1)));
  return {name, std::regex_search(before, kStringResult)};
}

bool reportsMessage(const std::string& statement) {
  // Most statements hold none of the marks; the regular expressions are
  // slow enough to be worth a plain search first.
  static const char* const kWords[] = {"report",  "usage", "fail",   "error",
                                       "refusal", "Usage", "essage", "Text"};
  if (std::none_of(std::begin(kWords), std::end(kWords),
                   [&](const char* word) { return statement.find(word) != std::string::npos; }))
    return false;
  static const std::regex kTrace(R"(std::cout|std::cerr|printf|<<|\btrace)");
  static const std::regex kMarker(
      R"(\breport\w*\s*\(|\busage\s*\(|\bfail\s*\(|\berror\b|\brefusal\b|\b\w*(Usage|Message|message|Text)\w*\s*=[^=])");
  return !std::regex_search(statement, kTrace) && std::regex_search(statement, kMarker);
}

std::set<std::string> calledNames(const std::string& statement) {
  static const std::regex kCall(R"(([A-Za-z_]\w*)\s*\()");
  std::set<std::string> names;
  for (auto it = std::sregex_iterator(statement.begin(), statement.end(), kCall);
       it != std::sregex_iterator(); ++it)
    names.insert((*it)[1].str());
  return names;
}

bool isPieceText(const std::string& text) {
  static const std::regex kContext(R"(^[A-Za-z_]\w*(::\w+)*(\(\))?$)");
  const bool hasLetter = std::any_of(
      text.begin(), text.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
  // A single word is a context name or a key, never a whole fixed part;
  // a text with a '%' is the format of a number.
  return hasLetter && !std::regex_match(text, kContext) && text.find('%') == std::string::npos;
}

int lineAt(const std::string& text, std::size_t offset) {
  return 1 +
         static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(offset), '\n'));
}

// One statement of a source: its code, its literals, and the function
// (returning a string or not) that holds it.
struct Statement {
  const SourceText* source = nullptr;
  std::string code;
  std::vector<Literal> literals;
  FunctionHead function;
};

std::vector<Statement> statementsOf(const SourceText& source) {
  ScannedSource scanned = scan(source.text);
  std::string& code = scanned.code;
  blankDirectives(code);
  std::erase_if(scanned.literals,
                [&](const Literal& literal) { return code[literal.offset] != '"'; });
  std::vector<Statement> statements;
  std::size_t nextLiteral = 0;
  FunctionHead function;
  int depth = 0;
  int functionDepth = -1;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= code.size(); ++i) {
    if (i < code.size() && !isStatementEnd(code[i])) continue;
    Statement statement{&source, code.substr(start, i - start), {}, function};
    for (; nextLiteral < scanned.literals.size() && scanned.literals[nextLiteral].offset < i;
         ++nextLiteral)
      statement.literals.push_back(scanned.literals[nextLiteral]);
    if (i < code.size() && code[i] == '{') {
      if (functionDepth < 0) {
        function = functionOpened(statement.code);
        if (!function.name.empty()) functionDepth = depth;
      }
      ++depth;
    } else if (i < code.size() && code[i] == '}') {
      --depth;
      if (depth == functionDepth) {
        functionDepth = -1;
        function = {};
      }
    }
    statements.push_back(std::move(statement));
    start = i + 1;
  }
  return statements;
}

}  // namespace

std::vector<std::string> sourceFiles(const std::string& folder) {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    const std::string extension = entry.path().extension().string();
    if (entry.is_regular_file() && (extension == ".cpp" || extension == ".h"))
      files.push_back(entry.path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<MessagePiece> messagePieces(const std::vector<SourceText>& sources) {
  std::vector<Statement> statements;
  for (const SourceText& source : sources) {
    std::vector<Statement> more = statementsOf(source);
    statements.insert(statements.end(), std::make_move_iterator(more.begin()),
                      std::make_move_iterator(more.end()));
  }
  std::set<std::string> builders;  // functions that build message text
  std::set<std::string> stringFunctions;
  for (const Statement& statement : statements)
    if (statement.function.returnsString) stringFunctions.insert(statement.function.name);
  std::vector<bool> reports(statements.size());
  for (std::size_t k = 0; k < statements.size(); ++k)
    reports[k] = reportsMessage(statements[k].code);
  std::vector<bool> message(statements.size(), false);
  for (bool grown = true; grown;) {
    grown = false;
    for (std::size_t k = 0; k < statements.size(); ++k) {
      const Statement& statement = statements[k];
      if (message[k]) continue;
      message[k] = reports[k] || builders.count(statement.function.name) > 0;
      if (!message[k]) continue;
      for (const std::string& name : calledNames(statement.code)) {
        // The format... helpers spell values, not words.
        if (name.rfind("format", 0) == 0 || !stringFunctions.count(name)) continue;
        if (builders.insert(name).second) grown = true;
      }
    }
  }
  std::vector<MessagePiece> pieces;
  for (std::size_t k = 0; k < statements.size(); ++k) {
    if (!message[k]) continue;
    for (const Literal& literal : statements[k].literals) {
      if (isPieceText(literal.text))
        pieces.push_back({statements[k].source->file,
                          lineAt(statements[k].source->text, literal.offset), literal.text});
    }
  }
  return pieces;
}

}  // namespace manual
