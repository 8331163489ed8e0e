// Finding the quote that the pointer names and copying it to the screen and,
// behind the caret and prefix code, to the display file.
#include "console/console.h"
#include "rotation/run_state.h"

namespace rotation {

using console::Console;
using streams::CheckIo;

namespace {

void ShowStartNotice() {
  console::ShowPiece(console::kWhite, "Quote starts at line #");
  Console.TextAttribute = console::kLightRed;
  streams::WriteNumber(Console.ScreenOutput, Run.LineNumber, 1);
  streams::EndStatement(Console.ScreenOutput);
  CheckIo(streams::kShowingStartLine);
  console::ShowLastPiece(console::kWhite, " and goes like this...");
  // Left in force: the quote's lines appear in it.
  Console.TextAttribute = console::kLightMagenta;
  console::ShowLineEnd();
}

void ReadCurrentChar() {
  Run.CurrentChar = streams::ReadChar(Files.QuoteFile);
  streams::EndStatement(Files.QuoteFile);
  CheckIo(streams::kReadingLineStart);
}

void CopyCurrentChar() {
  streams::WriteChar(Console.ScreenOutput, Run.CurrentChar);
  streams::EndStatement(Console.ScreenOutput);
  CheckIo(streams::kShowingLastChar);
  streams::WriteChar(Files.DisplayFile, Run.CurrentChar);
  streams::EndStatement(Files.DisplayFile);
  CheckIo(streams::kWritingLastChar);
}

// CurrentChar and the bytes after it, up to the line's end, as one span: no
// longer than the display file takes before it flushes, so that the
// screen still has every byte before the display file and a stop falls on
// the very byte where it would fall with one byte at a time.
void CopySpan() {
  int count = 0;
  const uint8_t* span = streams::ReadLineSpan(
      Files.QuoteFile, streams::RoomBeforeFlush(Files.DisplayFile), &count);
  CheckIo(streams::kReadingSpan);
  streams::WriteChar(Console.ScreenOutput, Run.CurrentChar);
  streams::WriteBytes(Console.ScreenOutput, span, count - 1);
  streams::EndStatement(Console.ScreenOutput);
  CheckIo(streams::kShowingSpan);
  streams::WriteChar(Files.DisplayFile, Run.CurrentChar);
  streams::WriteBytes(Files.DisplayFile, span, count - 1);
  streams::EndStatement(Files.DisplayFile);
  CheckIo(streams::kWritingSpan);
  Run.CurrentChar = span[count - 1];
}

void CopyQuoteLine() {
  streams::TextStream& quotes = Files.QuoteFile;
  streams::WriteChar(Files.DisplayFile, kCaret);
  streams::WriteChar(Files.DisplayFile, Run.PrefixCode);
  streams::EndStatement(Files.DisplayFile);
  CheckIo(streams::kWritingLinePrefix);
  for (;;) {
    bool line_ended = streams::AtEndOfLine(quotes);
    CheckIo(streams::kTestingQuoteLineEnd);
    if (line_ended) break;
    CopySpan();
  }
  CopyCurrentChar();
  streams::WriteLineEnd(Console.ScreenOutput);
  CheckIo(streams::kShowingQuoteLineEnd);
  streams::WriteLineEnd(Files.DisplayFile);
  CheckIo(streams::kWritingQuoteLineEnd);
  streams::SkipLine(quotes);
  CheckIo(streams::kSkippingQuoteLineRest);
  Run.LineNumber = static_cast<int16_t>(Run.LineNumber + 1);
  if (Run.CurrentChar == kAsterisk) return;
  Run.QuoteFileRanOut = streams::AtPhysicalEnd(quotes);
  CheckIo(streams::kTestingQuotesRanOut);
  if (!Run.QuoteFileRanOut) ReadCurrentChar();
}

}  // namespace

void LocateQuote() {
  streams::OpenForReading(Files.PointerFile);
  CheckIo(streams::kOpeningPointer);
  streams::OpenForReading(Files.QuoteFile);
  CheckIo(streams::kOpeningQuotes);
  int32_t pointer = streams::ReadNumber(Files.PointerFile);
  streams::SkipLine(Files.PointerFile);
  CheckIo(streams::kReadingPointer);
  Run.LineNumber = static_cast<int16_t>(pointer);
  ShowStartNotice();
  bool empty = streams::AtEndOfFile(Files.QuoteFile);
  CheckIo(streams::kTestingQuotesEmpty);
  if (empty) Run.LineNumber = 1;
  int32_t start = StartLineFor(Run.LineNumber);
  for (int32_t line = 1; line < start; ++line) {
    SkipCountedLine(Files.QuoteFile);
    CheckIo(streams::kSkippingToPointer);
  }
}

int32_t StartLineFor(int16_t line_number) {
  // The skip count is worked out in 16 bits too: -32768 passes 32767 lines.
  int16_t skip_count = static_cast<int16_t>(line_number - 1);
  return skip_count < 1 ? 1 : int32_t{skip_count} + 1;
}

void SkipCountedLine(streams::TextStream& quotes) {
  streams::ReadChar(quotes);
  streams::SkipLine(quotes);
}

void CopyQuote() {
  Run.QuoteFileRanOut = false;
  ReadCurrentChar();
  while (Run.CurrentChar != kAsterisk && !Run.QuoteFileRanOut) CopyQuoteLine();
  WriteSpacerLine();
  CheckIo(streams::kWritingQuoteSpacer);
}

}  // namespace rotation
