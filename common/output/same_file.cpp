/*
 * Decides whether names reach one file, so that a run can refuse to write an output over an input
 * or over another output. Names are resolved link by link with lstat and readlink, as an open
 * would, and the last lookup's result is kept. Files that exist are compared by device and inode,
 * and missing ones by their normalized absolute path. sameFileRefusal builds the first refusal
 * text from these checks.
 */
#include "same_file.h"

#include <filesystem>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "writer_system_calls.h"

namespace fs = std::filesystem;

namespace {

// The system follows at most this many links in one name.
const int kMaxLinkHops = 40;
// The longest path the system takes.
const size_t kMaxPath = 4096;

}  // namespace

// The success flag is dropped: a name that cannot be resolved still yields the last name reached.
std::string fileBehind(const std::string& name) {
  std::string file;
  resolveFileBehind(name, file);
  return file;
}

bool resolveFileBehind(const std::string& name, std::string& file) {
  FoundFile found;
  return resolveFileBehind(name, file, found);
}

bool resolveFileBehind(const std::string& name, std::string& file, FoundFile& found) {
  fs::path current = name;
  found = FoundFile();
  // The name after the last hop is looked at too, so that what was found
  // is what the name resolved to.
  for (int hop = 0;; ++hop) {
    // Only hop 0 looks at the name as given, so any later hop means a link was followed.
    found.throughLink = hop > 0;
    struct stat& status = found.status;
    found.exists = ::lstat(current.c_str(), &status) == 0;
    if (!found.exists) {
      // errno is read right after the failed lstat; any other error, such as EACCES, makes the
      // name unresolvable.
      file = current.string();
      // Not there (yet): the name is the file an open would create.
      return errno == ENOENT || errno == ENOTDIR;
    }
    // After 40 links the loop stops on a link, so a chain that loops ends with `file` naming that
    // link and true returned.
    if (!S_ISLNK(status.st_mode) || hop == kMaxLinkHops) break;
    // A link says at most a path's length; one that fills the buffer is cut.
    std::vector<char> target(kMaxPath + 1);
    const ssize_t length =
        writerSystemCalls().readlink(current.c_str(), target.data(), target.size());
    // A length equal to the whole 4097-byte buffer may have been cut, so it is refused like a read
    // error.
    if (length < 0 || static_cast<size_t>(length) == target.size()) {
      file = current.string();
      return false;
    }
    const fs::path next(std::string(target.data(), static_cast<size_t>(length)));
    // A relative target "b" of the link "d/a" becomes "d/b"; for a plain name the parent is empty
    // and the target stays relative.
    current = next.is_absolute() ? next : current.parent_path() / next;
  }
  file = current.string();
  return true;
}

std::string resolvedPath(const std::string& name) {
  std::error_code error;
  fs::path path = fs::weakly_canonical(fs::absolute(fileBehind(name), error), error);
  if (error) path = fs::absolute(name, error);
  return path.lexically_normal().string();
}

bool isSameFile(const std::string& first, const std::string& second) {
  struct stat firstStatus {};
  struct stat secondStatus {};
  const bool firstExists = ::stat(first.c_str(), &firstStatus) == 0;
  const bool secondExists = ::stat(second.c_str(), &secondStatus) == 0;
  // stat follows links, so a link and its target compare as one; an existing and a missing name
  // never match.
  if (firstExists != secondExists) return false;
  if (firstExists) {
    return firstStatus.st_dev == secondStatus.st_dev && firstStatus.st_ino == secondStatus.st_ino &&
           S_ISREG(firstStatus.st_mode);
  }
  // Neither exists: with the working folder /w, "out/../x" and "./x" both become "/w/x".
  return resolvedPath(first) == resolvedPath(second);
}

bool isNullDevice(const struct stat& status) {
  struct stat null {};
  // /dev/null is looked up on each call; its device number identifies the null device under any
  // name.
  return S_ISCHR(status.st_mode) && ::stat("/dev/null", &null) == 0 && S_ISCHR(null.st_mode) &&
         null.st_rdev == status.st_rdev;
}

bool isSameOutput(const std::string& first, const std::string& second) {
  if (isSameFile(first, second)) return true;
  struct stat firstStatus {};
  struct stat secondStatus {};
  // Reached for pipes, devices and sockets; a name that cannot be looked up shares no output.
  if (::stat(first.c_str(), &firstStatus) != 0 || ::stat(second.c_str(), &secondStatus) != 0 ||
      firstStatus.st_dev != secondStatus.st_dev || firstStatus.st_ino != secondStatus.st_ino)
    return false;
  return !isNullDevice(firstStatus);
}

std::string outputOverInputText(const std::string& output, const std::string& input) {
  return "the output file '" + output + "' is the same file as the input '" + input + "'.";
}

std::string outputOverOutputText(const std::string& output, const std::string& other) {
  return "the output file '" + output + "' is the same file as '" + other + "'.";
}

std::string sameFileRefusal(const std::vector<std::string>& outputs,
                            const std::vector<std::string>& inputs) {
  // Every output is checked against the inputs before any two outputs are compared.
  for (const std::string& output : outputs)
    if (const std::string* input = sameFileAmong(output, inputs))
      return outputOverInputText(output, *input);
  // Each pair is compared once, with the earlier output named first: three outputs take three
  // comparisons.
  for (size_t i = 0; i < outputs.size(); ++i)
    for (size_t j = i + 1; j < outputs.size(); ++j)
      if (isSameOutput(outputs[i], outputs[j])) return outputOverOutputText(outputs[i], outputs[j]);
  return std::string();
}
