// An output written into its file where it stands, not through a
// replacement: a file whose folder takes no new file (rewritten in place), a
// pipe, a device, or the program's own standard output or error (streamed).
// The content is gathered in memory while it is written and goes to the file
// only when the run's outputs land, in one go: a run that fails before then
// has changed nothing, and a pipe's reader gets one whole output. A file
// rewritten in place keeps its old content in memory until the whole set
// of outputs has landed, so that a failure or a signal meanwhile puts it
// back as it was.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

class DirectOutput {
 public:
  DirectOutput() = default;
  DirectOutput(const DirectOutput&) = delete;
  DirectOutput& operator=(const DirectOutput&) = delete;
  DirectOutput(DirectOutput&& other) noexcept;
  ~DirectOutput();  // a write never landed leaves the file as it was

  // An existing regular file, opened for reading (its old content is kept)
  // and writing without cutting it: 1 on success.
  int openInPlace(const std::string& name);
  // A pipe, a device or a socket that this process may write: opened only
  // when its content is due, and then as a shell's redirection opens it
  // (a pipe's open waits for its reader).
  int openStream(const std::string& name);
  // The program's own standard output (1) or error (2): the output follows
  // what the program printed before it.
  int useStandardStream(int descriptor);

  bool isOpen() const { return cKind != Kind::None; }
  bool streams() const { return cKind == Kind::Stream || cKind == Kind::Standard; }
  // Where the writers put the content; null until opened.
  std::FILE* file() const { return cFile; }

  // Closes what was gathered and, in place, keeps the old content and
  // makes sure that the whole new content has room (the file size limit,
  // space reserved on the disk) before a byte of the old file changes: 1
  // when it may land.
  int prepare();
  // Writes the gathered content into the file (in place, cut to its new
  // length): 1 when the file holds it. In place, a write that fails puts
  // the old content back.
  int land();
  // In place: puts the old content and length back after the file landed,
  // because another output of its set failed.
  void undo();
  // The whole set landed: the old content is let go.
  void settle();
  // Abandons the write: the file keeps (or gets back) its old content and
  // length.
  void discard();

 private:
  enum class Kind { None, InPlace, Stream, Standard };

  int start(Kind kind, int descriptor, bool owned);
  bool readOldContent();
  bool keepOldContent();
  bool fitsSizeLimit() const;
  bool reserveRoom();
  int landInPlace();
  int landStream();
  void restoreOldContent();
  int writeAll();
  void closeDescriptor();

  // The memory stream keeps the addresses of these two for as long as it is
  // open: they live apart from the object, which may move meanwhile.
  struct Gathered {
    char* bytes = nullptr;
    size_t length = 0;
    ~Gathered() { std::free(bytes); }
  };
  Kind cKind = Kind::None;
  std::FILE* cFile = nullptr;  // the gathered content, in memory
  std::unique_ptr<Gathered> cGathered;
  std::string cStreamName;  // a stream not yet opened
  int cDescriptor = -1;
  bool cOwned = false;  // a standard stream is not ours to close
  // In place: the old content, entered for the signal handler while kept
  // (a vector's bytes stay where they are when the object moves).
  std::vector<char> cOldContent;
  bool cOldKept = false;
};
