// Number tokens of the pointer file and the decimal form of written numbers.
#include "streams/number_format.h"

#include <charconv>

namespace streams {
namespace {

constexpr uint8_t kPlus = '+';
constexpr uint8_t kMinus = '-';
constexpr uint8_t kHexMark = '$';
// From here on, ten times the magnitude is past kDecimalLimit, so the digit
// loop stops before multiplying; below it, ten times plus a digit fits in 32
// bits. (Ten times overflows only from 429496730.)
constexpr uint32_t kDecimalGuard = 268435456;
constexpr uint32_t kDecimalLimit = 2147483648u;
constexpr uint32_t kHexTopNibble = 0xF0000000u;

int HexDigitValue(uint8_t byte) {
  if (byte >= '0' && byte <= '9') return byte - '0';
  if (byte >= 'A' && byte <= 'F') return byte - 'A' + 10;
  if (byte >= 'a' && byte <= 'f') return byte - 'a' + 10;
  return -1;
}

// The digits from *at on, as far as they go: *at is left on the first byte
// that is none. False when the number grows past what its form may hold.
bool ReadHexDigits(const uint8_t* token, int count, int* at,
                   uint32_t* magnitude) {
  for (; *at < count; ++*at) {
    int digit = HexDigitValue(token[*at]);
    if (digit < 0) break;
    if ((*magnitude & kHexTopNibble) != 0) return false;
    *magnitude = (*magnitude << 4) | static_cast<uint32_t>(digit);
  }
  return true;
}

bool ReadDecimalDigits(const uint8_t* token, int count, int* at,
                       uint32_t* magnitude) {
  for (; *at < count; ++*at) {
    uint8_t byte = token[*at];
    if (byte < '0' || byte > '9') break;
    if (*magnitude >= kDecimalGuard) return false;
    *magnitude = *magnitude * 10 + (byte - '0');
    if (*magnitude >= kDecimalLimit) return false;
  }
  return true;
}

}  // namespace

bool ConvertNumberToken(const uint8_t* token, int count, int32_t* value) {
  int at = 0;
  bool negative = false;
  if (token[at] == kPlus || token[at] == kMinus) {
    negative = token[at] == kMinus;
    if (++at == count) return false;
  }
  uint32_t magnitude = 0;
  bool fits = false;
  if (token[at] == kHexMark) {
    if (++at == count) return false;
    fits = ReadHexDigits(token, count, &at, &magnitude);
  } else {
    fits = ReadDecimalDigits(token, count, &at, &magnitude);
  }
  // Anything left over, right behind the sign or "$" included, is malformed.
  if (!fits || at != count) return false;
  if (negative) magnitude = 0u - magnitude;
  *value = static_cast<int32_t>(magnitude);
  return true;
}

int FormatDecimal(int32_t value, uint8_t* form) {
  char* text = reinterpret_cast<char*>(form);
  return static_cast<int>(
      std::to_chars(text, text + kLongestDecimalForm, value).ptr - text);
}

}  // namespace streams
