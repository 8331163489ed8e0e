// The display file's header and the configuration file that gives it.
#include "rotation/run_state.h"

namespace rotation {

constexpr streams::CheckFile kThisFile = kDisplayFileFile;

using streams::CheckIo;

void WriteSpacerLine() {
  streams::WriteText(Files.DisplayFile, kSpacerLine);
  streams::WriteLineEnd(Files.DisplayFile);
}

void WriteHeader() {
  // Created first, so that a stop later in the run leaves no stale quote.
  streams::CreateForWriting(Files.DisplayFile);
  CheckIo(kThisFile);
  streams::OpenForReading(Files.ConfigFile);
  CheckIo(kThisFile);
  CopyHeader();
}

void CopyHeader() {
  streams::TextStream& config = Files.ConfigFile;
  streams::TextStream& display = Files.DisplayFile;
  for (;;) {
    bool line_ended = streams::AtEndOfLine(config);
    CheckIo(kThisFile);
    if (line_ended) break;
    Run.CurrentChar = streams::ReadChar(config);
    streams::EndStatement(config);
    CheckIo(kThisFile);
    streams::WriteChar(display, Run.CurrentChar);
    streams::EndStatement(display);
    CheckIo(kThisFile);
  }
  streams::WriteLineEnd(display);
  CheckIo(kThisFile);
  WriteSpacerLine();
  CheckIo(kThisFile);
  streams::SkipLine(config);
  CheckIo(kThisFile);
  Run.PrefixCode = streams::ReadChar(config);
  streams::SkipLine(config);
  CheckIo(kThisFile);
}

}  // namespace rotation
