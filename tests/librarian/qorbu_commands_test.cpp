// The librarian's five commands, run as a process on builder-made objects:
// the output, the exit code and the files left behind.
#include <filesystem>

#include "qorbu_fixture.h"

namespace qorbutest {
namespace {

// Pads with spaces up to width and never cuts: a text of width characters or more comes back
// whole.
std::string leftAligned(const std::string& text, size_t width) {
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

// One /t listing line: "'alpha.o'" (9 characters) is padded to 25 with 16 spaces, the size to 6,
// and a space stands before the newline.
std::string listLine(const std::string& name, size_t size, const std::string& date) {
  return "Member: " + leftAligned("'" + name + "'", 25) +
         "  Size: " + leftAligned(std::to_string(size), 6) + " Date: " + date + " \n";
}

// The line each extracted member is announced with, before its file is written.
std::string extracting(const std::string& name) { return "Extracting member '" + name + "'.\n"; }

// A library holding alpha.o and beta.o, made by the librarian itself.
class Commands : public QorbuRun {
 protected:
  // Writes both objects into the run folder; put returns the bytes written, which the members and
  // extracted files must equal.
  void SetUp() override {
    QorbuRun::SetUp();
    cAlpha = put(alphaObject(), "alpha.o");
    cBeta = put(betaObject(), "beta.o");
  }

  // Made by the librarian itself, so later commands read its own output; ASSERT stops the test if
  // creation fails.
  void makeLibrary() {
    ProcessResult result = qorbu({"/c", "two.lib", "alpha.o", "beta.o"});
    ASSERT_EQ(result.exitCode, 0) << result.output;
  }

  // Expected member text with time stamp 1234567890, which the list test prints as Fri Feb 13
  // 23:31:30 2009.
  std::string alphaMember() const { return libraryMember("alpha.o", 1234567890, cAlpha); }
  // Time stamp 1000000000, listed as Sun Sep  9 01:46:40 2001.
  std::string betaMember() const { return libraryMember("beta.o", 1000000000, cBeta); }

  // Object bytes exactly as put on disk.
  std::vector<uint8_t> cAlpha;
  std::vector<uint8_t> cBeta;
};

// ---- create

TEST_F(Commands, CreateWritesMagicThenHeaderAndImageOfEachMemberInOrder) {
  // Members follow the magic in command-line order, each as header then image.
  ProcessResult result = qorbu({"/c", "two.lib", "alpha.o", "beta.o"});
  EXPECT_EQ(result.output, banner() + summary(0));
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(contents("two.lib"), libraryMagic() + alphaMember() + betaMember());
}

TEST_F(Commands, CreateWithoutMembersWritesTheMagicAlone) {
  // A library with no members is just the magic, no terminator.
  ProcessResult result = qorbu({"/c", "empty.lib"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(contents("empty.lib"), libraryMagic());
}

TEST_F(Commands, CreateReplacesAnExistingLibraryWithoutReadingIt) {
  // The old file is not a library, yet /c succeeds: create never reads it.
  qortest::writeFile(file("two.lib"), "not a library at all");
  ProcessResult result = qorbu({"/c", "two.lib", "beta.o"});
  EXPECT_EQ(result.output, banner() + summary(0));
  EXPECT_EQ(contents("two.lib"), libraryMagic() + betaMember());
}

TEST_F(Commands, CreateKeepsTheMemberNameAsTyped) {
  std::filesystem::create_directory(file("sub"));
  // The backslash is part of the name here, and the member header keeps "sub\\alpha.o" as typed.
  std::vector<uint8_t> image = put(alphaObject(), "sub\\alpha.o");  // one file name on this host
  ProcessResult result = qorbu({"/c", "x.lib", "sub\\alpha.o"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(contents("x.lib"), libraryMagic() + libraryMember("sub\\alpha.o", 1234567890, image));
}

TEST_F(Commands, CreateInQuietModePrintsNothing) {
  ProcessResult result = qorbu({"/c", "two.lib", "alpha.o", "beta.o", "/q"});
  // The quiet switch among the members is refused as a member name.
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(result.exitCode, 1);
  // With /q first the command is silent and succeeds.
  result = qorbu({"/q", "/c", "two.lib", "alpha.o", "beta.o"});
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(contents("two.lib"), libraryMagic() + alphaMember() + betaMember());
}

TEST_F(Commands, CreateWithAMissingObjectWritesNothing) {
  // All or nothing: the library keeps its bytes although alpha.o alone would be valid.
  makeLibrary();
  std::string before = contents("two.lib");
  ProcessResult result = qorbu({"/c", "two.lib", "alpha.o", "gone.o"});
  EXPECT_EQ(result.output,
            banner() + error("Could not open Coff file 'gone.o' for reading.") + summary(1));
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(contents("two.lib"), before);
}

TEST_F(Commands, CreateWithAnUnreadableObjectWritesNothing) {
  // Forty bytes of text: readable, but not a COFF object, so no library is made.
  qortest::writeFile(file("junk.o"), std::string(40, 'j'));
  ProcessResult result = qorbu({"/c", "x.lib", "junk.o"});
  EXPECT_EQ(
      result.output,
      banner() + error("Coff file 'junk.o' does not appear to be a valid COFF file.") + summary(1));
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_FALSE(exists("x.lib"));
}

TEST_F(Commands, CreateWithTwoDefinitionsOfOneExternalWritesNothing) {
  // twin.o defines alpha_entry again, a clash found before any file is written.
  put(alphaTwinObject(), "twin.o");
  ProcessResult result = qorbu({"/c", "x.lib", "alpha.o", "beta.o", "twin.o"});
  EXPECT_EQ(
      result.output,
      banner() + error("Symbol 'alpha_entry' has multiple external definitions.") + summary(1));
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_FALSE(exists("x.lib"));
}

// ---- list

TEST_F(Commands, ListShowsNameSizeAndDateOfEachMember) {
  makeLibrary();
  // Names after the library are ignored by /t.
  ProcessResult result = qorbu({"/t", "two.lib", "ignored.o", "also_ignored.o"});
  EXPECT_EQ(result.output,
            banner() + listLine("alpha.o", cAlpha.size(), "Fri Feb 13 23:31:30 2009") +
                listLine("beta.o", cBeta.size(), "Sun Sep  9 01:46:40 2001") + summary(0));
  EXPECT_EQ(result.exitCode, 0);
}

TEST_F(Commands, ListKeepsNamesLongerThanTheirColumnWhole) {
  // 38 characters plus quotes pass the 25 column, so no padding follows the name.
  std::string longName = "a_member_name_longer_than_the_column.o";
  std::vector<uint8_t> image = put(alphaObject(), longName);
  ASSERT_EQ(qorbu({"/c", "long.lib", longName}).exitCode, 0);
  // A quiet listing prints nothing, the members included.
  ProcessResult result = qorbu({"/q", "/t", "long.lib"});
  EXPECT_EQ(result.output, "");
  result = qorbu({"/t", "long.lib"});
  EXPECT_EQ(result.output, banner() + "Member: '" + longName +
                               "'  Size: " + leftAligned(std::to_string(image.size()), 6) +
                               " Date: Fri Feb 13 23:31:30 2009 \n" + summary(0));
}

TEST_F(Commands, ListOfAnEmptyLibraryListsNothing) {
  // The magic alone: no members, only banner and summary.
  qortest::writeFile(file("empty.lib"), libraryMagic());
  ProcessResult result = qorbu({"/t", "empty.lib"});
  EXPECT_EQ(result.output, banner() + summary(0));
  EXPECT_EQ(result.exitCode, 0);
}

TEST_F(Commands, ListOfAMissingOrForeignFileFails) {
  ProcessResult result = qorbu({"/t", "none.lib"});
  EXPECT_EQ(result.output,
            banner() + error("Could not open library file 'none.lib' for reading.") + summary(1));
  EXPECT_EQ(result.exitCode, 1);
  // A readable file without the magic gets a message of its own.
  qortest::writeFile(file("text.lib"), "plain text, not a library\n");
  result = qorbu({"/t", "text.lib"});
  EXPECT_EQ(result.output,
            banner() + error("File 'text.lib' is not a valid library file.") + summary(1));
  EXPECT_EQ(result.exitCode, 1);
}

// ---- delete

TEST_F(Commands, DeleteRemovesTheNamedMember) {
  makeLibrary();
  // The rest is rewritten unchanged, so beta's member text is the same bytes.
  ProcessResult result = qorbu({"/d", "two.lib", "alpha.o"});
  EXPECT_EQ(result.output, banner() + summary(0));
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(contents("two.lib"), libraryMagic() + betaMember());
}

TEST_F(Commands, DeleteOfEveryMemberLeavesAnEmptyLibrary) {
  makeLibrary();
  // Names may come in any order.
  ASSERT_EQ(qorbu({"/d", "two.lib", "beta.o", "alpha.o"}).exitCode, 0);
  EXPECT_EQ(contents("two.lib"), libraryMagic());
}

TEST_F(Commands, DeleteWithoutNamesRewritesTheSameLibrary) {
  makeLibrary();
  std::string before = contents("two.lib");
  // With no names the rewrite is byte for byte the old library.
  ASSERT_EQ(qorbu({"/d", "two.lib"}).exitCode, 0);
  EXPECT_EQ(contents("two.lib"), before);
}

TEST_F(Commands, DeleteOfANonMemberChangesNothing) {
  makeLibrary();
  std::string before = contents("two.lib");
  // Each unknown name gives its own error, Beta.o included since names are case-sensitive; the
  // summary counts 2 but the exit code stays 1, and alpha.o, a real member, is kept too.
  ProcessResult result = qorbu({"/d", "two.lib", "alpha.o", "nobody.o", "Beta.o"});
  EXPECT_EQ(result.output, banner() + error("'nobody.o' is not a member of library 'two.lib'.") +
                               error("'Beta.o' is not a member of library 'two.lib'.") +
                               summary(2));
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(contents("two.lib"), before);
}

TEST_F(Commands, DeleteFromAMissingLibraryFails) {
  // Delete does not create the library it could not read.
  ProcessResult result = qorbu({"/d", "none.lib", "alpha.o"});
  EXPECT_EQ(result.output,
            banner() + error("Could not open library file 'none.lib' for reading.") + summary(1));
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_FALSE(exists("none.lib"));
}

// ---- replace

TEST_F(Commands, ReplaceOfAMemberPutsTheNewObjectInItsPlace) {
  makeLibrary();
  // A new alpha.o with stamp 1300000000 and other bytes: it keeps alpha's place before beta, and
  // the header carries the new stamp.
  std::vector<uint8_t> newAlpha =
      put(alphaObject().timeStamp(1300000000).bytes({0x09, 0x08}), "alpha.o");
  ProcessResult result = qorbu({"/r", "two.lib", "alpha.o"});
  EXPECT_EQ(result.output, banner() + summary(0));
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(contents("two.lib"),
            libraryMagic() + libraryMember("alpha.o", 1300000000, newAlpha) + betaMember());
}

TEST_F(Commands, ReplaceOfANewNameAppendsIt) {
  // A name not in the library is appended after the existing members.
  ASSERT_EQ(qorbu({"/c", "one.lib", "beta.o"}).exitCode, 0);
  ProcessResult result = qorbu({"/r", "one.lib", "alpha.o"});
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(contents("one.lib"), libraryMagic() + betaMember() + alphaMember());
}

TEST_F(Commands, ReplaceNeedsAnExistingLibrary) {
  // Replace does not create a library.
  ProcessResult result = qorbu({"/r", "none.lib", "alpha.o"});
  EXPECT_EQ(result.output,
            banner() + error("Could not open library file 'none.lib' for reading.") + summary(1));
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_FALSE(exists("none.lib"));
}

TEST_F(Commands, ReplaceWithAMissingObjectChangesNothing) {
  makeLibrary();
  std::string before = contents("two.lib");
  // beta.o alone would be valid; the library must still be unchanged.
  ProcessResult result = qorbu({"/r", "two.lib", "beta.o", "gone.o"});
  EXPECT_EQ(result.output,
            banner() + error("Could not open Coff file 'gone.o' for reading.") + summary(1));
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(contents("two.lib"), before);
}

TEST_F(Commands, ReplaceThatWouldDefineASymbolTwiceChangesNothing) {
  makeLibrary();
  std::string before = contents("two.lib");
  // twin.o's alpha_entry clashes with alpha.o's, still a member.
  put(alphaTwinObject(), "twin.o");
  ProcessResult result = qorbu({"/r", "two.lib", "twin.o"});
  EXPECT_EQ(
      result.output,
      banner() + error("Symbol 'alpha_entry' has multiple external definitions.") + summary(1));
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(contents("two.lib"), before);
}

// ---- extract

TEST_F(Commands, ExtractWithoutNamesWritesEveryMemberAndAnnouncesIt) {
  makeLibrary();
  std::filesystem::create_directory(file("out"));
  std::filesystem::copy_file(file("two.lib"), file("out/two.lib"));
  // qorbuIn runs in the out folder: members land in the working folder, not beside the original
  // objects.
  ProcessResult result = qorbuIn(file("out"), {"/x", "two.lib"});
  EXPECT_EQ(result.output, banner() + extracting("alpha.o") + extracting("beta.o") + summary(0));
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(qortest::readFile(file("out/alpha.o")), bytesText(cAlpha));
  EXPECT_EQ(qortest::readFile(file("out/beta.o")), bytesText(cBeta));
}

TEST_F(Commands, ExtractByNameWritesOnlyThoseMembers) {
  makeLibrary();
  // Removed so that their presence afterwards shows what was extracted.
  std::filesystem::remove(file("alpha.o"));
  std::filesystem::remove(file("beta.o"));
  ProcessResult result = qorbu({"/x", "two.lib", "beta.o"});
  EXPECT_EQ(result.output, banner() + extracting("beta.o") + summary(0));
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(contents("beta.o"), bytesText(cBeta));
  EXPECT_FALSE(exists("alpha.o"));
}

TEST_F(Commands, ExtractOverwritesAnExistingFile) {
  makeLibrary();
  // An older file of the member's name is replaced by the member's bytes.
  qortest::writeFile(file("alpha.o"), "stale");
  ASSERT_EQ(qorbu({"/x", "two.lib", "alpha.o"}).exitCode, 0);
  EXPECT_EQ(contents("alpha.o"), bytesText(cAlpha));
}

TEST_F(Commands, ExtractInQuietModeAnnouncesNothing) {
  makeLibrary();
  std::filesystem::remove(file("alpha.o"));
  // -Q silences the announcements, yet the files are written.
  ProcessResult result = qorbu({"-Q", "/x", "two.lib"});
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(contents("alpha.o"), bytesText(cAlpha));
}

TEST_F(Commands, ExtractOfANonMemberExtractsNothing) {
  makeLibrary();
  std::filesystem::remove(file("alpha.o"));
  // alpha.o is a member but is not written either, since nobody.o fails the command.
  ProcessResult result = qorbu({"/x", "two.lib", "alpha.o", "nobody.o"});
  EXPECT_EQ(result.output,
            banner() + error("'nobody.o' is not a member of library 'two.lib'.") + summary(1));
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_FALSE(exists("alpha.o"));
  EXPECT_FALSE(exists("nobody.o"));
}

TEST_F(Commands, ExtractFromAMissingLibraryFails) {
  ProcessResult result = qorbu({"/x", "none.lib"});
  EXPECT_EQ(result.output,
            banner() + error("Could not open library file 'none.lib' for reading.") + summary(1));
  EXPECT_EQ(result.exitCode, 1);
}

TEST_F(Commands, ExtractLaysOutAMemberWhoseBlocksCameInAnotherOrder) {
  // One code section, no relocations or lines: the raw data normally sits
  // right after the section header. Here it is moved behind the string table.
  ObjectBuilder object = ObjectBuilder("moved.o")
                             .timeStamp(1234567890)
                             .code(".text")
                             .bytes({0x11, 0x22, 0x33, 0x44, 0x55})
                             .symbol("moved_local_label", 0, 1, C_STAT);
  // The builder's usual layout: headers, then the 5 raw bytes, then symbols and strings.
  std::vector<uint8_t> normal = object.image();
  // File, optional and section header sizes: the single section's raw data starts right after
  // them.
  const size_t rawStart = FileHeader::SIZE + OptionalHeader::SIZE + SectionHeader::SIZE;
  const size_t rawLength = 5;
  // moved: the headers, then everything after the raw data, then the raw data at the end; as long
  // as normal.
  std::vector<uint8_t> moved(normal.begin(), normal.begin() + rawStart);
  moved.insert(moved.end(), normal.begin() + rawStart + rawLength, normal.end());
  moved.insert(moved.end(), normal.begin() + rawStart, normal.begin() + rawStart + rawLength);
  const size_t symbolPointerAt = 8;
  const size_t rawPointerAt = FileHeader::SIZE + OptionalHeader::SIZE + 20;
  // The symbol table now starts 5 bytes earlier, since the raw data no longer comes before it.
  writeLe32(&moved[symbolPointerAt], readLe32(&normal[symbolPointerAt]) - rawLength);
  // The raw data is now the last 5 bytes, so it begins at normal.size() - 5.
  writeLe32(&moved[rawPointerAt], static_cast<uint32_t>(normal.size() - rawLength));
  qortest::writeFile(file("moved.lib"),
                     libraryMagic() + libraryMember("moved.o", 1234567890, moved));

  ProcessResult result = qorbu({"/x", "moved.lib"});
  EXPECT_EQ(result.output, banner() + extracting("moved.o") + summary(0));
  // The file equals normal, not moved: extraction lays the object out in the usual block order
  // instead of copying the member bytes.
  EXPECT_EQ(contents("moved.o"), bytesText(normal));
}

// ---- members that share a name, and failed extraction writes

// A library from elsewhere that holds two members named alpha.o; the
// commands that look a name up take the first of them.
class SharedNames : public Commands {
 protected:
  void SetUp() override {
    Commands::SetUp();
    // Differs from cAlpha in stamp and bytes, so the file written shows which member of the name
    // was taken.
    cSecond = ObjectBuilder("alpha.o")
                  .timeStamp(1400000000)
                  .code(".text")
                  .bytes({0x77, 0x66})
                  .symbol("second_local_label", 0, 1, C_STAT)
                  .image();
    // Order: alpha, beta, second alpha; written as text, not made with /c.
    qortest::writeFile(file("shared.lib"),
                       libraryMagic() + alphaMember() + betaMember() + secondMember());
  }

  std::string secondMember() const { return libraryMember("alpha.o", 1400000000, cSecond); }

  std::vector<uint8_t> cSecond;
};

TEST_F(SharedNames, DeleteRemovesOnlyTheFirstMemberOfTheName) {
  ProcessResult result = qorbu({"/d", "shared.lib", "alpha.o"});
  EXPECT_EQ(result.output, banner() + summary(0));
  EXPECT_EQ(result.exitCode, 0);
  // The second alpha.o stays, now after beta.
  EXPECT_EQ(contents("shared.lib"), libraryMagic() + betaMember() + secondMember());
}

TEST_F(SharedNames, ReplaceTakesThePlaceOfTheFirstMemberOfTheName) {
  std::vector<uint8_t> newAlpha =
      put(alphaObject().timeStamp(1300000000).bytes({0x09, 0x08}), "alpha.o");
  ASSERT_EQ(qorbu({"/r", "shared.lib", "alpha.o"}).exitCode, 0);
  // The new alpha takes the first alpha's place; the second keeps its place at the end.
  EXPECT_EQ(contents("shared.lib"), libraryMagic() +
                                        libraryMember("alpha.o", 1300000000, newAlpha) +
                                        betaMember() + secondMember());
}

TEST_F(SharedNames, ExtractByNameWritesTheFirstMemberOfTheName) {
  std::filesystem::remove(file("alpha.o"));
  ProcessResult result = qorbu({"/x", "shared.lib", "alpha.o"});
  EXPECT_EQ(result.output, banner() + extracting("alpha.o") + summary(0));
  // The first member's bytes, not cSecond.
  EXPECT_EQ(contents("alpha.o"), bytesText(cAlpha));
}

// Members whose files are one file land only where they would write it
// with the same bytes (a library made from one object named twice): it is
// then written once, each member still announced. Members of one name
// with other bytes are refused, and nothing is written.
TEST_F(SharedNames, ExtractWritesOneFileOnlyWithTheSameBytes) {
  // Objects without externals, which a library may hold twice.
  const std::vector<uint8_t> plain =
      put(ObjectBuilder("alpha.o").timeStamp(5).code(".text").bytes({0x42}), "alpha.o");
  const std::vector<uint8_t> other =
      put(ObjectBuilder("beta.o").timeStamp(6).idata(".data").bytes({0x24}), "beta.o");
  // Names are kept as typed, so same.lib holds alpha.o, beta.o, alpha.o again and ./beta.o; each
  // pair names one file with the same bytes.
  ASSERT_EQ(qorbu({"/c", "same.lib", "alpha.o", "beta.o", "alpha.o", "./beta.o"}).exitCode, 0);
  // The command, the expected announcements or error, and the exit code.
  const struct {
    std::vector<std::string> arguments;
    std::string announced;
    int exitCode;
  } cases[] = {
      {{"/x", "same.lib"},
       extracting("alpha.o") + extracting("beta.o") + extracting("alpha.o") +
           extracting("./beta.o"),
       0},
      {{"/x", "same.lib", "beta.o", "beta.o", "./beta.o"},
       extracting("beta.o") + extracting("beta.o") + extracting("./beta.o"),
       0},
      {{"/x", "shared.lib"}, error("the output file 'alpha.o' is the same file as 'alpha.o'."), 1},
  };
  for (const auto& c : cases) {
    // Old text restored before each case, so a file no case writes still reads old.
    qortest::writeFile(file("alpha.o"), "old alpha.o");
    qortest::writeFile(file("beta.o"), "old beta.o");
    const ProcessResult result = qorbu(c.arguments);
    EXPECT_EQ(result.output, banner() + c.announced + summary(c.exitCode)) << c.arguments[1];
    EXPECT_EQ(result.exitCode, c.exitCode);
    // Only extracting everything writes alpha.o; the other success names only beta.
    const bool alphaAsked = c.arguments.size() == 2;
    EXPECT_EQ(contents("alpha.o"),
              c.exitCode == 0 && alphaAsked ? bytesText(plain) : "old alpha.o");
    // On refusal beta.o stays old, although shared.lib's beta member alone could be written.
    EXPECT_EQ(contents("beta.o"), c.exitCode == 0 ? bytesText(other) : "old beta.o");
  }
}

// A name given twice takes the first member of the name, then the first of
// those left (or the member the first replacement appended).
TEST_F(SharedNames, ANameGivenTwiceTakesTheMembersOfTheNameInTurn) {
  // The first alpha.o removes the first member of the name, the second the one left.
  ProcessResult result = qorbu({"/d", "shared.lib", "alpha.o", "alpha.o"});
  EXPECT_EQ(result.output, banner() + summary(0));
  EXPECT_EQ(contents("shared.lib"), libraryMagic() + betaMember());

  const std::string before = contents("shared.lib");
  // The second beta.o finds no member, so the whole command changes nothing.
  result = qorbu({"/d", "shared.lib", "beta.o", "beta.o"});
  EXPECT_EQ(result.output,
            banner() + error("'beta.o' is not a member of library 'shared.lib'.") + summary(1));
  EXPECT_EQ(contents("shared.lib"), before);

  // Trace from magic+beta: the first alpha.o finds no member and is appended, beta.o is replaced
  // in place, the second alpha.o takes the appended one's place, leaving beta then alpha.
  ASSERT_EQ(qorbu({"/r", "shared.lib", "alpha.o", "beta.o", "alpha.o"}).exitCode, 0);
  EXPECT_EQ(contents("shared.lib"), libraryMagic() + betaMember() + alphaMember());
}

TEST_F(Commands, ExtractStopsAtTheFirstMemberThatCannotBeWritten) {
  // The member's directory does not exist here, so its file cannot be made.
  qortest::writeFile(
      file("nested.lib"),
      libraryMagic() + libraryMember("absent_dir/alpha.o", 1234567890, cAlpha) + betaMember());
  // Removed so that a write of beta.o would show.
  std::filesystem::remove(file("beta.o"));
  ProcessResult result = qorbu({"/x", "nested.lib"});
  // The member is announced before its failed write; beta.o, after it, is never written.
  EXPECT_EQ(result.output, banner() + extracting("absent_dir/alpha.o") +
                               error("Could not open Coff file 'absent_dir/alpha.o' for writing.") +
                               summary(1));
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_FALSE(exists("beta.o"));
  // Nor does a member before it land: the members of one run land together.
  result = qorbu({"/x", "nested.lib", "beta.o", "absent_dir/alpha.o"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_FALSE(exists("beta.o"));
}

// ---- round trip

TEST_F(Commands, ObjectsComeOutOfALibraryExactlyAsTheyWentIn) {
  // Relocations, line numbers, every section kind, file, function, aux and external symbols: every
  // block the round trip must keep byte for byte.
  std::vector<uint8_t> rich = put(ObjectBuilder("rich.o")
                                      .timeStamp(1700000000)
                                      .processor(0x1234, 14, 8)
                                      .code("rich_code_section")
                                      .at(0x100)
                                      .bytes({0x00, 0x30, 0x8a, 0x00, 0x20, 0x28})
                                      .reloc(0, 2, 0, 1)
                                      .reloc(4, 4, 2, 4)
                                      .line(0, 10, 0x100, 2)
                                      .line(0, 11, 0x101)
                                      .idata(".idata")
                                      .bytes({0x55})
                                      .udata("rich_udata_section", 16)
                                      .romdata(".romdata")
                                      .bytes({0x01, 0x02, 0x03})
                                      .fileSymbol("rich_source.asm")
                                      .symbol("rich_function", 0, 1, C_EXT, DT_FCN << 4)
                                      .aux(AuxFcn{})
                                      .externRef("somewhere_else")
                                      .symbol("rich_local", 2, 2, C_STAT),
                                  "rich.o");
  ASSERT_EQ(qorbu({"/c", "round.lib", "alpha.o", "rich.o", "beta.o"}).exitCode, 0);
  // Removed so the files read below come from extraction alone.
  for (const char* name : {"alpha.o", "rich.o", "beta.o"}) std::filesystem::remove(file(name));
  ASSERT_EQ(qorbu({"/x", "round.lib"}).exitCode, 0);
  // Each extracted file equals the bytes put in, rich.o between the two small objects included.
  EXPECT_EQ(contents("alpha.o"), bytesText(cAlpha));
  EXPECT_EQ(contents("rich.o"), bytesText(rich));
  EXPECT_EQ(contents("beta.o"), bytesText(cBeta));
}

}  // namespace
}  // namespace qorbutest
