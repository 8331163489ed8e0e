// What a terminal may receive from the console: glyphs, the PC's bell,
// backspace and carriage return, and the sequences console/sequences.h
// lists, nothing else. For the tests and the fuzzer, which hold the
// console's output to that list.
#ifndef TESTS_OWN_SEQUENCES_H_
#define TESTS_OWN_SEQUENCES_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/cp437.h"
#include "console/sequences.h"

namespace testing_support {

// The terminal the bytes are sent to.
struct Receiver {
  // Takes no sequence at all (TERM=dumb): a line feed moves its cursor.
  bool plain = false;
  // Decodes single bytes, so that 0x80 to 0x9F are C1 controls there.
  bool single_bytes = false;
  // The highest byte it may receive.
  uint8_t highest = 0xFF;
};

inline bool IsTwoDigits(std::string_view text) {
  return text.size() == 2 && text[0] >= '0' && text[0] <= '9' &&
         text[1] >= '0' && text[1] <= '9';
}

// Whether the two digits are the pen's code of one of the first count PC
// colours.
inline bool IsColourCode(std::string_view digits, int (*code_of)(int),
                         int count) {
  if (!IsTwoDigits(digits)) return false;
  int code = (digits[0] - '0') * 10 + (digits[1] - '0');
  for (int colour = 0; colour < count; ++colour)
    if (code_of(colour) == code) return true;
  return false;
}

// The length of the pen at the start of bytes, 0 where none starts there.
inline size_t PenLength(std::string_view bytes) {
  constexpr std::string_view start = console::kPenStart;
  constexpr size_t foreground = start.size();
  constexpr size_t background = foreground + 3;
  if (bytes.size() < static_cast<size_t>(console::kPenLength) ||
      bytes.substr(0, start.size()) != start ||
      bytes[foreground + 2] != console::kPenSeparator ||
      bytes[background + 2] != console::kPenEnd)
    return 0;
  bool colours =
      IsColourCode(bytes.substr(foreground, 2), console::ForegroundCode, 16) &&
      IsColourCode(bytes.substr(background, 2), console::BackgroundCode, 8);
  return colours ? console::kPenLength : 0;
}

// The length of the console's own sequence at the start of bytes, 0 where
// none starts there.
inline size_t OwnSequenceLength(std::string_view bytes, bool plain) {
  if (plain) {
    return bytes.substr(0, 1) == console::kPlainLineFeed ? 1 : 0;
  }
  for (std::string_view sequence : console::kFixedSequences)
    if (bytes.substr(0, sequence.size()) == sequence) return sequence.size();
  return PenLength(bytes);
}

// A byte that shows as part of a glyph on the receiver, or moves its cursor
// as on the PC.
inline bool IsGlyphOrPcControl(uint8_t byte, const Receiver& receiver) {
  if (byte > receiver.highest) return false;
  if (byte == console::kBell || byte == console::kBackspace ||
      byte == console::kCarriageReturn)
    return true;
  bool c1 = byte >= 0x80 && byte <= 0x9F;
  return byte >= 0x20 && byte != 0x7F && !(receiver.single_bytes && c1);
}

// Where the first byte of sent stands that is neither a glyph's, nor a PC
// control, nor in one of the console's sequences; npos where every byte is.
inline size_t FirstStrangeByte(std::string_view sent,
                               const Receiver& receiver) {
  size_t at = 0;
  while (at < sent.size()) {
    size_t own = OwnSequenceLength(sent.substr(at), receiver.plain);
    if (own == 0 &&
        !IsGlyphOrPcControl(static_cast<uint8_t>(sent[at]), receiver))
      return at;
    at += own > 0 ? own : 1;
  }
  return std::string_view::npos;
}

}  // namespace testing_support

#endif  // TESTS_OWN_SEQUENCES_H_
