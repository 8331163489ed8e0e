// The run sequence: every step of a run in its fixed order.
#include "rotation/run_sequence.h"

#include "console/banner.h"
#include "console/console.h"
#include "host/host.h"
#include "rotation/board_turn.h"
#include "rotation/run_state.h"
#include "streams/run_end.h"

namespace rotation {

RunFiles Files;
RunState Run;

namespace {

using streams::CheckIo;

void LockBoard() {
  for (;;) {
    bool taken = TakeBoardTurn(Files.PointerFile, Files.DisplayFile.name,
                               host::LongestBoardWait());
    CheckIo(streams::kTakingBoardTurn);
    if (taken) return;
    console::ActOnBreak();
  }
}

bool QuoteFileAtEnd() {
  bool at_end = streams::AtEndOfFile(Files.QuoteFile);
  CheckIo(streams::kTestingQuotesLeft);
  return at_end;
}

// The display file is whole on disk before the pointer moves on, so that a
// stop at any moment leaves either the old pointer or a display file that
// shows the quote the new pointer has passed.
void CloseFiles() {
  streams::Close(Files.DisplayFile);
  CheckIo(streams::kClosingDisplay);
  streams::Close(Files.PointerFile);
  CheckIo(streams::kClosingPointer);
  streams::Close(Files.ConfigFile);
  CheckIo(streams::kClosingConfig);
  streams::Close(Files.QuoteFile);
  CheckIo(streams::kClosingQuotes);
}

}  // namespace

void ResetRotation() {
  Files = {};
  Run = {};
  ResetBoardTurn();
}

void BindFiles() {
  streams::Bind(Files.PointerFile, "pointer.ndx");
  streams::Bind(Files.ConfigFile, "dix.cfg");
  streams::Bind(Files.QuoteFile, "quotes.bbs");
  streams::Bind(Files.DisplayFile, "auto.asc");
}

bool PostQuote() {
  bool at_end = QuoteFileAtEnd();
  if (at_end) {
    ShowFallbackQuote();
  } else {
    CopyQuote();
  }
  return at_end;
}

void RunSequence() {
  host::KeepStandardHandlesOpen();
  console::StartConsole();
  console::ShowBanner();
  BindFiles();
  LockBoard();
  WriteHeader();
  // A run that found no pointer to lock looks again before it reads one:
  // one the SysOp has made meanwhile is locked, in turn, first.
  LockBoard();
  LocateQuote();
  PostQuote();
  AdvancePointer();
  console::ShowSummary();
  CloseFiles();
  streams::EndNormally();
}

}  // namespace rotation
