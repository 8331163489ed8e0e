// Finding the quote that the pointer names and copying it to the screen and,
// behind the caret and prefix code, to the display file.
#include "console/console.h"
#include "rotation/run_state.h"

namespace rotation {

using console::ScreenOutput;
using streams::CheckIo;

namespace {

// The quote file ran out before an asterisk ended the quote: a last quote
// without its separator, or lines ending in LF alone. The copy stops there
// rather than repeat the end-of-file mark forever.
bool quote_file_ran_out = false;

void ShowStartNotice() {
  console::ShowPiece(console::kWhite, "Quote starts at line #");
  console::TextAttribute = console::kLightRed;
  streams::WriteNumber(ScreenOutput, Run.LineNumber, 1);
  streams::EndStatement(ScreenOutput);
  CheckIo();
  console::ShowLastPiece(console::kWhite, " and goes like this...");
  // Left in force: the quote's lines appear in it.
  console::TextAttribute = console::kLightMagenta;
  console::ShowLineEnd();
}

void ReadCurrentChar() {
  Run.CurrentChar = streams::ReadChar(Files.QuoteFile);
  streams::EndStatement(Files.QuoteFile);
  CheckIo();
}

void CopyCurrentChar() {
  streams::WriteChar(ScreenOutput, Run.CurrentChar);
  streams::EndStatement(ScreenOutput);
  CheckIo();
  streams::WriteChar(Files.DisplayFile, Run.CurrentChar);
  streams::EndStatement(Files.DisplayFile);
  CheckIo();
}

void CopyQuoteLine() {
  streams::TextStream& quotes = Files.QuoteFile;
  streams::WriteChar(Files.DisplayFile, kCaret);
  streams::WriteChar(Files.DisplayFile, Run.PrefixCode);
  streams::EndStatement(Files.DisplayFile);
  CheckIo();
  for (;;) {
    bool line_ended = streams::AtEndOfLine(quotes);
    CheckIo();
    if (line_ended) break;
    CopyCurrentChar();
    ReadCurrentChar();
  }
  CopyCurrentChar();
  streams::WriteLineEnd(ScreenOutput);
  CheckIo();
  streams::WriteLineEnd(Files.DisplayFile);
  CheckIo();
  streams::SkipLine(quotes);
  CheckIo();
  Run.LineNumber = static_cast<int16_t>(Run.LineNumber + 1);
  if (Run.CurrentChar == kAsterisk) return;
  quote_file_ran_out = streams::AtPhysicalEnd(quotes);
  CheckIo();
  if (!quote_file_ran_out) ReadCurrentChar();
}

}  // namespace

void LocateQuote() {
  streams::OpenForReading(Files.PointerFile);
  CheckIo();
  streams::OpenForReading(Files.QuoteFile);
  CheckIo();
  int32_t pointer = streams::ReadNumber(Files.PointerFile);
  streams::SkipLine(Files.PointerFile);
  CheckIo();
  Run.LineNumber = static_cast<int16_t>(pointer);
  ShowStartNotice();
  bool empty = streams::AtEndOfFile(Files.QuoteFile);
  CheckIo();
  if (empty) Run.LineNumber = 1;
  int16_t skip_count = static_cast<int16_t>(Run.LineNumber - 1);
  for (int16_t skipped = 0; skipped < skip_count; ++skipped) {
    streams::ReadChar(Files.QuoteFile);
    streams::SkipLine(Files.QuoteFile);
    CheckIo();
  }
}

void CopyQuote() {
  quote_file_ran_out = false;
  ReadCurrentChar();
  while (Run.CurrentChar != kAsterisk && !quote_file_ran_out) CopyQuoteLine();
  streams::WriteText(Files.DisplayFile, kSpacerLine);
  streams::WriteLineEnd(Files.DisplayFile);
  CheckIo();
}

}  // namespace rotation
