#include "hex_record.h"

#include <array>
#include <cstring>

namespace {

// The two upper-case digits of every byte value, so that a byte costs one
// copy of two characters.
constexpr std::array<std::array<char, 2>, 256> kDigitPairs = [] {
  constexpr char digits[] = "0123456789ABCDEF";
  std::array<std::array<char, 2>, 256> pairs{};
  for (size_t value = 0; value < pairs.size(); ++value) {
    pairs[value] = {digits[value >> 4], digits[value & 0x0F]};
  }
  return pairs;
}();

char* putHexByte(char* out, uint8_t value) {
  std::memcpy(out, kDigitPairs[value].data(), 2);
  return out + 2;
}

}  // namespace

char* formatHexRecord(char* out, uint8_t type, uint16_t address, const uint8_t* bytes,
                      uint8_t count) {
  const uint8_t head[] = {count, static_cast<uint8_t>(address >> 8),
                          static_cast<uint8_t>(address & 0xFF), type};
  uint8_t sum = 0;
  *out++ = ':';
  for (uint8_t value : head) {
    out = putHexByte(out, value);
    sum = static_cast<uint8_t>(sum + value);
  }
  for (uint8_t i = 0; i < count; ++i) {
    out = putHexByte(out, bytes[i]);
    sum = static_cast<uint8_t>(sum + bytes[i]);
  }
  out = putHexByte(out, static_cast<uint8_t>(0x100 - sum));
  *out++ = '\n';
  return out;
}

void appendHexRecord(std::string& out, uint8_t type, uint16_t address, const uint8_t* bytes,
                     uint8_t count) {
  const size_t start = out.size();
  out.resize(start + hexRecordLength(count));
  formatHexRecord(out.data() + start, type, address, bytes, count);
}
