// The run sequence: every step of a run in its fixed order.
#include "console/banner.h"
#include "console/console.h"
#include "rotation/run_state.h"
#include "streams/run_end.h"

namespace rotation {

RunFiles Files;
RunState Run;

namespace {

using streams::CheckIo;

void BindFiles() {
  streams::Bind(Files.PointerFile, "pointer.ndx");
  streams::Bind(Files.ConfigFile, "dix.cfg");
  streams::Bind(Files.QuoteFile, "quotes.bbs");
  streams::Bind(Files.DisplayFile, "auto.asc");
}

bool QuoteFileAtEnd() {
  bool at_end = streams::AtEndOfFile(Files.QuoteFile);
  CheckIo();
  return at_end;
}

void CloseFiles() {
  streams::Close(Files.PointerFile);
  CheckIo();
  streams::Close(Files.ConfigFile);
  CheckIo();
  streams::Close(Files.QuoteFile);
  CheckIo();
  streams::Close(Files.DisplayFile);
  CheckIo();
}

}  // namespace

void RunSequence() {
  console::StartConsole();
  console::ShowBanner();
  BindFiles();
  WriteHeader();
  LocateQuote();
  if (QuoteFileAtEnd()) {
    ShowFallbackQuote();
  } else {
    CopyQuote();
  }
  AdvancePointer();
  console::ShowSummary();
  CloseFiles();
  streams::EndNormally();
}

}  // namespace rotation
