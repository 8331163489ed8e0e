// The check's report: each trap said once with its line and how to mend it,
// the facts about the board, and the exit status they come to.
#ifndef CHECK_FINDINGS_H_
#define CHECK_FINDINGS_H_

#include <cstdint>

namespace check {

enum class BoardFile : uint8_t { kConfig, kQuotes, kPointer, kDisplay, kCount };

// What a trap is, so that the same kind found again is counted, not said
// again, and said with its mend.
enum class Kind : uint8_t {
  kMissing,
  kLfAlone,
  kCrAlone,
  kUtf8,
  kControl,
  kWide,
  kEmptyLine,
  kStarEnd,
  kEndMark,
  kPrefix,
  kNoQuotes,
  kEmptyQuote,
  kNoSeparator,
  kRotationStops,
  kBeyondLimit,
  kPointerNumber,
  kPointerPlace,
  kSharedWrite,
  kCount
};

// The longest finding or fact, glyphs included.
constexpr int kLongestText = 480;
// Where a finding has no line of its own.
constexpr int32_t kNoLine = 0;

const char* NameOf(BoardFile file);

// A trap: the first of its kind in a file is kept with its text, the rest
// counted; SumUp says them. The text goes on from the file's name and line
// ("quotes.bbs line 3" and "is empty: ...").
void Trap(Kind kind, BoardFile file, int32_t line, const char* text);
// The traps found in a file, in the order of their first lines, each with
// how many more lines hold it and how to mend it.
void SumUp(BoardFile file);
// A file the run could not open: the run's own code becomes the status.
void FileFailed(BoardFile file, uint16_t code, const char* text);

// A fact about the board: a paragraph, wrapped to the screen's width.
void Say(const char* text);
// A row said as it is, never wrapped: a command to type, a line of the
// display file.
void SayRow(const char* text);

int TrapsFound();
// 0 when the board holds no trap, 1 when it holds one, or the run's code
// for the first file it could not open; a report standard output refused
// gives that write's code (101 for a full device) before any of them.
int ExitStatus();
// On standard error, the one place left to say it: the report was lost.
void SayLostOutput();

}  // namespace check

#endif  // CHECK_FINDINGS_H_
