// Finding and reading the object files and libraries of a link: the search
// through the library directories and the current directory, the joins,
// each message, one file named twice, and files that cannot be read.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "captured_output.h"
#include "inputs_fixture.h"

namespace {

using inputstest::Names;

// A link to make in the scratch directory before a case runs: `link` is the new name, `target` the
// file it reaches, and `hard` chooses a hard link over a symbolic one.
struct FileLink {
  const char* link;
  const char* target;
  bool hard;
};

// One search case: the files put on disk, the names given to the Linker, and what the search must
// leave. A `result` of 1 means both the object and the library search returned 1. A `result` of 0
// means one of them failed, and `error` then holds its message.
struct SearchCase {
  const char* title;
  Names objectsOnDisk;    // made as object files
  Names librariesOnDisk;  // made as (empty) libraries
  std::vector<FileLink> links;
  Names libPath;
  Names objects;    // as named on the command line
  Names libraries;  // as named on the command line
  int result;
  Names foundObjects;  // the names after the search
  Names foundLibraries;
  std::string error;
};

// As the cases expect, library directories are tried in order before the current directory, and a
// bare name found in the current directory becomes "./name". For example, with libPath {"a", "b"}
// and x.o in both b and the current directory, "later library directory" finds b/x.o. A name with
// a directory is kept as given and not searched. One file reached by two texts (through "..", a
// symbolic link or a hard link) is a duplicate, while two files of one name in two places are not.
const std::vector<SearchCase> SEARCH_CASES = {
    {"bare object in the current directory",
     {"x.o"},
     {},
     {},
     {},
     {"x.o"},
     {},
     1,
     {"./x.o"},
     {},
     ""},
    {"library directory before the current one",
     {"lib/x.o", "x.o"},
     {},
     {},
     {"lib"},
     {"x.o"},
     {},
     1,
     {"lib/x.o"},
     {},
     ""},
    {"later library directory",
     {"b/x.o", "x.o"},
     {},
     {},
     {"a", "b"},
     {"x.o"},
     {},
     1,
     {"b/x.o"},
     {},
     ""},
    {"directory ending in a slash",
     {"lib/x.o"},
     {},
     {},
     {"lib/"},
     {"x.o"},
     {},
     1,
     {"lib/x.o"},
     {},
     ""},
    {"directory ending in a backslash",
     {"d\\x.o"},
     {},
     {},
     {"d\\"},
     {"x.o"},
     {},
     1,
     {"d\\x.o"},
     {},
     ""},
    {"empty directory text", {"x.o"}, {}, {}, {""}, {"x.o"}, {}, 1, {"x.o"}, {}, ""},
    {"name with a directory used as it is",
     {"sub/x.o", "lib/x.o"},
     {},
     {},
     {"lib"},
     {"sub/x.o"},
     {},
     1,
     {"sub/x.o"},
     {},
     ""},
    {"name with a directory is not searched",
     {"lib/y.o"},
     {},
     {},
     {"lib"},
     {"sub/y.o"},
     {},
     0,
     {"sub/y.o"},
     {},
     "could not find file 'sub/y.o'."},
    {"second object missing",
     {"a.o"},
     {},
     {},
     {},
     {"a.o", "b.o"},
     {},
     0,
     {"./a.o", "b.o"},
     {},
     "could not find file 'b.o'."},
    {"no object named", {}, {}, {}, {}, {}, {}, 0, {}, {}, "no input object files specified."},
    {"two files of one name in two places",
     {"x.o", "lib/x.o"},
     {},
     {},
     {},
     {"./x.o", "lib/x.o"},
     {},
     1,
     {"./x.o", "lib/x.o"},
     {},
     ""},
    {"one file by two path texts",
     {"x.o"},
     {},
     {},
     {},
     {"x.o", "./x.o"},
     {},
     0,
     {"./x.o", "./x.o"},
     {},
     "mutliple inclusion of object file './x.o' "},
    {"bare name found where a path names it",
     {"lib/x.o"},
     {},
     {},
     {"lib"},
     {"x.o", "lib/x.o"},
     {},
     0,
     {"lib/x.o", "lib/x.o"},
     {},
     "mutliple inclusion of object file 'lib/x.o' "},
    {"one file through a parent directory",
     {"x.o", "sub/a.o"},
     {},
     {},
     {},
     {"x.o", "sub/../x.o"},
     {},
     0,
     {"./x.o", "sub/../x.o"},
     {},
     "mutliple inclusion of object file 'sub/../x.o' "},
    {"one file through a symbolic link",
     {"x.o"},
     {},
     {{"y.o", "x.o", false}},
     {},
     {"x.o", "y.o"},
     {},
     0,
     {"./x.o", "y.o"},
     {},
     "mutliple inclusion of object file 'y.o' "},
    {"one file through a second hard link",
     {"x.o"},
     {},
     {{"z.o", "x.o", true}},
     {},
     {"z.o", "x.o"},
     {},
     0,
     {"./z.o", "x.o"},
     {},
     "mutliple inclusion of object file 'x.o' "},
    {"library in a library directory",
     {"a.o"},
     {"lib/m.lib"},
     {},
     {"lib/"},
     {"a.o"},
     {"m.lib"},
     1,
     {"./a.o"},
     {"lib/m.lib"},
     ""},
    {"library only in the current directory",
     {"a.o"},
     {"m.lib"},
     {},
     {"lib"},
     {"a.o"},
     {"m.lib"},
     0,
     {"./a.o"},
     {"m.lib"},
     "could not find file 'm.lib'."},
    {"bare library without library directories",
     {"a.o"},
     {"m.lib"},
     {},
     {},
     {"a.o"},
     {"m.lib"},
     0,
     {"./a.o"},
     {"m.lib"},
     "could not find file 'm.lib'."},
    {"library with a directory",
     {"a.o"},
     {"lib/m.lib"},
     {},
     {},
     {"a.o"},
     {"lib/m.lib"},
     1,
     {"./a.o"},
     {"lib/m.lib"},
     ""},
    {"second library missing",
     {"a.o"},
     {"lib/m.lib"},
     {},
     {"lib"},
     {"a.o"},
     {"m.lib", "n.lib"},
     0,
     {"./a.o"},
     {"lib/m.lib", "n.lib"},
     "could not find file 'n.lib'."},
};

// Runs each case inside the scratch directory of `InScratchDir`. `makeFiles` lays out that case's
// disk.
class FileSearch : public inputstest::InScratchDir {
 protected:
  // Objects each define "f"; libraries are written empty after their parent directory is made.
  // Links come last, so that their targets already exist when a hard link is made.
  static void makeFiles(const SearchCase& c) {
    for (const auto& path : c.objectsOnDisk) writeObject(path, inputstest::objectWith(path, {"f"}));
    for (const auto& path : c.librariesOnDisk) {
      makeParentOf(path);
      inputstest::writeLibrary(path, {});
    }
    for (const auto& link : c.links) {
      if (link.hard)
        std::filesystem::create_hard_link(link.target, link.link);
      else
        std::filesystem::create_symlink(link.target, link.link);
    }
  }
};

// Runs every case of `SEARCH_CASES` in turn on a fresh Linker.
TEST_F(FileSearch, EveryRuleAndMessage) {
  for (const SearchCase& c : SEARCH_CASES) {
    SCOPED_TRACE(c.title);
    // Clearing first keeps one case's files from answering a later case's search.
    clearCurrentDir();
    makeFiles(c);
    Linker linker;
    std::string error;
    for (const auto& d : c.libPath) linker.addLibPath(d, error);
    // Adding a name only records it, so these calls must succeed; failures are expected only from
    // the find steps.
    for (const auto& o : c.objects) ASSERT_EQ(linker.addObjectFile(o, error), 1);
    for (const auto& l : c.libraries) ASSERT_EQ(linker.addLibraryFile(l, error), 1);
    // The library search runs only when the object search returned 1, as in a link that stops at
    // its first failure.
    const int result = linker.findObjectFiles(error) == 1 ? linker.findLibraryFiles(error) : 0;
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(Names(linker.cObjectFile.begin(), linker.cObjectFile.end()), c.foundObjects);
    EXPECT_EQ(Names(linker.cLibraryFile.begin(), linker.cLibraryFile.end()), c.foundLibraries);
    // No file is read before every name of its kind is found: a missing
    // library leaves the objects read, a missing object leaves nothing.
    const bool libraryMissing = c.error.find(".lib'") != std::string::npos;
    // A missing library is told by the error text ending in ".lib'". In that case the objects were
    // already read; a missing object means no object was read.
    EXPECT_EQ(inputstest::inputNames(linker),
              c.result == 1 || libraryMissing ? c.foundObjects : Names{});
    // Libraries are read only when the whole search succeeded, one archive for each library found.
    EXPECT_EQ(linker.cArchives.size(), c.result == 1 ? c.foundLibraries.size() : 0u);
  }
}

// A file that cannot be read. With empty `bytes`, b.o keeps the relocation naming symbol index 7,
// which is beyond its table.
struct ReadCase {
  const char* title;
  bool library;                // the broken file is a library
  std::vector<uint8_t> bytes;  // its contents; empty: an object with a bad index
  std::string message;         // a part of the reported message
};

// a.o is sound and b.o or lib/b.lib is broken. The `error` argument stays empty because the
// readers report through the error output and `errorCount`.
TEST_F(FileSearch, FilesThatCannotBeReadAreReportedByTheirReaders) {
  const std::vector<ReadCase> cases = {
      {"object that is no object", false, {'n', 'o', 't', ' ', 'c', 'o', 'f', 'f'}, "./b.o"},
      {"object with a bad symbol index",
       false,
       {},
       "Coff file './b.o', section '.code' reloc[0] has an invalid r_symndx."},
      {"library that is no library",
       true,
       {'n', 'o', ' ', 'l', 'i', 'b', 'r', 'y'},
       "File 'lib/b.lib' is not a valid library file."},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.title);
    clearCurrentDir();
    std::filesystem::create_directories("lib");
    inputstest::objectWith("a.o", {"f"}).writeFile("a.o");
    inputstest::objectWith("b.o", {"g"}).reloc(0, 7, 0, 1).writeFile("b.o");
    const std::string broken = c.library ? "lib/b.lib" : "b.o";
    // Overwriting replaces the well-formed file with bytes its reader must reject.
    if (!c.bytes.empty()) qortest::writeFileBytes(broken, c.bytes);
    Linker linker;
    std::string error;
    linker.addLibPath("lib", error);
    linker.addObjectFile("a.o", error);
    if (c.library)
      linker.addLibraryFile("b.lib", error);
    else
      linker.addObjectFile("b.o", error);
    qortest::CapturedOutput captured;
    const int result = linker.findObjectFiles(error) == 1 ? linker.findLibraryFiles(error) : 0;
    EXPECT_EQ(result, 0);
    EXPECT_EQ(error, "");
    // The broken file yields exactly one reported error.
    EXPECT_EQ(errorCount(), 1u);
    EXPECT_NE(captured.errors().find(c.message), std::string::npos) << captured.errors();
    // What was read before stays with the Linker; the broken file does not.
    EXPECT_EQ(inputstest::inputNames(linker), Names{"./a.o"});
    EXPECT_EQ(linker.cArchives.size(), 0u);
  }
}

// Many objects are read on several threads; what a broken one reports, and
// which objects the link keeps, are still those of reading one after
// another: the first broken object's messages in their order, nothing of a
// later one, and every object before it.
TEST_F(FileSearch, ObjectsReadTogetherReportAsReadOneAfterAnother) {
  // One case of 40 objects read together. `errorCount` is how many errors are counted, and `kept`
  // is how many leading objects the Linker keeps.
  struct ManyCase {
    const char* title;
    std::vector<size_t> badIndex;  // objects with two relocations of a bad symbol index
    size_t notObject;              // an object that is no object (kObjects: none)
    std::string errors;            // what is reported, or how it starts (notObject)
    uint32_t errorCount;
    size_t kept;  // the objects read
  };
  // 40 objects, enough for them to be read on several threads.
  constexpr size_t kObjects = 40;
  // The two messages expected from object k, one for each of its two bad relocations, in order.
  const auto badIndexText = [](size_t k) {
    const std::string file = "Coff file './o" + std::to_string(k) + ".o', section '.code' ";
    return "Error - " + file + "reloc[0] has an invalid r_symndx.\nError - " + file +
           "reloc[1] has an invalid r_symndx.\n";
  };
  // In "two broken objects", o9 comes before o33, so only o9's two messages appear and o0..o8 are
  // kept (9). In the last case, o17, which is no object, comes before the broken o30: one error,
  // 17 kept.
  const std::vector<ManyCase> cases = {
      {"every object sound", {}, kObjects, "", 0, kObjects},
      {"one broken object", {25}, kObjects, badIndexText(25), 2, 25},
      {"two broken objects", {33, 9}, kObjects, badIndexText(9), 2, 9},
      {"a broken object behind one that is no object",
       {30},
       17,
       "Error - Coff file './o17.o' ",
       1,
       17},
  };
  for (const ManyCase& c : cases) {
    SCOPED_TRACE(c.title);
    clearCurrentDir();
    Linker linker;
    std::string error;
    Names names;
    for (size_t k = 0; k < kObjects; ++k) {
      const std::string name = "o" + std::to_string(k) + ".o";
      auto object = inputstest::objectWith(name, {"f" + std::to_string(k)});
      for (const size_t bad : c.badIndex)
        if (bad == k) object.reloc(0, 9, 0, 1).reloc(0, 8, 0, 1);
      object.writeFile(name);
      // Written after `writeFile`, so these bytes replace the object just made.
      if (k == c.notObject) qortest::writeFileBytes(name, {'n', 'o', 't', ' ', 'c', 'o', 'f', 'f'});
      linker.addObjectFile(name, error);
      // Bare names found in the current directory come back with "./".
      names.push_back("./" + name);
    }
    qortest::CapturedOutput captured;
    // The search returns 1 only when every object was kept.
    EXPECT_EQ(linker.findObjectFiles(error), c.kept == kObjects ? 1 : 0);
    EXPECT_EQ(error, "");
    // Without a non-object the whole output must match. Otherwise only its start is checked, since
    // the rest of the message comes from the reader.
    if (c.notObject == kObjects)
      EXPECT_EQ(captured.errors(), c.errors);
    else
      EXPECT_EQ(captured.errors().rfind(c.errors, 0), 0u) << captured.errors();
    EXPECT_EQ(errorCount(), c.errorCount);
    // The first `kept` names are the objects expected to remain, in order.
    names.resize(c.kept);
    EXPECT_EQ(inputstest::inputNames(linker), names);
  }
}

}  // namespace
