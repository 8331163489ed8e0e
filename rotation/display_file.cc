// The display file's header and the configuration file that gives it.
#include "rotation/run_state.h"

namespace rotation {

using streams::CheckIo;

void WriteHeader() {
  streams::TextStream& config = Files.ConfigFile;
  streams::TextStream& display = Files.DisplayFile;
  // Created first, so that a stop later in the run leaves no stale quote.
  streams::CreateForWriting(display);
  CheckIo();
  streams::OpenForReading(config);
  CheckIo();
  for (;;) {
    bool line_ended = streams::AtEndOfLine(config);
    CheckIo();
    if (line_ended) break;
    Run.CurrentChar = streams::ReadChar(config);
    streams::EndStatement(config);
    CheckIo();
    streams::WriteChar(display, Run.CurrentChar);
    streams::EndStatement(display);
    CheckIo();
  }
  streams::WriteLineEnd(display);
  CheckIo();
  streams::WriteText(display, kSpacerLine);
  streams::WriteLineEnd(display);
  CheckIo();
  streams::SkipLine(config);
  CheckIo();
  Run.PrefixCode = streams::ReadChar(config);
  streams::SkipLine(config);
  CheckIo();
}

}  // namespace rotation
