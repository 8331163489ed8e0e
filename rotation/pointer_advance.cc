// The end-of-file fallback and the pointer's move to the next start line.
#include "console/console.h"
#include "rotation/run_state.h"

namespace rotation {

using console::ScreenOutput;
using streams::CheckIo;

void ShowFallbackQuote() {
  console::TextAttribute = console::kWhite;
  streams::WriteText(ScreenOutput, "Pointer was at ");
  streams::EndStatement(ScreenOutput);
  CheckIo();
  console::TextAttribute = console::kLightRed;
  streams::WriteText(ScreenOutput, "End-Of-File");
  streams::EndStatement(ScreenOutput);
  CheckIo();
  console::TextAttribute = console::kWhite;
  streams::WriteText(ScreenOutput, ".  Now resetting to 1.");
  streams::WriteLineEnd(ScreenOutput);
  CheckIo();
  streams::WriteLineEnd(ScreenOutput);
  CheckIo();
  streams::WriteText(ScreenOutput, "Quote looks like...");
  streams::WriteLineEnd(ScreenOutput);
  CheckIo();
  console::TextAttribute = console::kLightMagenta;
  streams::WriteLineEnd(ScreenOutput);
  CheckIo();
  streams::WriteText(ScreenOutput, kFallbackQuote);
  streams::WriteLineEnd(ScreenOutput);
  CheckIo();
  streams::WriteText(Files.DisplayFile, kFallbackQuote);
  streams::WriteLineEnd(Files.DisplayFile);
  CheckIo();
  streams::WriteText(Files.DisplayFile, kSpacerLine);
  streams::WriteLineEnd(Files.DisplayFile);
  CheckIo();
}

void AdvancePointer() {
  bool at_end = streams::AtEndOfFile(Files.QuoteFile);
  CheckIo();
  Run.LineNumber = at_end ? int16_t{1} : static_cast<int16_t>(Run.LineNumber + 1);
  // Only now, after the quote, is the old pointer given up.
  streams::CreateForWriting(Files.PointerFile);
  CheckIo();
  streams::WriteNumber(Files.PointerFile, Run.LineNumber);
  streams::WriteLineEnd(Files.PointerFile);
  CheckIo();
}

}  // namespace rotation
