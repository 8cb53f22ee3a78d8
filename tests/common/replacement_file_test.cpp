#include "replacement_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "direct_output.h"
#include "file_size_limit.h"
#include "output_set.h"
#include "process_runner.h"
#include "temporary_registry.h"
#include "writer_faults.h"

namespace fs = std::filesystem;
using qortest::WriterFaults;
using Call = qortest::WriterFaults::Call;
using qortest::readFile;
using qortest::writeFile;

namespace {

// The size of a file, which may differ from what reading it up to its end
// shows only by a fault.
uintmax_t lengthOf(const std::string& name) { return fs::file_size(name); }

}  // namespace

TEST(ReplacementFile, OldFileStaysUntilCommitAndKeepsItsPermissions) {
  qortest::ScratchDir dir;
  const std::string target = dir.file("prog.o");
  writeFile(target, "old");
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
  {
    ReplacementFile output;
    ASSERT_EQ(output.open(target), 1);
    EXPECT_NE(output.writeName(), target);
    ASSERT_EQ(output.writeText("new"), 1);
    std::fflush(output.file());
    EXPECT_EQ(readFile(target), "old");
    ASSERT_EQ(output.commit(), 1);
  }
  EXPECT_EQ(readFile(target), "new");
  EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(ReplacementFile, AbandonedWriteLeavesTheOldFileAndNoTemporary) {
  qortest::ScratchDir dir;
  const std::string target = dir.file("lib.lib");
  writeFile(target, "old library");
  {
    ReplacementFile output;
    ASSERT_EQ(output.open(target), 1);
    output.writeText("half");
  }
  EXPECT_EQ(readFile(target), "old library");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(ReplacementFile, WritesThroughALinkAndRefusesADirectory) {
  qortest::ScratchDir dir;
  writeFile(dir.file("real.hex"), "old");
  fs::create_symlink("real.hex", dir.file("link.hex"));
  {
    ReplacementFile output;
    ASSERT_EQ(output.open(dir.file("link.hex")), 1);
    ASSERT_EQ(output.writeText("new"), 1);
    ASSERT_EQ(output.commit(), 1);
  }
  EXPECT_TRUE(fs::is_symlink(dir.file("link.hex")));
  EXPECT_EQ(readFile(dir.file("real.hex")), "new");

  fs::create_directory(dir.file("out.cod"));
  ReplacementFile refused;
  EXPECT_EQ(refused.open(dir.file("out.cod")), 0);
  EXPECT_EQ(refused.file(), nullptr);
  EXPECT_TRUE(fs::is_directory(dir.file("out.cod")));
}

// A replacement takes the permissions of the file it replaces, also when
// the name is a link to it (the link's own are no file's), and a new file
// the permissions of a plain open.
TEST(ReplacementFile, KeepsThePermissionsOfTheFileBehindTheName) {
  const struct {
    std::string name;
    fs::perms old;  // none: no file before
  } cases[] = {
      {"real.hex", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read},
      {"link.hex", fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read},
      {"chain.hex", fs::perms::owner_all},
      {"new.hex", fs::perms::none},
  };
  for (const auto& c : cases) {
    qortest::ScratchDir dir;
    fs::create_symlink("real.hex", dir.file("link.hex"));
    fs::create_symlink("link.hex", dir.file("chain.hex"));
    const std::string file = c.name == "new.hex" ? dir.file("new.hex") : dir.file("real.hex");
    if (c.old != fs::perms::none) {
      writeFile(file, "old");
      fs::permissions(file, c.old);
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    {
      OutputSet outputs;
      ReplacementFile& output = outputs.add([] {});
      ASSERT_EQ(output.open(dir.file(c.name)), 1) << c.name;
      ASSERT_EQ(output.writeText("new"), 1) << c.name;
      ASSERT_EQ(outputs.commitAll(), 1) << c.name;
    }
    EXPECT_EQ(readFile(file), "new") << c.name;
    const fs::perms expected =
        c.old != fs::perms::none ? c.old : fs::perms(0666 & ~mask) & fs::perms::all;
    EXPECT_EQ(fs::status(file).permissions(), expected) << c.name;
    EXPECT_EQ(fs::is_symlink(dir.file("link.hex")), true) << c.name;
  }
}

// A replacement over an old file, whose blocks are placed before the move,
// has exactly its new bytes and length: shorter or longer than the old
// file, within the stream's buffer or past it, empty, or in text form.
TEST(ReplacementFile, AReplacementOverAnOldFileHasExactlyItsNewContent) {
  const struct {
    size_t oldLength;
    size_t newLength;
    bool textMode;
  } cases[] = {
      {10000, 5000, false}, {10, 70000, false}, {70000, 70001, false},
      {5000, 0, false},     {0, 3, false},      {100, 9000, true},
  };
  for (const auto& c : cases) {
    qortest::ScratchDir dir;
    const std::string target = dir.file("out.hex");
    writeFile(target, std::string(c.oldLength, 'o'));
    std::string content;
    for (size_t k = 0; k < c.newLength; ++k) content += static_cast<char>('a' + k % 26);
    {
      OutputSet outputs;
      ReplacementFile& output = outputs.add([] {});
      ASSERT_EQ(output.open(target, c.textMode), 1) << c.newLength;
      ASSERT_EQ(output.writeText(content), 1) << c.newLength;
      ASSERT_EQ(outputs.commitAll(), 1) << c.newLength;
    }
    EXPECT_EQ(lengthOf(target), c.newLength) << c.oldLength << " " << c.newLength;
    EXPECT_EQ(readFile(target), content) << c.oldLength << " " << c.newLength;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
  }
}

// A content still in the stream's buffer when its set is prepared, which
// the file then does not take whole (the file size limit), fails the set:
// the old file stays, a new one is not made, and no temporary is left.
TEST(ReplacementFile, ABufferedContentTheFileDoesNotTakeWholeFailsTheSet) {
  for (const bool oldFile : {true, false}) {
    qortest::ScratchDir dir;
    const std::string target = dir.file("out.hex");
    if (oldFile) writeFile(target, "old");
    std::vector<std::string> reported;
    {
      qortest::FileSizeLimit limit(100);
      OutputSet outputs;
      ReplacementFile& output = outputs.add([&reported] { reported.push_back("out.hex"); });
      ASSERT_EQ(output.open(target), 1) << oldFile;
      ASSERT_EQ(output.writeText(std::string(1000, 'n')), 1) << oldFile;
      EXPECT_EQ(outputs.commitAll(), 0) << oldFile;
    }
    EXPECT_EQ(reported, std::vector<std::string>{"out.hex"}) << oldFile;
    EXPECT_EQ(fs::exists(target), oldFile);
    if (oldFile) {
      EXPECT_EQ(readFile(target), "old");
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()),
              oldFile ? 1 : 0);
  }
}

// A link whose file is not there yet is written as a plain open would write
// it: the file is created where the link points (a relative link from the
// link's own folder, through every link of a chain) and the link stays. A
// link into a folder that does not exist, or a loop of links, is refused and
// nothing changes.
TEST(ReplacementFile, DanglingLinksActAsAPlainOpen) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> links;  // name, target
    std::string output;
    std::string created;  // empty: refused
  };
  const std::vector<Case> cases = {
      {{{"prog.hex", "new.hex"}}, "prog.hex", "new.hex"},
      {{{"sub/prog.cod", "../out/new.cod"}}, "sub/prog.cod", "out/new.cod"},
      {{{"prog.lst", "sub/a.lst"}, {"sub/a.lst", "../out/b.lst"}}, "prog.lst", "out/b.lst"},
      {{{"prog.o", "missing/new.o"}}, "prog.o", ""},
      {{{"a.lib", "b.lib"}, {"b.lib", "a.lib"}}, "a.lib", ""},
  };
  for (const Case& c : cases) {
    qortest::ScratchDir dir;
    fs::create_directory(dir.file("sub"));
    fs::create_directory(dir.file("out"));
    for (const auto& [name, target] : c.links) fs::create_symlink(target, dir.file(name));
    {
      ReplacementFile output;
      const int opened = output.open(dir.file(c.output));
      EXPECT_EQ(opened, c.created.empty() ? 0 : 1) << c.output;
      if (opened) {
        ASSERT_EQ(output.writeText("new"), 1);
        ASSERT_EQ(output.commit(), 1);
      }
    }
    for (const auto& [name, target] : c.links) EXPECT_TRUE(fs::is_symlink(dir.file(name))) << name;
    if (!c.created.empty()) {
      EXPECT_EQ(readFile(dir.file(c.created)), "new") << c.output;
    }
    // Nothing but the links and the created file: no temporary left behind.
    size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
      files += entry.symlink_status().type() != fs::file_type::directory;
    }
    EXPECT_EQ(files, c.links.size() + (c.created.empty() ? 0 : 1)) << c.output;
  }
}

// A name at the length limit still gets a temporary: the old file stays
// until the new one is complete.
TEST(ReplacementFile, NameAtTheLengthLimitStillGetsATemporary) {
  qortest::ScratchDir dir;
  const std::string target = dir.file(std::string(250, 'n') + ".o");  // 252 characters
  writeFile(target, "old");
  ReplacementFile output;
  ASSERT_EQ(output.open(target), 1);
  EXPECT_NE(output.writeName(), target);
  ASSERT_EQ(output.writeText("replaced"), 1);
  EXPECT_EQ(readFile(target), "old");
  ASSERT_EQ(output.commit(), 1);
  EXPECT_EQ(readFile(target), "replaced");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

namespace {

size_t entriesIn(const qortest::ScratchDir& dir) {
  return static_cast<size_t>(
      std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()));
}

}  // namespace

// A file not there yet is written where no folder lists it and appears
// whole under its name when it lands: until then the folder shows nothing,
// and a kill that no handler sees leaves nothing either. Where the system
// makes no such file, a named temporary does the same work; where it names
// none by its descriptor alone, the descriptor's entry in /proc names it.
TEST(ReplacementFile, ANewFileIsWrittenUnlistedUntilItLands) {
  const struct {
    Call call;
    int failure;
    size_t listedBeforeLanding;
  } cases[] = {{Call::None, 0, 0}, {Call::Unnamed, EOPNOTSUPP, 1}, {Call::Unnamed, EISDIR, 1},
               {Call::NamingByDescriptor, ENOENT, 0}};
  for (const auto& c : cases) {
    qortest::ScratchDir dir;
    const std::string target = dir.file("new.o");
    {
      WriterFaults faults(c.call, 0, c.failure);
      ReplacementFile output;
      ASSERT_EQ(output.open(target), 1);
      // Past the stream's buffer, and moved back to its start, as an
      // object's writer does.
      const std::string content(20000, 'n');
      ASSERT_EQ(output.writeText(content), 1);
      ASSERT_EQ(std::fseek(output.file(), 0, SEEK_SET), 0);
      ASSERT_EQ(output.writeText("new"), 1);
      output.finishWriting();
      EXPECT_EQ(entriesIn(dir), c.listedBeforeLanding) << c.failure;
      ASSERT_EQ(output.commit(), 1);
    }
    EXPECT_EQ(readFile(target), "new" + std::string(20000 - 3, 'n')) << c.failure;
    EXPECT_EQ(entriesIn(dir), 1u);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(static_cast<mode_t>(fs::status(target).permissions()), 0666 & ~mask);
  }
  qortest::ScratchDir dir;
  const std::string target = dir.file("new.o");
  const auto killedWhileWriting = [&target] {
    ReplacementFile output;
    if (!output.open(target) || !output.writeText("new")) std::_Exit(2);
    output.finishWriting();
    std::raise(SIGKILL);
  };
  EXPECT_EXIT(killedWhileWriting(), ::testing::KilledBySignal(SIGKILL), "");
  EXPECT_EQ(entriesIn(dir), 0u);
}

// Each unnamed file holds a descriptor until its set lands: they stop short
// of the limit on open files, leaving room for the program's other files,
// and the outputs past them get named temporaries, closed once written.
TEST(OutputSet, UnnamedFilesLeaveDescriptorsForTheProgram) {
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  struct rlimit few = saved;
  few.rlim_cur = 128;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &few), 0);
  qortest::ScratchDir dir;
  {
    OutputSet outputs;
    for (int k = 0; k < 300; ++k) {
      ReplacementFile& output = outputs.add([] {});
      ASSERT_EQ(output.open(dir.file("m" + std::to_string(k) + ".o")), 1) << k;
      ASSERT_EQ(output.writeText(std::to_string(k)), 1);
      output.finishWriting();
    }
    std::vector<int> others;
    for (int k = 0; k < 32; ++k) others.push_back(::open("/dev/null", O_RDONLY));
    for (const int other : others) {
      EXPECT_GE(other, 0);
      if (other >= 0) ::close(other);
    }
    EXPECT_EQ(outputs.commitAll(), 1);
  }
  ::setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_EQ(entriesIn(dir), 300u);
  EXPECT_EQ(readFile(dir.file("m299.o")), "299");
}

// Before a file is written where it stands (here a pipe, which is never
// replaced), the caller's step runs; when it refuses, nothing is opened. A
// replacement through a temporary does not run it.
TEST(ReplacementFile, AStepRunsBeforeAFileIsWrittenInPlace) {
  qortest::ScratchDir dir;
  const std::string direct = dir.file("out.lib");
  ASSERT_EQ(mkfifo(direct.c_str(), 0600), 0);
  const int reader = ::open(direct.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const std::string beside = dir.file("prog.o");
  writeFile(beside, "old content");
  for (const std::string& target : {direct, beside}) {
    for (const bool allow : {false, true}) {
      bool ran = false;
      ReplacementFile output;
      const int opened = output.open(target, false, [&] {
        ran = true;
        return allow;
      });
      const bool inPlace = target == direct;
      EXPECT_EQ(ran, inPlace) << target;
      EXPECT_EQ(opened, !inPlace || allow ? 1 : 0) << target;
      if (opened) output.discard();
      EXPECT_EQ(readFile(beside), "old content");
    }
  }
  ::close(reader);
}

// A folder that takes no new file, holding a file that may be written: the
// file is written in place (the step runs first, the old content still
// there), unless it must be kept whole, when the open is refused and the
// file stays. Only a user without the superuser's rights sees the folder
// refuse.
TEST(ReplacementFile, ReadOnlyFolderWritesInPlaceUnlessKeptWhole) {
  if (geteuid() == 0) GTEST_SKIP() << "the superuser may write any folder";
  qortest::ScratchDir dir;
  const std::string folder = dir.file("ro");
  fs::create_directory(folder);
  const std::string target = folder + "/prog.o";
  writeFile(target, "old content");
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  {
    ReplacementFile kept;
    kept.keepWhole();
    EXPECT_EQ(kept.open(target), 0);
    EXPECT_EQ(readFile(target), "old content");
    std::string seen;
    ReplacementFile output;
    ASSERT_EQ(output.open(target, false,
                          [&] {
                            seen = readFile(target);
                            return true;
                          }),
              1);
    EXPECT_EQ(seen, "old content");
    EXPECT_EQ(output.writeName(), target);
    ASSERT_EQ(output.writeText("new"), 1);
    ASSERT_EQ(output.commit(), 1);
  }
  fs::permissions(folder, fs::perms::owner_all);
  EXPECT_EQ(readFile(target), "new");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

// A pipe (like a device) named as the output must stay what it is: a
// replacement would put a plain file in its place. The reader is opened
// first so that writing into the pipe does not wait.
TEST(ReplacementFile, PipeIsWrittenWhereItStands) {
  qortest::ScratchDir dir;
  const std::string pipe = dir.file("out.hex");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  fs::create_symlink("out.hex", dir.file("link.hex"));
  const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  {
    ReplacementFile output;
    ASSERT_EQ(output.open(dir.file("link.hex")), 1);
    EXPECT_EQ(output.writeName(), pipe);
    ASSERT_EQ(output.writeText("through"), 1);
    ASSERT_EQ(output.commit(), 1);
  }
  char received[16] = {};
  EXPECT_EQ(::read(reader, received, sizeof received), 7);
  ::close(reader);
  EXPECT_EQ(std::string(received), "through");
  EXPECT_TRUE(fs::is_fifo(pipe));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

// A named pipe's reader, who opens it only after its writer has started to
// wait (as `cat p` started late), then reads it to the end. Should the
// writer never open the pipe, `release` lets the reader go.
class LateReader {
 public:
  // `fillFirst`: the reader lets the pipe fill up before it reads, so that
  // a writer that does not wait for room fails to write the rest.
  explicit LateReader(std::vector<std::string> pipes, bool fillFirst = false)
      : cPipes(std::move(pipes)),
        cRead(std::async(std::launch::async, [this, fillFirst] { return readAll(fillFirst); })) {}
  ~LateReader() { release(); }
  // What came through each pipe, in turn.
  std::vector<std::string> received() {
    release();
    return cRead.get();
  }

 private:
  std::vector<std::string> readAll(bool fillFirst) {
    std::vector<std::string> texts;
    for (const std::string& pipe : cPipes) {
      const int reader = ::open(pipe.c_str(), O_RDONLY);
      if (reader < 0) break;
      if (fillFirst) waitForAFullPipe(reader);
      std::string text;
      char chunk[4096];
      for (ssize_t got; (got = ::read(reader, chunk, sizeof chunk)) > 0;)
        text.append(chunk, static_cast<size_t>(got));
      ::close(reader);
      texts.push_back(text);
    }
    return texts;
  }
  // Until the pipe holds all it can take or its writer has gone.
  static void waitForAFullPipe(int reader) {
    const int room = ::fcntl(reader, F_GETPIPE_SZ);
    for (;;) {
      int held = 0;
      pollfd wait{reader, POLLIN, 0};
      ::poll(&wait, 1, 10);
      if ((wait.revents & POLLHUP) != 0) return;
      if (::ioctl(reader, FIONREAD, &held) != 0 || held >= room) return;
    }
  }
  // A reader still waiting in its open, or still to come to it, gets the
  // end of the pipe: a writer comes and goes until the reader is done.
  void release() {
    if (!cRead.valid()) return;
    while (cRead.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
      for (const std::string& pipe : cPipes) {
        const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) ::close(writer);
      }
    }
  }

  std::vector<std::string> cPipes;
  std::future<std::vector<std::string>> cRead;
};

// A named pipe is opened only when its content is due, as a shell's
// redirection opens it: the open of the output never waits, and the landing
// waits for a reader who comes late, also one who reads two pipes in turn
// (the outputs are written in the order added) or lets the pipe fill up
// before reading (the writer waits for room).
TEST(OutputSet, PipesOpenWhenTheirContentIsDueAndWaitForTheirReader) {
  const struct {
    std::vector<size_t> sizes;  // one pipe each
    bool fillFirst;
  } cases[] = {{{11}, false}, {{300, 4000}, false}, {{1 << 20, 5000}, true}};
  for (const auto& c : cases) {
    qortest::ScratchDir dir;
    std::vector<std::string> pipes;
    std::vector<std::string> contents;
    for (size_t k = 0; k < c.sizes.size(); ++k) {
      pipes.push_back(dir.file("out" + std::to_string(k)));
      ASSERT_EQ(mkfifo(pipes.back().c_str(), 0600), 0);
      contents.push_back(std::string(c.sizes[k], static_cast<char>('a' + k)));
    }
    OutputSet outputs;
    for (size_t k = 0; k < pipes.size(); ++k) {
      ReplacementFile& output = outputs.add([] {});
      auto opened = std::async(std::launch::async, [&] { return output.open(pipes[k]); });
      if (opened.wait_for(std::chrono::seconds(30)) == std::future_status::timeout) {
        LateReader(std::vector<std::string>{pipes[k]}).received();
        opened.wait();
        FAIL() << "the open waited for a reader";
      }
      ASSERT_EQ(opened.get(), 1);
      ASSERT_EQ(output.writeText(contents[k]), 1);
    }
    LateReader reader(pipes, c.fillFirst);
    EXPECT_EQ(outputs.commitAll(), 1) << c.sizes[0];
    EXPECT_EQ(reader.received(), contents) << c.sizes[0];
    for (const std::string& pipe : pipes) EXPECT_TRUE(fs::is_fifo(pipe));
  }
}

// A signal that would end the program while the files of a set land waits
// until every one has landed: the run ends as the signal, with all the new
// files there and no temporary left. One that comes after a stream of the
// set landed, while the files are all old, ends the run with every file
// old, no temporary and no second name of an old file left.
TEST(OutputSet, ASignalDuringTheCommitFindsEveryFileNewOrEveryFileOld) {
  const struct {
    int signal;
    bool streamFirst;
  } cases[] = {{SIGTERM, false}, {SIGPIPE, false}, {SIGINT, true}, {SIGUSR2, true}};
  for (const auto& c : cases) {
    qortest::ScratchDir dir;
    const std::vector<std::string> targets = {dir.file("out.hxl"), dir.file("out.hxh")};
    for (const std::string& target : targets) writeFile(target, "old");
    const auto commitWithASignalBetween = [&] {
      removeTemporariesOnTerminationSignals();
      OutputSet outputs;
      if (c.streamFirst) {
        ReplacementFile& stream = outputs.add([] {});
        if (!stream.open("/dev/null") || !stream.writeText("streamed")) std::_Exit(2);
      }
      for (const std::string& target : targets) {
        ReplacementFile& output = outputs.add([] {});
        if (!output.open(target) || !output.writeText("new")) std::_Exit(2);
      }
      outputs.afterEachLanding([&c] { std::raise(c.signal); });
      outputs.commitAll();
      std::_Exit(3);  // the signal never came
    };
    EXPECT_EXIT(commitWithASignalBetween(), ::testing::KilledBySignal(c.signal), "") << c.signal;
    for (const std::string& target : targets)
      EXPECT_EQ(readFile(target), c.streamFirst ? "old" : "new") << c.signal;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
  }
}

namespace {

// True once the thread `task` of this process waits in an open for a pipe's
// other end.
bool waitsInAnOpen(pid_t task) {
  const std::string folder = "/proc/self/task/" + std::to_string(task);
  const std::string waitsIn = readFile(folder + "/wchan");
  return waitsIn == "wait_for_partner" || readFile(folder + "/syscall").rfind("257 ", 0) == 0;
}

}  // namespace

// An interrupt while the open of a pipe waits for its reader ends the run as
// the interrupt, with no temporary, no second name, and every file old.
TEST(OutputSet, AnInterruptWhileAPipeWaitsForItsReaderLeavesEveryFileOld) {
  qortest::ScratchDir dir;
  const std::string target = dir.file("out.o");
  writeFile(target, "OLD OBJECT\n");
  const std::string pipe = dir.file("out.map");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const auto interruptedWhileWaiting = [&] {
    removeTemporariesOnTerminationSignals();
    OutputSet outputs;
    ReplacementFile& object = outputs.add([] {});
    ReplacementFile& map = outputs.add([] {});
    if (!object.open(target) || !object.writeText("new") || !map.open(pipe) ||
        !map.writeText("map"))
      std::_Exit(2);
    const pid_t waiting = static_cast<pid_t>(::syscall(SYS_gettid));
    std::thread([waiting] {
      // Sent once the open waits (or at last anyway: the run must still
      // end with every file old).
      for (int look = 0; look < 4000 && !waitsInAnOpen(waiting); ++look)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      ::kill(::getpid(), SIGINT);
    }).detach();
    outputs.commitAll();
    std::_Exit(3);  // the signal never came
  };
  EXPECT_EXIT(interruptedWhileWaiting(), ::testing::KilledBySignal(SIGINT), "");
  EXPECT_EQ(readFile(target), "OLD OBJECT\n");
  EXPECT_TRUE(fs::is_fifo(pipe));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

// Files written in place change only once every one of them has room for
// its whole new content: a size limit that the second one passes (its old
// content is longer still) leaves both old files as they were. Without the
// limit both are written and cut to their new length.
TEST(OutputSet, InPlaceOutputsChangeOnlyWhenEveryOneHasRoom) {
  if (geteuid() == 0) GTEST_SKIP() << "the superuser may write any folder";
  qortest::ScratchDir dir;
  const std::string folder = dir.file("ro");
  fs::create_directory(folder);
  const std::vector<std::pair<std::string, std::string>> files = {
      {folder + "/out.lst", std::string(100, 'l')}, {folder + "/out.cod", std::string(9000, 'c')}};
  for (const auto& [target, old] : files) writeFile(target, old);
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  const auto commit = [&] {
    OutputSet outputs;
    int failures = 0;
    for (const auto& [target, old] : files) {
      ReplacementFile& output = outputs.add([&failures] { ++failures; });
      EXPECT_EQ(output.open(target), 1);
      EXPECT_EQ(output.writeName(), target);
      output.writeText(std::string(old.size() / 2, 'n'));
    }
    return outputs.commitAll() - failures;
  };
  {
    qortest::FileSizeLimit limit(4096);
    EXPECT_EQ(commit(), -1);
  }
  for (const auto& [target, old] : files) EXPECT_EQ(readFile(target), old);
  // The second landing write fails once the first file in place landed:
  // the first is given its old content back.
  {
    qortest::WriterFaults faults(Call::Write, 1, ENOSPC);
    EXPECT_EQ(commit(), -1);
  }
  for (const auto& [target, old] : files) {
    EXPECT_EQ(readFile(target), old);
    EXPECT_EQ(lengthOf(target), old.size());
  }
  EXPECT_EQ(commit(), 1);
  for (const auto& [target, old] : files)
    EXPECT_EQ(readFile(target), std::string(old.size() / 2, 'n'));
  fs::permissions(folder, fs::perms::owner_all);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);
}

// A file rewritten in place (the road of a folder that takes no new file)
// keeps its old content until its landing is complete: a write that fails,
// also after taking part of the content, a cut to the new length that
// fails, no room on the disk, a size limit the content passes, or an undo
// after its set failed elsewhere leave the old bytes and the old length. A
// file system that cannot reserve room still takes the write, and a content
// exactly as long as the size limit fits it.
TEST(DirectOutput, InPlaceEndsWithTheOldFileOrTheNewOneWhole) {
  const std::string old = "OLD OBJECT\n";
  const struct {
    std::string name;
    size_t newLength;
    Call call;
    int after;
    int failure;
    uint64_t sizeLimit;  // 0: none
    bool undone;         // after it landed, because another output failed
    bool landed;         // the new content stays
  } cases[] = {
      {"WriteFails", 2559, Call::Write, 0, EIO, 0, false, false},
      {"SecondChunkFails", 2559, Call::ShortWrite, 0, ENOSPC, 0, false, false},
      {"CutFails", 5, Call::Truncate, 0, EIO, 0, false, false},
      {"NoRoom", 2559, Call::Reserve, 0, ENOSPC, 0, false, false},
      {"NoReservationOnThisFileSystem", 9000, Call::Reserve, 0, EOPNOTSUPP, 0, false, true},
      {"ExactlyTheSizeLimit", 2559, Call::None, 0, 0, 2559, false, true},
      {"OneBytePastTheSizeLimit", 2560, Call::None, 0, 0, 2559, false, false},
      {"UndoneAfterLanding", 2559, Call::None, 0, 0, 0, true, false},
      {"Landed", 3, Call::None, 0, 0, 0, false, true},
  };
  for (const auto& c : cases) {
    qortest::ScratchDir dir;
    const std::string target = dir.file("out.o");
    writeFile(target, old);
    const std::string content(c.newLength, 'n');
    {
      DirectOutput output;
      ASSERT_EQ(output.openInPlace(target), 1) << c.name;
      ASSERT_EQ(std::fwrite(content.data(), 1, content.size(), output.file()), content.size());
      qortest::WriterFaults faults(c.call, c.after, c.failure);
      std::unique_ptr<qortest::FileSizeLimit> limit;
      if (c.sizeLimit != 0) limit = std::make_unique<qortest::FileSizeLimit>(c.sizeLimit);
      const int done = output.prepare() && output.land();
      EXPECT_EQ(done, c.landed || c.undone ? 1 : 0) << c.name;
      if (c.undone) output.undo();
      if (done) output.settle();
    }
    EXPECT_EQ(readFile(target), c.landed ? content : old) << c.name;
    EXPECT_EQ(lengthOf(target), c.landed ? content.size() : old.size()) << c.name;
  }
}

// A signal that ends the program after a file in place was given room for
// its new content (while a stream of its set is written, say) writes the
// old content and length back before the program ends as that signal.
TEST(DirectOutput, ASignalAfterTheReservationLeavesTheOldFile) {
  for (const int signal : {SIGINT, SIGUSR1}) {
    qortest::ScratchDir dir;
    const std::string target = dir.file("out.o");
    writeFile(target, "OLD OBJECT\n");
    const auto reserveThenSignal = [&] {
      removeTemporariesOnTerminationSignals();
      DirectOutput output;
      if (!output.openInPlace(target)) std::_Exit(2);
      std::fputs(std::string(2559, 'n').c_str(), output.file());
      if (!output.prepare() || lengthOf(target) != 2559) std::_Exit(3);
      std::raise(signal);
      std::_Exit(4);  // the signal never came
    };
    EXPECT_EXIT(reserveThenSignal(), ::testing::KilledBySignal(signal), "") << signal;
    EXPECT_EQ(readFile(target), "OLD OBJECT\n") << signal;
    EXPECT_EQ(lengthOf(target), 11u) << signal;
  }
}

// A name that cannot be resolved (a link that cannot be read) is no file to
// write: the open is refused, and neither the link nor its file changes.
TEST(ReplacementFile, ALinkThatCannotBeReadIsRefused) {
  qortest::ScratchDir dir;
  writeFile(dir.file("real.map"), "old");
  fs::create_symlink("real.map", dir.file("link.map"));
  {
    qortest::WriterFaults faults(Call::ReadLink, 0, EIO);
    ReplacementFile output;
    EXPECT_EQ(output.open(dir.file("link.map")), 0);
  }
  EXPECT_TRUE(fs::is_symlink(dir.file("link.map")));
  EXPECT_EQ(readFile(dir.file("real.map")), "old");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}
