// The fixed parts of the messages that the sources can print, gathered from
// the source text itself, so that a message added anywhere is found without
// a list to keep.
#pragma once

#include <string>
#include <vector>

namespace manual {

struct MessagePiece {
  std::string file;  // as found, relative to the source tree
  int line = 0;
  std::string text;  // one string literal (adjacent literals joined), unescaped
};

// Every .cpp and .h below `folder`, sorted.
std::vector<std::string> sourceFiles(const std::string& folder);

struct SourceText {
  std::string file;  // as it is to be named, relative to the source tree
  std::string text;
};

// The string literals of the sources that make up messages. A literal
// belongs to a message when its statement reports one (a call of report...,
// usage or fail), sets or passes the error text of an operation (the word
// error or refusal), or sets a message text (a name holding Usage,
// Message, message or Text); or when it stands in a function that returns a string
// and is called from such a statement (or from such a function): the
// helpers that build pieces of messages (but not the format... helpers,
// which spell numbers). Statements that print traces or
// dumps (std::cout, printf, <<, trace) are none, and neither are the
// context names of the report calls ("Class::method()") nor literals
// without a letter, nor number formats (a text with a %).
std::vector<MessagePiece> messagePieces(const std::vector<SourceText>& sources);

}  // namespace manual
