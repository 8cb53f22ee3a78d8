// The keys by which an extraction tells whether two members' files are one
// file: two names share a key exactly where isSameFile takes them for one
// file, whatever lies behind them.
#include "file_identity.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "process_runner.h"
#include "same_file.h"

namespace {

namespace fs = std::filesystem;

TEST(FileIdentities, AgreeWithIsSameFileOnEveryPairOfNames) {
  qortest::ScratchDir dir;
  fs::create_directory(dir.file("sub"));
  qortest::writeFile(dir.file("main.o"), "object");
  qortest::writeFile(dir.file("other.o"), "object");
  fs::create_hard_link(dir.file("main.o"), dir.file("hard.o"));
  fs::create_symlink("main.o", dir.file("soft.o"));
  fs::create_symlink("sub/new.map", dir.file("dangling.map"));
  fs::create_symlink("sub", dir.file("folder_link"));
  fs::create_symlink("loop.o", dir.file("loop.o"));
  const std::vector<std::string> names = {
      "main.o",
      "./sub/../main.o",
      "hard.o",
      "soft.o",
      "other.o",
      "new.o",
      "./new.o",
      "sub/../new.o",
      "sub/new.o",
      "folder_link/new.o",
      "sub//new.o",
      "dangling.map",
      "sub/new.map",
      "sub",
      "missing/new.o",
      "loop.o",
      dir.file("main.o"),
      dir.file("new.o"),
      "/qor_no_such_file.o",
      "/tmp/../qor_no_such_file.o",
  };
  const fs::path here = fs::current_path();
  fs::current_path(dir.path());
  FileIdentities identities;
  std::vector<std::optional<std::string>> keys;
  for (const std::string& name : names) keys.push_back(identities.of(name));
  for (size_t i = 0; i < names.size(); ++i) {
    for (size_t j = i; j < names.size(); ++j) {
      const bool sameKey = keys[i] && keys[j] && *keys[i] == *keys[j];
      EXPECT_EQ(sameKey, isSameFile(names[i], names[j])) << names[i] << " " << names[j];
    }
  }
  fs::current_path(here);
  // A folder or a device is never one file with another.
  EXPECT_FALSE(identities.of(dir.file("sub")));
  if (fs::exists("/dev/null")) {
    EXPECT_FALSE(identities.of("/dev/null"));
  }
}

}  // namespace
