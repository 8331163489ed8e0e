// The byte survey: each byte as the PC shows it and as an editor places
// it, one trap at most per line and kind.
#include "check/byte_survey.h"

#include <cstdio>
#include <cstring>

#include "check/words.h"
#include "console/cp437.h"
#include "rotation/run_state.h"
#include "streams/text_stream.h"

namespace check {
namespace {

using streams::kCarriageReturn;
using streams::kEndOfFileMark;
using streams::kLineFeed;

// What the PC's screen shows on one row without wrapping: a line of 80
// leaves the cursor on the next row, and its line end an empty one.
constexpr int32_t kWidestLine = 79;
constexpr uint8_t kTab = 9;
constexpr uint8_t kEscape = 27;
constexpr uint8_t kDelete = 127;
// UTF-8 has no sequence longer than four bytes.
constexpr int kLongestSequence = 4;

// kNone is a line that the end of the file closes or, in a header, a byte 26.
enum class LineEnd : uint8_t { kCrLf, kCr, kLf, kNone };

// The one survey under way. There is a single copy, so two files cannot be surveyed at once, and
// BeginSurvey must come before the first byte.
struct {
  BoardFile file;
  Scope scope;
  int32_t line;
  // Smaller than bytes where the line holds a bell or a backspace, which take no column.
  int32_t columns;
  int32_t bytes;
  uint8_t first;
  uint8_t last;
  // A CR waits here until the next byte tells whether it stood alone or before an LF.
  bool after_carriage_return;
  uint8_t sequence[kLongestSequence];
  int sequence_length;
  // Continuation bytes still to come; 0 when no sequence is open.
  int sequence_wanted;
  bool utf8_said;
  bool control_said;
  bool mark_seen;
  int32_t mark_line;
  bool mark_said;
  // A line ending in * ends its quote; a trap where the line after it is
  // no separator, which the next run then passes over.
  int32_t star_line;
  bool done;
} survey;

// Takes the current line's number, so it must be called before EndLine counts on.
void Found(Kind kind, const char* text) {
  Trap(kind, survey.file, survey.line, text);
}

void FoundUtf8() {
  char letter[kLongestGlyph * kLongestSequence];
  int letter_length = LetterOf(survey.sequence, survey.sequence_length, letter);
  letter[letter_length] = '\0';
  char glyphs[kLongestGlyph * kLongestSequence + 1] = {};
  // Room for four numbers of up to three digits with their spaces. The bytes C3 A9 give "195 169".
  char numbers[sizeof " 000" * kLongestSequence] = {};
  int glyph_length = 0, number_length = 0;
  for (int i = 0; i < survey.sequence_length; ++i) {
    glyph_length += GlyphOf(survey.sequence[i], glyphs + glyph_length);
    number_length +=
        std::snprintf(numbers + number_length, sizeof numbers - number_length,
                      "%s%u", i == 0 ? "" : " ", survey.sequence[i]);
  }
  char text[kLongestText];
  std::snprintf(text, sizeof text,
                "holds \"%s\" in UTF-8 (bytes %s), which the PC shows as %s.",
                letter, numbers, glyphs);
  Found(Kind::kUtf8, text);
}

void FoundControl(uint8_t byte) {
  char glyph[kLongestGlyph + 1] = {};
  GlyphOf(byte, glyph);
  char text[kLongestText];
  if (byte == console::kBell) {
    std::snprintf(text, sizeof text,
                  "holds byte 7, which rings the PC's bell and shows "
                  "nothing.");
  } else if (byte == console::kBackspace) {
    std::snprintf(text, sizeof text,
                  "holds byte 8, which moves the PC's cursor back over the "
                  "character before it.");
  } else if (byte == kTab) {
    std::snprintf(text, sizeof text,
                  "holds a tab (byte 9), which the PC shows as %s in one "
                  "column.",
                  glyph);
  } else if (byte == kEscape) {
    std::snprintf(text, sizeof text,
                  "holds an escape (byte 27), which the PC shows as %s: no "
                  "colour code works in a quote.",
                  glyph);
  } else {
    std::snprintf(text, sizeof text, "holds byte %u, which the PC shows as %s.",
                  byte, glyph);
  }
  Found(Kind::kControl, text);
}

// A CR alone is a trap in the quotes only, since a header ends at its CR whatever follows.
void CheckLineEnd(LineEnd end) {
  if (end == LineEnd::kLf) {
    Found(Kind::kLfAlone,
          survey.scope == Scope::kHeader
              ? "ends in LF alone, not CR LF: the run sees no line end "
                "there, so the header line takes in the whole file and no "
                "prefix code is left."
              : "ends in LF alone, not CR LF: the run sees no line end "
                "there and reads on, as if this line and the next were one.");
  } else if (end == LineEnd::kCr && survey.scope == Scope::kQuotes) {
    Found(Kind::kCrAlone,
          "ends in CR alone, not CR LF: the run reads it, but many editors "
          "show such lines as one, and lines added in them end otherwise.");
  }
}

// Settles a line ending in * once the first byte of the next line is known. "A1*" before "A2" is a
// trap on the line of "A1*"; before a separator it is dropped without a word. If no line follows,
// nothing is said.
void LineBegins(uint8_t first) {
  if (survey.star_line == kNoLine) return;
  if (first != rotation::kAsterisk)
    Trap(Kind::kStarEnd, survey.file, survey.star_line,
         "ends in *: the quote ends there, and the run after it passes over "
         "the line that follows, which is no separator.");
  survey.star_line = kNoLine;
}

void CheckQuoteLine(LineEnd end) {
  bool carriage_return = end == LineEnd::kCr || end == LineEnd::kCrLf;
  // An empty line has no byte to pass through SurveyShownByte, so it is announced here. The CR
  // stands for any byte that is not an asterisk.
  if (survey.bytes == 0) LineBegins(kCarriageReturn);
  if (survey.bytes == 0 && carriage_return) {
    Found(Kind::kEmptyLine,
          "is empty: the run joins it to the line after it, which then "
          "stands in auto.asc without the caret and prefix code (before a "
          "separator the quote ends early, and the next run leaves out a "
          "line).");
  } else if (survey.bytes > 0 && survey.last == rotation::kAsterisk &&
             survey.first != rotation::kAsterisk) {
    // A line that begins with * is itself a separator and is not noted, even if it ends in * too.
    survey.star_line = survey.line;
  }
}

// Everything about the line is said before its number goes up and its counts are cleared. What
// reaches over lines, the mark and the star, is kept.
void EndLine(LineEnd end) {
  CheckLineEnd(end);
  if (survey.columns > kWidestLine) {
    char text[kLongestText];
    std::snprintf(text, sizeof text,
                  "is %d columns wide: the 80-column screen shows %d on a "
                  "row and wraps the rest.",
                  survey.columns, kWidestLine);
    Found(Kind::kWide, text);
  }
  if (survey.scope == Scope::kQuotes) CheckQuoteLine(end);
  survey.done = survey.scope == Scope::kHeader;
  ++survey.line;
  survey.columns = 0;
  survey.bytes = 0;
  // An open sequence is dropped, so none is put together across a line end.
  survey.sequence_wanted = 0;
  survey.utf8_said = false;
  survey.control_said = false;
}

// A UTF-8 sequence is a lead byte and the continuation bytes it asks for;
// a lone byte of 128 or more is a code page 437 character.
void FollowUtf8(uint8_t byte) {
  // Continuation bytes are those from 0x80 to 0xBF. For E2 80 9C the lead asks for two, 80 leaves
  // one wanted and 9C completes the letter.
  if (survey.sequence_wanted > 0 && (byte & 0xC0) == 0x80) {
    survey.sequence[survey.sequence_length++] = byte;
    if (--survey.sequence_wanted > 0) return;
    if (!survey.utf8_said) FoundUtf8();
    survey.utf8_said = true;
    return;
  }
  // A sequence broken off is forgotten without a trap, and the byte that broke it may itself begin
  // a new one.
  survey.sequence_wanted = 0;
  // C0, C1 and the bytes above F4 begin no valid UTF-8 sequence.
  if (byte < 0xC2 || byte > 0xF4) return;
  survey.sequence[0] = byte;
  survey.sequence_length = 1;
  survey.sequence_wanted = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1;
}

// The trap waits for a shown byte behind the mark but names the line of the first mark. Line ends
// do not come through here, so marks at the end of the file, even with a CR LF after them, are no
// trap.
void FollowMark(uint8_t byte) {
  if (byte == kEndOfFileMark) {
    if (!survey.mark_seen) survey.mark_line = survey.line;
    survey.mark_seen = true;
    return;
  }
  if (!survey.mark_seen || survey.mark_said || survey.scope == Scope::kHeader)
    return;
  survey.mark_said = true;
  Trap(Kind::kEndMark, survey.file, survey.mark_line,
       "holds a byte 26, the DOS end-of-file mark, with more of the file "
       "behind it: the run may take it for the end of the file.");
}

void SurveyShownByte(uint8_t byte) {
  FollowMark(byte);
  if (survey.scope == Scope::kHeader && byte == kEndOfFileMark) {
    EndLine(LineEnd::kNone);
    return;
  }
  // Must come before the byte is counted, as a count of 0 is what tells the first byte of a line.
  if (survey.bytes == 0 && survey.scope == Scope::kQuotes) LineBegins(byte);
  if (survey.bytes == 0) survey.first = byte;
  survey.last = byte;
  ++survey.bytes;
  if (byte != console::kBell && byte != console::kBackspace) ++survey.columns;
  FollowUtf8(byte);
  // Byte 26 is left out because FollowMark has its own trap for it.
  bool control =
      (byte < streams::kSpace && byte != kEndOfFileMark) || byte == kDelete;
  if (control && !survey.control_said) FoundControl(byte);
  survey.control_said = survey.control_said || control;
}

}  // namespace

void BeginSurvey(BoardFile file, Scope scope) {
  survey = decltype(survey){};
  survey.file = file;
  survey.scope = scope;
  survey.line = 1;
}

void SurveyByte(uint8_t byte) {
  if (survey.done) return;
  if (survey.after_carriage_return) {
    survey.after_carriage_return = false;
    if (byte == kLineFeed) {
      EndLine(LineEnd::kCrLf);
      return;
    }
    // No return here: this byte belongs to the next line and still has to be looked at. A second
    // CR thus makes an empty line.
    EndLine(LineEnd::kCr);
  }
  if (byte == kCarriageReturn) {
    survey.after_carriage_return = true;
    // A header ends at its CR, whatever follows.
    if (survey.scope == Scope::kHeader) EndLine(LineEnd::kCrLf);
    return;
  }
  if (byte == kLineFeed) {
    EndLine(LineEnd::kLf);
    return;
  }
  SurveyShownByte(byte);
}

// After a CR in the quotes this is still the line the CR ends, until the next byte comes.
int32_t SurveyLine() { return survey.line; }

// Becomes true for a header only; a survey of quotes goes on until its caller stops.
bool SurveyDone() { return survey.done; }

// Needed for a last line that no later byte closes: one ending in a CR, or one with no line end. A
// file that ends in an LF has nothing open, and no extra line is counted.
void EndSurvey() {
  if (survey.after_carriage_return) {
    EndLine(LineEnd::kCr);
  } else if (survey.bytes > 0) {
    EndLine(LineEnd::kNone);
  }
}

}  // namespace check
