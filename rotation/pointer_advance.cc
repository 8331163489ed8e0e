// The end-of-file fallback and the pointer's move to the next start line.
#include "console/console.h"
#include "rotation/run_state.h"

namespace rotation {

using streams::CheckIo;

void ShowFallbackQuote() {
  console::ShowPiece(console::kWhite, "Pointer was at ");
  console::ShowPiece(console::kLightRed, "End-Of-File");
  console::ShowLastPiece(console::kWhite, ".  Now resetting to 1.");
  console::ShowLineEnd();
  console::ShowLastPiece(console::kWhite, "Quote looks like...");
  console::Console.TextAttribute = console::kLightMagenta;
  console::ShowLineEnd();
  console::ShowLastPiece(console::kLightMagenta, kFallbackQuote);
  streams::WriteText(Files.DisplayFile, kFallbackQuote);
  streams::WriteLineEnd(Files.DisplayFile);
  CheckIo(streams::kWritingFallbackQuote);
  WriteSpacerLine();
  CheckIo(streams::kWritingFallbackSpacer);
}

void NextStartLine() {
  bool at_end = streams::AtEndOfFile(Files.QuoteFile);
  CheckIo(streams::kTestingQuotesEnd);
  Run.LineNumber =
      at_end ? int16_t{1} : static_cast<int16_t>(Run.LineNumber + 1);
}

void AdvancePointer() {
  NextStartLine();
  // The old number stays in the file until the close writes the new one
  // over it, after the display file is whole on disk.
  streams::ReplaceInPlace(Files.PointerFile);
  CheckIo(streams::kReplacingPointer);
  streams::WriteNumber(Files.PointerFile, Run.LineNumber);
  streams::WriteLineEnd(Files.PointerFile);
  CheckIo(streams::kWritingPointer);
}

}  // namespace rotation
