#include "file_identity.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>

#include "same_file.h"

namespace fs = std::filesystem;

namespace {

// A key: what kind of name it is, then what tells the file.
std::string key(char kind, const std::string& text) {
  std::string result(1, kind);
  result += text;
  return result;
}

}  // namespace

std::optional<std::string> FileIdentities::of(const std::string& name) {
  struct stat status {};
  if (::stat(name.c_str(), &status) == 0) {
    if (!S_ISREG(status.st_mode)) return std::nullopt;
    return key('f', std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino));
  }
  // A name that is no link, in a folder that exists: the folder resolved
  // once for all the names in it.
  const fs::path path = name;
  const fs::path leaf = path.filename();
  if (::lstat(name.c_str(), &status) != 0 && errno == ENOENT && !leaf.empty() && leaf != "." &&
      leaf != "..") {
    const std::optional<std::string>& folder = resolvedFolder(path.parent_path().string());
    if (folder) return key('p', (fs::path(*folder) / leaf).string());
  }
  return key('p', resolvedPath(name));
}

const std::optional<std::string>& FileIdentities::resolvedFolder(const std::string& folder) {
  const auto known = cFolders.find(folder);
  if (known != cFolders.end()) return known->second;
  std::error_code error;
  const fs::path resolved =
      fs::canonical(fs::absolute(folder.empty() ? "." : folder, error), error);
  std::optional<std::string> result;
  if (!error) result = resolved.string();
  return cFolders.emplace(folder, std::move(result)).first->second;
}
