#include "hex_text.h"

namespace {

// Large enough that each write hands the file many records, small enough to
// stay in the processor's cache between formatting and writing.
constexpr size_t kStreamBlock = 256 * 1024;

}  // namespace

void HexText::makeRoom(size_t length) {
  // Only a streamed text runs out of room: a collected one was counted.
  if (cMode == Mode::STREAMING) handOver();
  if (cText.size() - cUsed < length) cText.resize(cUsed + length);
}

void HexText::startWriting() {
  cMode = Mode::COLLECTING;
  cText.resize(cLength);
}

void HexText::startStreaming(std::FILE* file) {
  cMode = Mode::STREAMING;
  cFile = file;
  cText.resize(kStreamBlock);
}

void HexText::handOver() {
  if (cUsed != 0 && std::fwrite(cText.data(), 1, cUsed, cFile) != cUsed) cFailed = true;
  cUsed = 0;
}

bool HexText::finish() {
  if (cMode == Mode::STREAMING) handOver();
  return !cFailed;
}
