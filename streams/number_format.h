// The pointer file's number format: converting a number token and the
// decimal form in which numbers are written.
#ifndef STREAMS_NUMBER_FORMAT_H_
#define STREAMS_NUMBER_FORMAT_H_

#include <cstdint>

namespace streams {

constexpr int kLongestNumberToken = 32;
// "-2147483648" is the longest decimal form.
constexpr int kLongestDecimalForm = 11;

// Converts 1 to kLongestNumberToken bytes: an optional sign, then decimal
// digits or "$" and hexadecimal digits. False when the token is malformed.
bool ConvertNumberToken(const uint8_t* token, int count, int32_t* value);

// Writes the decimal form of value into form; returns its length.
int FormatDecimal(int32_t value, uint8_t* form);

}  // namespace streams

#endif  // STREAMS_NUMBER_FORMAT_H_
