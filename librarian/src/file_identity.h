// Which file each name of many stands for, as one key per name, so that the
// outputs of an extraction are checked against each other through a table
// rather than pair by pair.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>

class FileIdentities {
 public:
  // A key that two names share exactly when isSameOutput takes them for
  // one output: an existing file, pipe or device by its device and number,
  // a name of no existing file by its absolute path (links followed, "."
  // and ".." taken out). None for the null device, which takes any number
  // of outputs, and for a folder.
  std::optional<std::string> of(const std::string& name);

 private:
  // The folder's absolute path with its links resolved; none when it does
  // not exist.
  const std::optional<std::string>& resolvedFolder(const std::string& folder);

  std::unordered_map<std::string, std::optional<std::string>> cFolders;
};
