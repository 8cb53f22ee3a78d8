// The Intel HEX records of the three layouts, composed in memory.
#include <gtest/gtest.h>

#include <cstdio>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "addr_range.h"
#include "hex.h"
#include "hex_record.h"

namespace {

// Fills count bytes counting up from first, so 0x01 with count 3 gives 01 02 03; the values wrap
// past 0xFF because the vector holds uint8_t.
Data bytesFrom(uint8_t first, uint32_t count) {
  std::vector<uint8_t> bytes(count);
  std::iota(bytes.begin(), bytes.end(), first);
  return Data(count, bytes.data());
}

// The base name "prog" is what render turns into the file names checked below, such as prog.hex.
Hex imageOf(std::vector<HexRange> ranges) {
  Hex hex;
  hex.cFileBaseName = "prog";
  hex.cRanges = std::move(ranges);
  return hex;
}

// Takes the image by reference because render reorders its ranges in place. Returns empty text
// when render gives no file.
std::string renderOne(Hex& hex, HexFormat format) {
  std::vector<HexFileText> files = hex.render(format);
  EXPECT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].name, "prog.hex");
  return files.empty() ? std::string() : files[0].text;
}

TEST(HexRecord, KnownRecordsAndChecksums) {
  std::string out;
  const uint8_t data[] = {0x02, 0x33, 0x7A};
  // The checksum is the two's complement of the sum of the count, address, type and data bytes:
  // 03+00+30+00+02+33+7A = 0xE2, and 0x100-0xE2 = 0x1E.
  appendHexRecord(out, HEX_RECORD_DATA, 0x0030, data, 3);
  const uint8_t upper[] = {0x12, 0x34};
  appendHexRecord(out, HEX_RECORD_LINEAR_ADDRESS, 0, upper, 2);
  appendHexRecord(out, HEX_RECORD_END, 0, nullptr, 0);
  EXPECT_EQ(out, ":0300300002337A1E\n:020000041234B4\n:00000001FF\n");
}

// Every byte value gets its two upper-case digits, and the checksum wraps.
TEST(HexRecord, EveryByteValueAndItsChecksum) {
  for (unsigned first = 0; first < 256; first += 16) {
    uint8_t data[16];
    std::string expected = ":10000000";
    // The sum starts at the count byte 0x10, because the address and type bytes are all zero.
    unsigned sum = 0x10;
    for (unsigned k = 0; k < 16; ++k) {
      data[k] = static_cast<uint8_t>(first + k);
      char digits[16];
      std::snprintf(digits, sizeof digits, "%02X", first + k);
      expected += digits;
      sum += first + k;
    }
    char checksum[16];
    // The outer % 0x100 gives checksum 00 rather than 100 when the sum is a multiple of 256.
    std::snprintf(checksum, sizeof checksum, "%02X\n", (0x100 - sum % 0x100) % 0x100);
    expected += checksum;
    std::string out;
    appendHexRecord(out, HEX_RECORD_DATA, 0, data, 16);
    EXPECT_EQ(out, expected);
    // A 16-byte record is ':' and eight digits of count, address and type, then 32 data digits,
    // two checksum digits and the newline, which makes 44 characters.
    EXPECT_EQ(out.size(), hexRecordLength(16));
  }
}

// A streamed text whose file refuses the bytes says so when it is finished.
TEST(HexText, StreamIntoAFullDeviceFails) {
  // /dev/full accepts the open but refuses every write for want of space; 8192 records of 44
  // characters, about 360 KB of text, are streamed into it.
  std::FILE* full = std::fopen("/dev/full", "w");
  if (full == nullptr) GTEST_SKIP() << "no /dev/full here";
  HexText text;
  text.startStreaming(full);
  const uint8_t data[16] = {};
  for (int record = 0; record < 8192; ++record) text.add(HEX_RECORD_DATA, 0, data, 16);
  EXPECT_FALSE(text.finish());
  std::fclose(full);
}

// Three bytes 01 02 03 at byte 0: the low file takes even addresses (01, 03) and the high file odd
// ones (02, then 00 to finish the word), both at word 0.
TEST(HexWrite, SplitLayoutCompletesAnOddLastWordWithZero) {
  Hex hex = imageOf({HexRange(0x0000, bytesFrom(0x01, 3))});
  std::vector<HexFileText> files = hex.render(HEX_INHX8S);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].text, ":020000000103FA\n:00000001FF\n");
  EXPECT_EQ(files[1].text, ":020000000200FC\n:00000001FF\n");
}

// Byte addresses: ranges that meet inside a word share it, across as many
// ranges as follow each other; a range over bytes already given is written
// as it is, in a word of its own.
TEST(HexWrite, SplitLayoutJoinsRangesThatMeetInsideAWord) {
  // Sorted by start, 0x100 to 0x103 give 01 02 03 04, joined into words 0x80 and 0x81; the second
  // range at 0x103 (09) repeats a byte already given, so it gets its own record at word 0x81 with
  // low byte 00.
  Hex hex = imageOf({HexRange(0x103, bytesFrom(0x04, 1)), HexRange(0x100, bytesFrom(0x01, 1)),
                     HexRange(0x101, bytesFrom(0x02, 2)), HexRange(0x103, bytesFrom(0x09, 1))});
  std::vector<HexFileText> files = hex.render(HEX_INHX8S);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].text, ":0200800001037A\n:01008100007E\n:00000001FF\n");
  EXPECT_EQ(files[1].text, ":02008000020478\n:010081000975\n:00000001FF\n");
}

// Sixteen bytes from 0xFFF8 cross 0x10000, so the record splits into eight bytes before and eight
// after, with an 04 record of upper 0001 between; 0x12340000 then gets upper 1234.
TEST(HexWrite, LinearAddressRecordWhenCrossingSixtyFourK) {
  Hex hex =
      imageOf({HexRange(0xFFF8, bytesFrom(0x01, 16)), HexRange(0x12340000, bytesFrom(0x01, 1))});
  EXPECT_EQ(renderOne(hex, HEX_INHX32),
            ":020000040000FA\n"
            ":08FFF8000102030405060708DD\n"
            ":020000040001F9\n"
            ":08000000090A0B0C0D0E0F1094\n"
            ":020000041234B4\n"
            ":0100000001FE\n"
            ":00000001FF\n");
}

TEST(HexWrite, FirstRecordAboveSixtyFourKStillGetsItsUpperAddress) {
  // With no range below 64 K, the first 04 record gives upper 0002 for 0x20010.
  Hex hex = imageOf({HexRange(0x20010, bytesFrom(0x01, 1))});
  EXPECT_EQ(renderOne(hex, HEX_INHX32), ":020000040002F8\n:0100100001EE\n:00000001FF\n");
}

TEST(HexWrite, RangesAreWrittenInAddressOrderAndOverlapsAsTheyAre) {
  // render sorts hex.cRanges itself by start; the range at 0x01, overlapping bytes from 0x00,
  // stays a record of its own.
  Hex hex = imageOf({HexRange(0x20, bytesFrom(0xA0, 2)), HexRange(0x00, bytesFrom(0x01, 2)),
                     HexRange(0x01, bytesFrom(0x02, 1))});
  EXPECT_EQ(renderOne(hex, HEX_INHX8M),
            ":020000000102FB\n:0100010002FC\n:02002000A0A19D\n:00000001FF\n");
  ASSERT_EQ(hex.cRanges.size(), 3u);
  EXPECT_EQ(hex.cRanges[0].cStart, 0x00u);
  EXPECT_EQ(hex.cRanges[2].cStart, 0x20u);
}

TEST(HexWrite, EmptyImageGivesOnlyTheEndRecord) {
  // With no data, INHX32 writes no 04 record either.
  Hex empty = imageOf({});
  EXPECT_EQ(renderOne(empty, HEX_INHX32), ":00000001FF\n");
}

TEST(HexWrite, LastRecordBelowSixtyFourKIsAccepted) {
  // Sixteen bytes at 0xFFF0 end on 0xFFFF, the last address INHX8M holds, so nothing stops the
  // run.
  Hex hex = imageOf({HexRange(0xFFF0, bytesFrom(0x00, 16))});
  EXPECT_EQ(renderOne(hex, HEX_INHX8M).substr(0, 9), ":10FFF000");
}

using HexWriteDeathTest = ::testing::Test;

// EXPECT_EXIT runs render in a child process that must exit with 255 and print the message.
// Sixteen bytes at 0xFFF8 reach byte 0x10007; in the split layout, 32 bytes at 0x1FFF0 reach word
// 0x10007.
TEST_F(HexWriteDeathTest, SixteenBitLayoutsStopAboveSixtyFourK) {
  const char* message =
      "Error - Selected hex format does not support byte addresses above 64kb; use INHX32 format";
  Hex bytes = imageOf({HexRange(0xFFF8, bytesFrom(0x01, 16))});
  EXPECT_EXIT(bytes.render(HEX_INHX8M), ::testing::ExitedWithCode(255), message);
  Hex words = imageOf({HexRange(0x1FFF0, bytesFrom(0x01, 32))});
  EXPECT_EXIT(words.render(HEX_INHX8S), ::testing::ExitedWithCode(255), message);
  // The same image in words below 64 K is fine in the split layout.
  Hex below = imageOf({HexRange(0x1FFE0, bytesFrom(0x01, 32))});
  EXPECT_EQ(below.render(HEX_INHX8S)[0].text.substr(0, 9), ":10FFF000");
}

}  // namespace

namespace {

TEST(HexDump, RangesAndImage) {
  std::ostringstream out;
  // Each end prints as eight hex digits, and a range's data prints in lower-case digits, so bytes
  // AB AC show as "abac".
  AddrRange(0x10, 0x2345).dump(out);
  Hex hex = imageOf({HexRange(0x12345, bytesFrom(0xAB, 2))});
  hex.dump(out);
  EXPECT_EQ(out.str(),
            "AddrRange:  cStart=0x00000010cEnd=0x00002345\n"
            "Hex: cFileBaseName=prog, cRanges:\n"
            "HexRange: cStart=0x2345, cData=\n"
            "abac\n");
}

}  // namespace
