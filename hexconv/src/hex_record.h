// Formatting of single Intel HEX records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

enum : uint8_t { HEX_RECORD_DATA = 0x00, HEX_RECORD_END = 0x01, HEX_RECORD_LINEAR_ADDRESS = 0x04 };

// The characters of a record of `count` bytes: ':', count, address, type,
// the bytes and the checksum in two digits each, and the newline.
constexpr size_t hexRecordLength(uint8_t count) {
  return 1 + 2 * (1 + 2 + 1 + size_t{count} + 1) + 1;
}

// Writes one record line at `out`: ':', count, address, type, the bytes and
// the checksum (two's complement of the sum of everything before it), all
// in upper-case hexadecimal, then a newline; exactly hexRecordLength(count)
// characters. Returns the end of what it wrote.
char* formatHexRecord(char* out, uint8_t type, uint16_t address, const uint8_t* bytes,
                      uint8_t count);

// Appends one record line, as formatHexRecord writes it, to `out`.
void appendHexRecord(std::string& out, uint8_t type, uint16_t address, const uint8_t* bytes,
                     uint8_t count);
