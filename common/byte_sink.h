// Where an object or library image goes as it is written, record by record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Appends the bytes; false when they could not all be taken.
  virtual bool put(const uint8_t* bytes, size_t length) = 0;
  // Appends the `length` bytes at `offset` of the file open as
  // `descriptor`, copied by the system without passing through the
  // program: how many of them the file held (fewer where it ends sooner or
  // cannot be read there), each taken as a put would take it. None from a
  // sink that copies no file this way: the caller reads and puts them.
  virtual std::optional<uint64_t> copyFromFile(int descriptor, uint64_t offset, uint64_t length);
};

// Each record straight to an open file through its stdio stream.
class FileSink : public ByteSink {
 public:
  explicit FileSink(std::FILE* file) : cFile(file) {}
  bool put(const uint8_t* bytes, size_t length) override;

 private:
  std::FILE* cFile;
};

// Records gathered into large blocks, each block one write to an unbuffered
// stream, so that a library of thousands of small records costs a few
// system calls. A failed write cannot be blamed on the record that is put
// at that moment: the sink takes every record (dropping them after a
// failure) and tells afterwards how many bytes the file accepted, which is
// where the first refused byte lies.
class BlockSink : public ByteSink {
 public:
  explicit BlockSink(std::FILE* unbufferedFile);
  bool put(const uint8_t* bytes, size_t length) override;
  // File to file in the system where both are files that allow it (a
  // library's unchanged members, the bulk of a rewrite), read through the
  // block elsewhere.
  std::optional<uint64_t> copyFromFile(int descriptor, uint64_t offset, uint64_t length) override;
  // Writes what is still gathered; true when every byte put reached the file.
  bool finish();
  // Bytes the file accepted, valid after a failed finish().
  uint64_t accepted() const { return cAccepted; }

 private:
  void writeBlock();
  void writeBytes(const uint8_t* bytes, size_t length);
  // One step of a copy: the bytes it copied, 0 where the source ends or
  // the file refused them (then failed); none where the system copies no
  // bytes between these two files, and the block must carry them.
  std::optional<uint64_t> copyInSystem(int descriptor, uint64_t offset, uint64_t length);
  uint64_t copyThroughBlock(int descriptor, uint64_t offset, uint64_t length);

  std::FILE* cFile;
  std::vector<uint8_t> cBlock;
  uint64_t cAccepted = 0;
  bool cFailed = false;
  bool cCopiesInSystem = true;  // until the system refuses a copy
};

// Takes `limit` bytes and refuses the record that would go past them. Run
// over the same records, it finds the record that a file accepting only
// that many bytes failed at, as an unbuffered write would have met it.
class LimitedSink : public ByteSink {
 public:
  explicit LimitedSink(uint64_t limit) : cLeft(limit) {}
  bool put(const uint8_t* bytes, size_t length) override;

 private:
  uint64_t cLeft;
};
