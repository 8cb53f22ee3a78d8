#include "byte_sink.h"

#include <algorithm>
#include <cerrno>

#include <unistd.h>

namespace {

// Large enough that the system calls are few, small beside any library.
constexpr size_t kBlockSize = size_t{1} << 18;

}  // namespace

std::optional<uint64_t> ByteSink::copyFromFile(int, uint64_t, uint64_t) { return std::nullopt; }

bool FileSink::put(const uint8_t* bytes, size_t length) {
  return std::fwrite(bytes, 1, length, cFile) == length;
}

BlockSink::BlockSink(std::FILE* unbufferedFile) : cFile(unbufferedFile) {
  cBlock.reserve(kBlockSize);
}

bool BlockSink::put(const uint8_t* bytes, size_t length) {
  // A record of a block or more goes to the file from where it is, behind
  // what is gathered: a copy of a library's unchanged members costs no copy
  // through the block.
  if (length >= kBlockSize && !cFailed) {
    if (!cBlock.empty()) writeBlock();
    if (!cFailed) writeBytes(bytes, length);
    return true;
  }
  while (length > 0 && !cFailed) {
    const size_t taken = std::min(length, kBlockSize - cBlock.size());
    cBlock.insert(cBlock.end(), bytes, bytes + taken);
    bytes += taken;
    length -= taken;
    if (cBlock.size() == kBlockSize) writeBlock();
  }
  return true;
}

bool BlockSink::finish() {
  if (!cBlock.empty() && !cFailed) writeBlock();
  return !cFailed;
}

// An unbuffered stream hands the block to the system at once and counts the
// bytes that were really written, also when the write stops short.
void BlockSink::writeBlock() {
  writeBytes(cBlock.data(), cBlock.size());
  cBlock.clear();
}

void BlockSink::writeBytes(const uint8_t* bytes, size_t length) {
  const size_t written = std::fwrite(bytes, 1, length, cFile);
  cAccepted += written;
  cFailed = written != length;
}

std::optional<uint64_t> BlockSink::copyFromFile(int descriptor, uint64_t offset,
                                                uint64_t length) {
  if (cFailed) return length;  // dropped, as every record after a failure
  if (!cBlock.empty()) writeBlock();
  uint64_t done = 0;
  while (done < length && !cFailed) {
    std::optional<uint64_t> step;
    if (cCopiesInSystem) step = copyInSystem(descriptor, offset + done, length - done);
    if (!step) {
      cCopiesInSystem = false;
      step = copyThroughBlock(descriptor, offset + done, length - done);
    }
    if (*step == 0) break;
    done += *step;
  }
  return cFailed ? length : done;
}

std::optional<uint64_t> BlockSink::copyInSystem(int descriptor, uint64_t offset,
                                                uint64_t length) {
#ifdef __linux__
  const int target = ::fileno(cFile);
  if (target < 0) return std::nullopt;
  for (;;) {
    loff_t from = static_cast<loff_t>(offset);
    const ssize_t copied =
        ::copy_file_range(descriptor, &from, target, nullptr, static_cast<size_t>(length), 0);
    if (copied >= 0) {
      cAccepted += static_cast<uint64_t>(copied);
      return static_cast<uint64_t>(copied);
    }
    switch (errno) {
      case EINTR: continue;
      // Files or a system that copy no bytes this way: a pipe, a device,
      // two file systems, an older system.
      case EXDEV:
      case EINVAL:
      case ENOSYS:
      case EOPNOTSUPP:
      case EBADF:
      case ETXTBSY:
      case EPERM: return std::nullopt;
      default: cFailed = true; return 0;  // the file refused them (full, too large)
    }
  }
#else
  (void)descriptor, (void)offset, (void)length;
  return std::nullopt;
#endif
}

uint64_t BlockSink::copyThroughBlock(int descriptor, uint64_t offset, uint64_t length) {
  cBlock.resize(static_cast<size_t>(std::min<uint64_t>(kBlockSize, length)));
  ssize_t got = -1;
  do {
    got = ::pread(descriptor, cBlock.data(), cBlock.size(), static_cast<off_t>(offset));
  } while (got < 0 && errno == EINTR);
  if (got <= 0) {
    cBlock.clear();
    return 0;
  }
  cBlock.resize(static_cast<size_t>(got));
  writeBlock();
  return static_cast<uint64_t>(got);
}

bool LimitedSink::put(const uint8_t*, size_t length) {
  if (length > cLeft) {
    cLeft = 0;
    return false;
  }
  cLeft -= length;
  return true;
}
