#include "hex_record.h"

#include <array>
#include <cstring>

namespace {

// A digit computed: in the loop over a full record's bytes this runs on
// vector registers, several bytes at a time.
constexpr char hexDigit(unsigned nibble) {
  return static_cast<char>(nibble + (nibble > 9 ? 'A' - 10 : '0'));
}

// Full records, the bulk of any image, take the fast road.
constexpr size_t kFullRecord = 16;

// The two digits of every byte value, looked up for the bytes taken one at a
// time (the head, the checksum, the bytes of a short record).
constexpr std::array<std::array<char, 2>, 256> kDigitPairs = [] {
  std::array<std::array<char, 2>, 256> pairs{};
  for (unsigned value = 0; value < pairs.size(); ++value) {
    pairs[value] = {hexDigit(value >> 4), hexDigit(value & 0x0F)};
  }
  return pairs;
}();

// The two digits of each of `count` bytes, their values added to `sum`.
char* putHexBytes(char* out, const uint8_t* bytes, size_t count, unsigned& sum) {
  for (size_t i = 0; i < count; ++i) {
    const uint8_t value = bytes[i];
    std::memcpy(out + 2 * i, kDigitPairs[value].data(), 2);
    sum += value;
  }
  return out + 2 * count;
}

// The same for the bytes of a full record, copied in and out of local
// arrays: with nothing aliased and the count fixed, the loops run on vector
// registers, several bytes at a time.
char* putFullRecordBytes(char* out, const uint8_t* bytes, unsigned& sum) {
  uint8_t copy[kFullRecord];
  std::memcpy(copy, bytes, kFullRecord);
  char digits[2 * kFullRecord];
  for (size_t i = 0; i < kFullRecord; ++i) {
    digits[2 * i] = hexDigit(copy[i] >> 4);
    digits[2 * i + 1] = hexDigit(copy[i] & 0x0F);
  }
  for (size_t i = 0; i < kFullRecord; ++i) sum += copy[i];
  std::memcpy(out, digits, sizeof digits);
  return out + sizeof digits;
}

}  // namespace

char* formatHexRecord(char* out, uint8_t type, uint16_t address, const uint8_t* bytes,
                      uint8_t count) {
  const uint8_t head[] = {count, static_cast<uint8_t>(address >> 8),
                          static_cast<uint8_t>(address & 0xFF), type};
  unsigned sum = 0;
  *out++ = ':';
  out = putHexBytes(out, head, sizeof head, sum);
  if (count == kFullRecord) {
    out = putFullRecordBytes(out, bytes, sum);
  } else {
    out = putHexBytes(out, bytes, count, sum);
  }
  const uint8_t checksum[] = {static_cast<uint8_t>(0x100 - (sum & 0xFF))};
  out = putHexBytes(out, checksum, 1, sum);
  *out++ = '\n';
  return out;
}

void appendHexRecord(std::string& out, uint8_t type, uint16_t address, const uint8_t* bytes,
                     uint8_t count) {
  const size_t start = out.size();
  out.resize(start + hexRecordLength(count));
  formatHexRecord(out.data() + start, type, address, bytes, count);
}
