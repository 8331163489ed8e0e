// The display file's header and the configuration file that gives it.
#include "rotation/run_state.h"

namespace rotation {

using streams::CheckIo;

void WriteSpacerLine() {
  streams::WriteText(Files.DisplayFile, kSpacerLine);
  streams::WriteLineEnd(Files.DisplayFile);
}

void WriteHeader() {
  // Created first, so that a stop later in the run leaves no stale quote.
  streams::CreateForWriting(Files.DisplayFile);
  CheckIo(streams::kCreatingDisplay);
  streams::OpenForReading(Files.ConfigFile);
  CheckIo(streams::kOpeningConfig);
  CopyHeader();
}

void CopyHeader() {
  streams::TextStream& config = Files.ConfigFile;
  streams::TextStream& display = Files.DisplayFile;
  for (;;) {
    bool line_ended = streams::AtEndOfLine(config);
    CheckIo(streams::kTestingHeaderEnd);
    if (line_ended) break;
    Run.CurrentChar = streams::ReadChar(config);
    streams::EndStatement(config);
    CheckIo(streams::kReadingHeader);
    streams::WriteChar(display, Run.CurrentChar);
    streams::EndStatement(display);
    CheckIo(streams::kWritingHeader);
  }
  streams::WriteLineEnd(display);
  CheckIo(streams::kEndingHeader);
  WriteSpacerLine();
  CheckIo(streams::kWritingHeaderSpacer);
  streams::SkipLine(config);
  CheckIo(streams::kSkippingHeaderRest);
  Run.PrefixCode = streams::ReadChar(config);
  streams::SkipLine(config);
  CheckIo(streams::kReadingPrefixCode);
}

}  // namespace rotation
