// Fuzzes the pointer number reader: any token converts or fails cleanly,
// and a decimal value read back from its own form is the same value.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "streams/number_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > streams::kLongestNumberToken) return 0;
  int32_t value = 0;
  if (!streams::ConvertNumberToken(data, static_cast<int>(size), &value)) {
    if (value != 0) std::abort();
    return 0;
  }
  uint8_t form[streams::kLongestDecimalForm];
  int length = streams::FormatDecimal(value, form);
  int32_t again = 0;
  if (value != INT32_MIN &&
      (!streams::ConvertNumberToken(form, length, &again) || again != value))
    std::abort();
  return 0;
}
