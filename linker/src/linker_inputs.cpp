// Finding and reading the inputs of a link: the object files and the
// libraries named on the command line and in command files. Every name is
// found before any file of its kind is read, so a misspelt last name costs
// no reading and leaves no half-filled input list behind.
#include <sys/stat.h>

#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "each_at_once.h"
#include "file_info.h"
#include "library_at_once.h"
#include "linker.h"
#include "objects_at_once.h"

namespace {

// The path under which a named file is found: a name with a directory part
// as it is, a bare name in the first directory of the list that holds it.
std::optional<std::string> searchFile(const std::string& name,
                                      const std::vector<std::string>& directories) {
  if (FileInfo(name).hasPath()) {
    if (FileInfo(name).fileExists()) return name;
    return std::nullopt;
  }
  for (const std::string& directory : directories) {
    std::string candidate = joinPath(directory, name);
    if (FileInfo(candidate).fileExists()) return candidate;
  }
  return std::nullopt;
}

std::string notFoundText(const std::string& name) { return "could not find file '" + name + "'."; }

// The identity of a file that std::filesystem::equivalent compares; none
// when it cannot be told.
using FileId = std::optional<std::pair<dev_t, ino_t>>;

FileId fileIdOf(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  return std::make_pair(status.st_dev, status.st_ino);
}

// The object files found so far, by path text and by the file itself: "x.o"
// found as "./x.o", a link to it or a second hard link name one file, and an
// object read twice would define each of its symbols twice.
class FoundFiles {
 public:
  // False when the path, or the file `id` tells, was already found.
  bool insert(const std::string& path, const FileId& id) {
    if (!cPaths.insert(path).second) return false;
    // Kept in an ordered set so that n files cost n log n, not n squared.
    return !id || cFiles.insert(*id).second;
  }

 private:
  std::set<std::string> cPaths;
  std::set<std::pair<dev_t, ino_t>> cFiles;
};

// Where each object is found, and the file it is: looked up for all the
// objects at once, since each look-up only asks the file system.
struct FoundObject {
  std::optional<std::string> path;
  FileId id;
};

std::vector<FoundObject> findAtOnce(const std::list<std::string>& names,
                                    const std::vector<std::string>& directories) {
  const std::vector<std::string> all(names.begin(), names.end());
  std::vector<FoundObject> found(all.size());
  eachAtOnce(all.size(), Linker::kInputsForThreads, [&](size_t i) {
    found[i].path = searchFile(all[i], directories);
    if (found[i].path) found[i].id = fileIdOf(*found[i].path);
  });
  return found;
}

}  // namespace

int Linker::findObjectFiles(std::string& error) {
  if (cObjectFile.empty()) {
    error = "no input object files specified.";
    return 0;
  }
  // An object in a library directory wins over one of the same name in the
  // current directory.
  std::vector<std::string> directories(cLibPath.begin(), cLibPath.end());
  directories.emplace_back(".");
  const std::vector<FoundObject> located = findAtOnce(cObjectFile, directories);
  FoundFiles found;
  size_t at = 0;
  for (std::string& name : cObjectFile) {
    const FoundObject& object = located[at++];
    if (!object.path) {
      error = notFoundText(name);
      return 0;
    }
    if (!found.insert(*object.path, object.id)) {
      error = "mutliple inclusion of object file '" + name + "' ";
      return 0;
    }
    name = *object.path;
  }
  const std::vector<std::string> paths(cObjectFile.begin(), cObjectFile.end());
  std::vector<std::unique_ptr<Coff>> objects = readObjectsAtOnce(paths);
  for (size_t i = 0; i < paths.size(); ++i) {
    if (!objects[i]) {
      // Read here again, so that its reports come in order.
      objects[i] = readObject(paths[i]);
      if (!objects[i]) return 0;
      // Later phases index the tables by what the file says; a file whose
      // indexes do not hold is not linked.
      if (objects[i]->verify() == 0) return 0;
    }
    cCoff.push_back(std::move(objects[i]));
  }
  return 1;
}

int Linker::findLibraryFiles(std::string& error) {
  // Libraries are looked for only in the library directories.
  const std::vector<std::string> directories(cLibPath.begin(), cLibPath.end());
  for (std::string& name : cLibraryFile) {
    std::optional<std::string> path = searchFile(name, directories);
    if (!path) {
      error = notFoundText(name);
      return 0;
    }
    name = *path;
  }
  for (const std::string& path : cLibraryFile) {
    std::unique_ptr<Archive> library = readLibraryAtOnce(path);
    if (!library) return 0;
    cArchives.push_back(std::move(library));
  }
  return 1;
}
