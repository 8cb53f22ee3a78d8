// The block sink gathers small records into blocks and hands a record of a
// block or more to the file from where it is: either way the file holds
// the records in the order they were put, and a refused write is counted
// where it stopped.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <future>
#include <string>
#include <vector>

#include "byte_sink.h"
#include "process_runner.h"

namespace {

std::vector<uint8_t> filled(size_t length, uint8_t first) {
  std::vector<uint8_t> bytes(length);
  for (size_t k = 0; k < length; ++k) bytes[k] = static_cast<uint8_t>(first + k * 7);
  return bytes;
}

TEST(BlockSink, RecordsOfEverySizeReachTheFileInOrder) {
  qortest::ScratchDir dir;
  const std::string path = dir.file("out.bin");
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::setvbuf(file, nullptr, _IONBF, 0);
  const std::vector<std::vector<uint8_t>> records = {filled(5, 1),      filled(300000, 2),
                                                     filled(3, 3),      filled(200000, 4),
                                                     filled(600000, 5), filled(1, 6)};
  std::string expected;
  {
    BlockSink sink(file);
    for (const auto& record : records) {
      EXPECT_TRUE(sink.put(record.data(), record.size()));
      expected.append(record.begin(), record.end());
    }
    EXPECT_TRUE(sink.finish());
  }
  std::fclose(file);
  EXPECT_EQ(qortest::readFile(path), expected);
}

TEST(BlockSink, AFileThatTakesNothingAcceptedNothing) {
  std::FILE* full = std::fopen("/dev/full", "wb");
  if (full == nullptr) GTEST_SKIP() << "no /dev/full";
  std::setvbuf(full, nullptr, _IONBF, 0);
  BlockSink sink(full);
  const std::vector<uint8_t> small = filled(10, 1);
  const std::vector<uint8_t> large = filled(400000, 2);
  sink.put(small.data(), small.size());
  sink.put(large.data(), large.size());
  sink.put(small.data(), small.size());
  EXPECT_FALSE(sink.finish());
  EXPECT_EQ(sink.accepted(), 0u);
  std::fclose(full);
}

// Bytes copied from a file land between the records put around them, file
// to file in the system where it can, through the block into a pipe; a
// source that ends sooner says how much it held, and a file that takes
// nothing takes no copy either.
TEST(BlockSink, CopiesFromAFileLandBetweenTheRecords) {
  qortest::ScratchDir dir;
  const std::string sourceBytes(reinterpret_cast<const char*>(filled(700000, 9).data()), 700000);
  qortest::writeFile(dir.file("source.bin"), sourceBytes);
  const int source = ::open(dir.file("source.bin").c_str(), O_RDONLY);
  ASSERT_GE(source, 0);
  const std::vector<uint8_t> small = filled(7, 1);
  const std::string smallText(small.begin(), small.end());
  for (const std::string output : {"file", "pipe", "full"}) {
    std::FILE* file = nullptr;
    int ends[2] = {-1, -1};
    std::future<std::string> read;
    if (output == "file") file = std::fopen(dir.file("out.bin").c_str(), "wb");
    if (output == "full") file = std::fopen("/dev/full", "wb");
    if (output == "pipe" && ::pipe(ends) == 0) {
      file = ::fdopen(ends[1], "wb");
      read = std::async(std::launch::async, [reader = ends[0]] {
        std::string got;
        char piece[65536];
        for (ssize_t n; (n = ::read(reader, piece, sizeof piece)) > 0;) got.append(piece, n);
        ::close(reader);
        return got;
      });
    }
    ASSERT_NE(file, nullptr) << output;
    std::setvbuf(file, nullptr, _IONBF, 0);
    BlockSink sink(file);
    sink.put(small.data(), small.size());
    EXPECT_EQ(sink.copyFromFile(source, 1000, 500000), 500000u) << output;
    sink.put(small.data(), small.size());
    // Past the end: the 100 bytes the file holds there, whatever sink took.
    const uint64_t held = output == "full" ? 1000u : 100u;
    EXPECT_EQ(sink.copyFromFile(source, 699900, 1000), held) << output;
    EXPECT_EQ(sink.finish(), output != "full") << output;
    const std::string expected =
        smallText + sourceBytes.substr(1000, 500000) + smallText + sourceBytes.substr(699900);
    EXPECT_EQ(sink.accepted(), output == "full" ? 0u : expected.size()) << output;
    std::fclose(file);
    if (output == "file") {
      EXPECT_EQ(qortest::readFile(dir.file("out.bin")), expected);
    } else if (output == "pipe") {
      EXPECT_EQ(read.get(), expected);
    }
  }
  ::close(source);
}

}  // namespace
