#include "same_file.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "output_set.h"
#include "process_runner.h"
#include "writer_faults.h"

namespace fs = std::filesystem;
using qortest::readFile;
using qortest::writeFile;

// Names of one file by identity where it exists, by the resolved path where
// it does not; a device is never counted as a file a write could destroy.
TEST(SameFile, ByIdentityOrByResolvedPath) {
  qortest::ScratchDir dir;
  fs::create_directory(dir.file("sub"));
  writeFile(dir.file("main.o"), "object");
  writeFile(dir.file("other.o"), "object");
  fs::create_hard_link(dir.file("main.o"), dir.file("hard.o"));
  fs::create_symlink("main.o", dir.file("soft.o"));
  fs::create_symlink("sub/new.map", dir.file("dangling.map"));
  const struct {
    std::string first;
    std::string second;
    bool same;
  } cases[] = {
      {"main.o", "main.o", true},
      {"main.o", "./sub/../main.o", true},
      {"main.o", "hard.o", true},
      {"soft.o", "main.o", true},
      {"main.o", "other.o", false},
      {"new.o", "./new.o", true},
      {"new.o", "sub/../new.o", true},
      {"new.o", "sub/new.o", false},
      {"dangling.map", "sub/new.map", true},
      {"new.o", "main.o", false},
      {"main.o", "sub", false},
  };
  const fs::path here = fs::current_path();
  fs::current_path(dir.path());
  for (const auto& c : cases)
    EXPECT_EQ(isSameFile(c.first, c.second), c.same) << c.first << " " << c.second;
  fs::current_path(here);
  if (fs::exists("/dev/null")) {
    EXPECT_FALSE(isSameFile("/dev/null", "/dev/null"));
  }
  EXPECT_EQ(outputOverInputText("a.o", "./a.o"),
            "the output file 'a.o' is the same file as the input './a.o'.");
  EXPECT_EQ(outputOverOutputText("x.hxl", "x.hxh"),
            "the output file 'x.hxl' is the same file as 'x.hxh'.");
  // An output over an input is named before two outputs of one file.
  EXPECT_EQ(sameFileRefusal({"x.hxl", "./x.hxl", "b.o"}, {"", "./b.o"}),
            "the output file 'b.o' is the same file as the input './b.o'.");
  EXPECT_EQ(sameFileRefusal({"x.hxl", "./x.hxl"}, {"b.o"}),
            "the output file 'x.hxl' is the same file as './x.hxl'.");
  EXPECT_EQ(sameFileRefusal({"x.hxl", "x.hxh"}, {"b.o"}), "");
}

// What resolving a name met at its end, which the writer keeps for its
// later steps instead of looking the name up again: the file itself (not a
// link) with whether a link led there, or no file; a chain of links that
// does not end leaves a link.
TEST(SameFile, ResolvingTellsWhatItFoundAtTheEnd) {
  qortest::ScratchDir dir;
  writeFile(dir.file("main.o"), "object");
  fs::create_directory(dir.file("sub"));
  fs::create_symlink("main.o", dir.file("soft.o"));
  fs::create_symlink("soft.o", dir.file("chain.o"));
  fs::create_symlink("sub/new.map", dir.file("dangling.map"));
  fs::create_symlink("loop.b", dir.file("loop.a"));
  fs::create_symlink("loop.a", dir.file("loop.b"));
  const struct {
    std::string name;
    std::string file;
    bool exists;
    bool throughLink;
    mode_t type;
  } cases[] = {
      {"main.o", "main.o", true, false, S_IFREG},
      {"sub", "sub", true, false, S_IFDIR},
      {"new.o", "new.o", false, false, 0},
      {"soft.o", "main.o", true, true, S_IFREG},
      {"chain.o", "main.o", true, true, S_IFREG},
      {"dangling.map", "sub/new.map", false, true, 0},
      {"loop.a", "", true, true, S_IFLNK},
  };
  for (const auto& c : cases) {
    std::string file;
    FoundFile found;
    found.exists = !c.exists;
    ASSERT_TRUE(resolveFileBehind(dir.file(c.name), file, found)) << c.name;
    if (!c.file.empty()) {
      EXPECT_EQ(fs::path(file).lexically_normal(), fs::path(dir.file(c.file)).lexically_normal())
          << c.name;
    }
    EXPECT_EQ(found.exists, c.exists) << c.name;
    EXPECT_EQ(found.throughLink, c.throughLink) << c.name;
    if (c.exists) {
      EXPECT_EQ(found.status.st_mode & S_IFMT, c.type) << c.name;
      struct stat seen {};
      ASSERT_EQ(::lstat(file.c_str(), &seen), 0) << c.name;
      EXPECT_EQ(found.status.st_ino, seen.st_ino) << c.name;
    }
  }
}

// A set whose preparation fails reports it with the signals let through
// (the report may wait for a full pipe, which a signal must be able to
// end), and leaves none held after it.
TEST(OutputSet, APreparationThatFailsIsReportedWithTheSignalsLetThrough) {
  const auto interruptBlocked = [] {
    sigset_t mask;
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    return sigismember(&mask, SIGINT) == 1;
  };
  qortest::ScratchDir dir;
  const std::vector<std::string> names = {dir.file("a.o"), dir.file("b.o")};
  for (const std::string& name : names) writeFile(name, "old");
  std::vector<bool> blockedWhenReported;
  {
    OutputSet outputs;
    for (const std::string& name : names) {
      ReplacementFile& output =
          outputs.add([&] { blockedWhenReported.push_back(interruptBlocked()); });
      ASSERT_EQ(output.open(name), 1);
      ASSERT_EQ(output.writeText("new"), 1);
    }
    fs::remove(names[1]);
    fs::create_directory(names[1]);
    EXPECT_EQ(outputs.commitAll(), 0);
  }
  EXPECT_EQ(blockedWhenReported, std::vector<bool>{false});
  EXPECT_FALSE(interruptBlocked());
  EXPECT_EQ(readFile(names[0]), "old");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

// Two outputs into one pipe (or socket, or terminal) are refused like two
// into one file: its reader would get them run together. The null device
// takes any number of outputs, and a pipe is still no input's file.
TEST(SameFile, TwoOutputsIntoOnePipeAreOneOutput) {
  qortest::ScratchDir dir;
  ASSERT_EQ(mkfifo(dir.file("p").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(dir.file("q").c_str(), 0600), 0);
  fs::create_symlink("p", dir.file("link"));
  writeFile(dir.file("a.o"), "object");
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const std::string shellPipe = "/proc/self/fd/" + std::to_string(ends[1]);
  const struct {
    std::string first;
    std::string second;
    bool same;
  } cases[] = {
      {dir.file("p"), dir.file("p"), true},  {dir.file("p"), dir.file("link"), true},
      {dir.file("p"), dir.file("q"), false}, {dir.file("a.o"), dir.file("a.o"), true},
      {shellPipe, shellPipe, true},          {"/dev/null", "/dev/null", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(isSameOutput(c.first, c.second), c.same) << c.first << " " << c.second;
  EXPECT_FALSE(isSameFile(dir.file("p"), dir.file("link")));
  EXPECT_EQ(sameFileRefusal({dir.file("p"), dir.file("link")}, {}),
            outputOverOutputText(dir.file("p"), dir.file("link")));
  EXPECT_EQ(sameFileRefusal({"/dev/null", "/dev/null"}, {}), "");
  ::close(ends[0]);
  ::close(ends[1]);
}

// Outputs replace their old files only together: a set that ends without
// its commit, or whose commit fails at any output, leaves every old file
// (an output that had none is removed again), no temporary and no second
// name. A move that would fail (a folder in the target's place) is found
// before any output lands, also where no second name of the old file can
// be made; one that fails only then (a rename refused, a folder put there
// meanwhile) has the outputs that landed put back.
TEST(OutputSet, CommitsAllOrLeavesTheOldFiles) {
  using Call = qortest::WriterFaults::Call;
  const struct {
    std::string name;
    int folderBefore;      // the target made a folder before the commit; -1: none
    bool folderMeanwhile;  // the second target made a folder once the first landed
    Call call;
    int after;
    bool firstIsNew;   // a.o did not exist before
    bool firstComes;   // ... but was made by someone else once opened
    bool commit;
    bool landed;
  } cases[] = {
      {"AllLand", -1, false, Call::None, 0, false, false, true, true},
      {"AllLandWithoutSecondNames", -1, false, Call::Link, 0, false, false, true, true},
      {"NoCommit", -1, false, Call::None, 0, false, false, false, false},
      {"FirstTargetIsAFolder", 0, false, Call::None, 0, false, false, true, false},
      {"SecondTargetIsAFolder", 1, false, Call::None, 0, false, false, true, false},
      {"SecondTargetIsAFolderWithoutSecondNames", 1, false, Call::Link, 0, false, false, true,
       false},
      {"SecondMoveRefused", -1, false, Call::Rename, 1, false, false, true, false},
      {"SecondTargetBecomesAFolder", -1, true, Call::None, 0, false, false, true, false},
      {"NewFirstOutputRemovedAgain", -1, false, Call::Rename, 1, true, false, true, false},
      {"NewFirstOutputWithoutUnnamedFiles", -1, false, Call::Unnamed, 0, true, false, true, true},
      // A file that came meanwhile is replaced as one that stood there (the
      // naming that finds it, a second name, the move) and comes back when
      // the second output fails to land.
      {"FirstTargetCameMeanwhile", -1, false, Call::None, 0, true, true, true, true},
      {"FirstTargetCameMeanwhileAndComesBack", -1, false, Call::Rename, 3, true, true, true,
       false},
  };
  for (const auto& c : cases) {
    qortest::ScratchDir dir;
    const std::vector<std::string> names = {dir.file("a.o"), dir.file("a.map")};
    for (const std::string& name : names)
      if (!c.firstIsNew || name != names[0]) writeFile(name, "old");
    std::vector<std::string> reported;
    {
      qortest::WriterFaults faults(c.call, c.after, EPERM);
      OutputSet outputs;
      for (const std::string& name : names) {
        ReplacementFile& output = outputs.add([&reported, name] { reported.push_back(name); });
        ASSERT_EQ(output.open(name), 1);
        ASSERT_EQ(output.writeText("new"), 1);
      }
      if (c.firstComes) writeFile(names[0], "old");
      if (c.folderBefore >= 0) {
        fs::remove(names[c.folderBefore]);
        fs::create_directory(names[c.folderBefore]);
      }
      if (c.folderMeanwhile) {
        outputs.afterEachLanding([&names] {
          if (fs::is_regular_file(names[1])) {
            fs::remove(names[1]);
            fs::create_directory(names[1]);
          }
        });
      }
      if (c.commit) {
        EXPECT_EQ(outputs.commitAll(), c.landed ? 1 : 0) << c.name;
      }
    }
    // The failure is reported once, for the output that failed.
    const int failing = c.folderBefore >= 0 ? c.folderBefore : 1;
    if (c.commit && !c.landed) {
      EXPECT_EQ(reported, std::vector<std::string>{names[failing]}) << c.name;
    } else {
      EXPECT_TRUE(reported.empty()) << c.name;
    }
    size_t expected = 0;
    for (const std::string& name : names) {
      if (fs::is_directory(name)) {
        fs::remove(name);
        continue;
      }
      ++expected;
      if (c.firstIsNew && !c.firstComes && !c.landed && name == names[0]) {
        EXPECT_FALSE(fs::exists(name)) << c.name;
        --expected;
        continue;
      }
      EXPECT_EQ(readFile(name), c.landed ? "new" : "old") << c.name << " " << name;
    }
    // Nothing else: no temporary, no second name.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()),
              static_cast<std::ptrdiff_t>(expected))
        << c.name;
  }
}

// In a folder with the sticky bit (as /tmp), a run of one user may not
// replace the file of another: the move over it would fail after the
// user's own output had landed. It is found before any output lands, and
// the run leaves every file as it was and no second name, which such a
// folder would not let the run remove. Only the superuser can set the
// scene; the run itself is the unprivileged user's.
TEST(OutputSet, AnotherUsersFileInAStickyFolderIsRefusedBeforeAnyLanding) {
  if (geteuid() != 0) GTEST_SKIP() << "only the superuser can give files to two users";
  const uid_t nobody = 65534;
  qortest::ScratchDir dir;
  fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::others_exec);
  const std::string folder = dir.file("shared");
  fs::create_directory(folder);
  fs::permissions(folder, fs::perms::all | fs::perms::sticky_bit);
  const std::string own = folder + "/out.o";
  const std::string others = folder + "/out.map";
  writeFile(own, "old");
  writeFile(others, "old");
  ASSERT_EQ(::chown(own.c_str(), nobody, nobody), 0);
  fs::permissions(others, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::group_write | fs::perms::others_read |
                              fs::perms::others_write);
  const auto runAsAnotherUser = [&] {
    if (::setgid(nobody) != 0 || ::setuid(nobody) != 0) std::_Exit(2);
    int reported = 0;
    OutputSet outputs;
    for (const std::string& name : {own, others}) {
      ReplacementFile& output = outputs.add([&reported] { ++reported; });
      if (!output.open(name) || !output.writeText("new")) std::_Exit(3);
    }
    std::_Exit(outputs.commitAll() == 0 && reported == 1 ? 0 : 4);
  };
  EXPECT_EXIT(runAsAnotherUser(), ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(readFile(own), "old");
  EXPECT_EQ(readFile(others), "old");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);
}

// A target with a file mounted over it (a bind mount) cannot be replaced:
// that is found before any output of the set lands, also where no second
// name of an old file can be made, and every file stays. Only where this
// process may mount.
TEST(OutputSet, AMountedTargetIsRefusedBeforeAnyLanding) {
  qortest::ScratchDir dir;
  const std::vector<std::string> names = {dir.file("blink.lst"), dir.file("blink.cod")};
  for (const std::string& name : names) writeFile(name, "old");
  writeFile(dir.file("mounted"), "mounted");
  if (::mount(dir.file("mounted").c_str(), names[1].c_str(), nullptr, MS_BIND, nullptr) != 0)
    GTEST_SKIP() << "this process may not mount";
  // Taken off at the end whatever happens, before the folder is removed.
  struct Unmount {
    std::string name;
    bool done = false;
    ~Unmount() {
      if (!done) ::umount(name.c_str());
    }
  } unmount{names[1]};
  int reported = 0;
  {
    qortest::WriterFaults noSecondNames(qortest::WriterFaults::Call::Link, 0, EPERM);
    OutputSet outputs;
    for (const std::string& name : names) {
      ReplacementFile& output = outputs.add([&reported] { ++reported; });
      ASSERT_EQ(output.open(name), 1);
      ASSERT_EQ(output.writeText("new"), 1);
    }
    EXPECT_EQ(outputs.commitAll(), 0);
  }
  EXPECT_EQ(reported, 1);
  EXPECT_EQ(readFile(names[0]), "old");
  EXPECT_EQ(readFile(names[1]), "mounted");
  unmount.done = ::umount(names[1].c_str()) == 0;
  EXPECT_TRUE(unmount.done);
  EXPECT_EQ(readFile(names[1]), "old");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 3);
}
