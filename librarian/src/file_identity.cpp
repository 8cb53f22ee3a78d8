#include "file_identity.h"

#include <cerrno>
#include <filesystem>
#include <string_view>
#include <system_error>

#include <sys/stat.h>

#include "same_file.h"

namespace fs = std::filesystem;

namespace {

// A key: what kind of name it is, then what tells the file, put together
// in one string made once (a key is made for every member extracted).
std::string key(char kind, std::string_view text, std::string_view more = {},
                std::string_view last = {}) {
  std::string result;
  result.reserve(1 + text.size() + more.size() + last.size());
  result += kind;
  result += text;
  result += more;
  result += last;
  return result;
}

std::string fileKey(const struct stat& status) {
  return key('f', std::to_string(status.st_dev), ":", std::to_string(status.st_ino));
}

}  // namespace

std::optional<std::string> FileIdentities::of(const std::string& name) {
  // One look at the name itself in the usual cases: a file, or no entry.
  struct stat status {};
  if (::lstat(name.c_str(), &status) == 0) {
    if (S_ISLNK(status.st_mode) && ::stat(name.c_str(), &status) != 0)
      return key('p', resolvedPath(name));  // a link to no file
    // A pipe, socket, terminal or device named twice is one output, as
    // isSameOutput takes it; a folder is refused when it is opened.
    if (S_ISDIR(status.st_mode) || isNullDevice(status)) return std::nullopt;
    return fileKey(status);
  }
  const bool noEntry = errno == ENOENT;
  // No entry, in a folder that exists: the folder resolved once for all the
  // names in it.
  const size_t slash = name.rfind('/');
  const std::string leaf = slash == std::string::npos ? name : name.substr(slash + 1);
  if (noEntry && !leaf.empty() && leaf != "." && leaf != "..") {
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : name.substr(0, slash);
    if (const std::optional<std::string>& resolved = resolvedFolder(folder)) {
      if (!resolved->empty() && resolved->back() == '/') return key('p', *resolved, leaf);
      return key('p', *resolved, "/", leaf);
    }
  }
  return key('p', resolvedPath(name));
}

const std::optional<std::string>& FileIdentities::resolvedFolder(const std::string& folder) {
  const auto known = cFolders.find(folder);
  if (known != cFolders.end()) return known->second;
  std::error_code error;
  const fs::path resolved = fs::canonical(fs::absolute(folder, error), error);
  std::optional<std::string> result;
  if (!error) result = resolved.string();
  return cFolders.emplace(folder, std::move(result)).first->second;
}
