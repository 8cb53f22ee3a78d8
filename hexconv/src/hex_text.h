// The text of one hex file, composed over walks of its records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

#include "hex_record.h"

// A first walk only counts the text: it checks that every address fits the
// layout before any file is touched, and gives the exact size of the text.
// A later walk either collects the text in a string of that size at once (a
// string grown by doubling may hold up to twice the text), or streams it to
// a file through a block of fixed size, so that a large image never has its
// whole text in memory.
class HexText {
 public:
  // Inline: it runs once for every record of the image.
  void add(uint8_t type, uint16_t address, const uint8_t* bytes, uint8_t count) {
    const size_t length = hexRecordLength(count);
    if (cMode == Mode::COUNTING) {
      cLength += length;
      return;
    }
    if (cText.size() - cUsed < length) makeRoom(length);
    cUsed = formatHexRecord(cText.data() + cUsed, type, address, bytes, count) - cText.data();
  }
  // Ends the counting; the records added from now on are collected.
  void startWriting();
  // Ends the counting; the records added from now on go to `file`.
  void startStreaming(std::FILE* file);
  // Hands what is left of a streamed text to its file: false when any write
  // of it failed.
  bool finish();
  std::string take() {
    cText.resize(cUsed);
    return std::move(cText);
  }

 private:
  void handOver();
  // Room for `length` more characters: a streamed block is handed over.
  void makeRoom(size_t length);

  enum class Mode { COUNTING, COLLECTING, STREAMING };
  Mode cMode = Mode::COUNTING;
  size_t cLength = 0;  // counted
  std::string cText;   // the whole text collected, or the block to stream
  size_t cUsed = 0;    // characters of cText written so far
  std::FILE* cFile = nullptr;
  bool cFailed = false;
};
