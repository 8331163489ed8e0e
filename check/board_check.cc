// The board's check in its fixed order: started as a run starts, the board
// waited for as a reader, then each file read through the run's own steps,
// with the display file and the screen caught in memory.
#include "check/board_check.h"

#include <cstdio>

#include "check/byte_survey.h"
#include "check/check_state.h"
#include "check/findings.h"
#include "check/words.h"
#include "console/console.h"
#include "console/cp437.h"
#include "host/failure_codes.h"
#include "host/files.h"
#include "host/host.h"
#include "host/process.h"
#include "rotation/board_turn.h"
#include "rotation/run_state.h"
#include "streams/text_stream.h"

namespace check {

Facts Board;
Display Caught;

namespace {

using rotation::Files;
using rotation::Run;

constexpr int kLineEndBytes = 2;

void Keep(const uint8_t* bytes, int count) {
  if (!Caught.keeping) return;
  Caught.total += count;
  for (int i = 0; i < count && Caught.kept < kKeptDisplayBytes; ++i)
    Caught.bytes[Caught.kept++] = bytes[i];
}
void Drop(const uint8_t*, int) {}
void CloseNothing() {}
// The display file the run would write, and the screen it would draw on.
constexpr streams::Device kCaughtDisplay{Keep, CloseNothing};
constexpr streams::Device kNoScreen{Drop, CloseNothing};

// What a failure to open a file means for every run, in the words of the
// exit statuses the SysOp reads in the manual.
const char* MeaningOf(uint16_t code) {
  switch (code) {
    case host::kFileNotFound:
      return "is missing";
    case host::kPathNotFound:
      return "cannot be reached: a folder on its way is missing";
    case host::kNoFreeHandle:
      return "cannot be opened: no file handle is free";
    case host::kAccessDenied:
      return "is refused: it may not be read, or it is a folder, a FIFO or "
             "a device, or another user's link or file";
    default:
      return "cannot be read";
  }
}

// A failure recorded on a file is said, not made a stop: the check goes
// on with the other files and ends with the run's code.
bool Failed(BoardFile file) {
  uint16_t code = streams::TakePendingFailure();
  if (code == host::kNoFailure) return false;
  char text[kLongestText];
  std::snprintf(text, sizeof text,
                "%s, so every run stops with Runtime error %03u until it is "
                "mended.",
                MeaningOf(code), code % 1000u);
  FileFailed(file, code, text);
  return true;
}

[[noreturn]] void EndCheck() {
  SayLostOutput();
  host::EndProcess(ExitStatus());
}

void StartCheck() {
  host::KeepStandardHandlesOpen();
  rotation::BindFiles();
  streams::OpenDeviceForWriting(Files.DisplayFile, kCaughtDisplay);
  streams::OpenDeviceForWriting(console::Console.ScreenOutput, kNoScreen);
}

// A reader's turn: the shared hold, so that no run is writing the pointer
// while the check reads it.
void WaitForTurn() {
  while (!rotation::TakeBoardTurn(Files.PointerFile, nullptr,
                                  host::LongestBoardWait(), true)) {
    if (streams::PendingError != host::kNoFailure) break;
  }
  if (streams::PendingError == host::kAccessDenied) {
    streams::TakePendingFailure();
    FileFailed(BoardFile::kPointer, host::kAccessDenied,
               "was held by another run of the board, or by anyone else who "
               "may read it, for over 10 seconds: nothing was checked (a run "
               "stops so with Runtime error 005).");
    EndCheck();
  }
  if (Failed(BoardFile::kPointer)) EndCheck();
}

void SurveyHeader() {
  streams::TextStream bytes;
  streams::Bind(bytes, Files.ConfigFile.name);
  streams::OpenForReading(bytes);
  BeginSurvey(BoardFile::kConfig, Scope::kHeader);
  while (!SurveyDone() && !streams::AtPhysicalEnd(bytes))
    SurveyByte(streams::ReadChar(bytes));
  EndSurvey();
  streams::Close(bytes);
  Failed(BoardFile::kConfig);
}

void CheckPrefix() {
  uint8_t prefix = Run.PrefixCode;
  char glyph[kLongestGlyph + 1] = {};
  GlyphOf(prefix, glyph);
  char text[kLongestText];
  if (prefix == streams::kEndOfFileMark) {
    std::snprintf(text, sizeof text,
                  "gives the prefix code byte 26 (%s): it has no line 2, or "
                  "line 1 ends in LF alone or in a byte 26, so every quote "
                  "line of auto.asc begins with ^%s.",
                  glyph, glyph);
    Trap(Kind::kPrefix, BoardFile::kConfig, kNoLine, text);
  } else if (prefix == streams::kCarriageReturn ||
             prefix == streams::kLineFeed) {
    std::snprintf(text, sizeof text,
                  "is empty: the prefix code is a %s, which breaks every "
                  "quote line of auto.asc behind its caret.",
                  prefix == streams::kLineFeed ? "LF" : "CR");
    Trap(Kind::kPrefix, BoardFile::kConfig, 2, text);
  } else if (prefix < streams::kSpace) {
    std::snprintf(text, sizeof text,
                  "begins with byte %u, which the PC shows as %s: it is the "
                  "prefix code of every quote line.",
                  prefix, glyph);
    Trap(Kind::kPrefix, BoardFile::kConfig, 2, text);
  }
}

void CheckConfig() {
  streams::OpenForReading(Files.ConfigFile);
  if (Failed(BoardFile::kConfig)) return;
  Board.config_read = true;
  Caught.keeping = true;
  rotation::CopyHeader();
  // All the display holds so far: the header and the spacer line, each
  // with its CR LF.
  Board.header_bytes =
      Caught.total - 2 * kLineEndBytes - (sizeof rotation::kSpacerLine - 1);
  SurveyHeader();
  CheckPrefix();
  SumUp(BoardFile::kConfig);
}

void CheckPointer() {
  streams::OpenForReading(Files.PointerFile);
  if (Failed(BoardFile::kPointer)) return;
  int32_t value = streams::ReadNumber(Files.PointerFile);
  streams::SkipLine(Files.PointerFile);
  if (streams::PendingError == host::kMalformedNumber) {
    streams::TakePendingFailure();
    Trap(Kind::kPointerNumber, BoardFile::kPointer, kNoLine,
         "does not hold a well-formed number, so every run stops with "
         "Runtime error 106 until it is mended.");
    return;
  }
  if (Failed(BoardFile::kPointer)) return;
  Board.pointer_read = true;
  Board.pointer_value = value;
  Board.pointer = static_cast<int16_t>(value);
}

// The next run, step by step as the run makes it, with the display file
// and the screen caught: the quote, and the pointer it leaves.
void PostNextQuote() {
  rotation::LocateQuote();
  int16_t located = Run.LineNumber;
  Board.posted_fallback = rotation::PostQuote();
  Board.posted_lines = static_cast<int16_t>(Run.LineNumber - located);
  rotation::NextStartLine();
  Board.next_pointer = Run.LineNumber;
  Board.posted = true;
}

void CheckQuotes() {
  streams::OpenForReading(Files.QuoteFile);
  if (Failed(BoardFile::kQuotes)) return;
  Board.quotes_read = true;
  if (Board.config_read && Board.pointer_read) PostNextQuote();
  Caught.keeping = false;
  SurveyQuotes();
  SumUp(BoardFile::kQuotes);
}

constexpr uint32_t kGroupMayWrite = 020;

// The bits and group of a board file, where it is there to be read.
bool SharingOfFile(const char* name, host::Sharing* sharing) {
  streams::TextStream file;
  streams::Bind(file, name);
  streams::OpenForReading(file);
  bool opened = streams::PendingError == host::kNoFailure;
  if (opened) opened = host::SharingOf(file.handle, sharing) == 0;
  streams::TakePendingFailure();
  if (file.state == streams::StreamState::kReading) streams::Close(file);
  return opened && sharing->kept;
}

// The file another node's account cannot write, where the board is set up
// for several: the group that may write the one may not write the other.
void JudgeSharing(const host::Sharing& pointer, const host::Sharing& display) {
  bool pointer_shared = (pointer.mode & kGroupMayWrite) != 0;
  bool display_shared = (display.mode & kGroupMayWrite) != 0;
  if (!pointer_shared && !display_shared) return;
  if (pointer_shared && display_shared && pointer.group == display.group)
    return;
  bool display_odd = !display_shared || pointer_shared;
  BoardFile odd = display_odd ? BoardFile::kDisplay : BoardFile::kPointer;
  BoardFile other = display_odd ? BoardFile::kPointer : BoardFile::kDisplay;
  const host::Sharing& odd_bits = display_odd ? display : pointer;
  const host::Sharing& other_bits = display_odd ? pointer : display;
  char text[kLongestText];
  std::snprintf(text, sizeof text,
                "has mode %04o and group %lld, while %s has mode %04o and "
                "group %lld: a node that runs as another account of %s's "
                "group cannot write %s, and stops with Runtime error 005 "
                "(chmod g+rw %s; chgrp --reference=%s %s).",
                static_cast<unsigned>(odd_bits.mode),
                static_cast<long long>(odd_bits.group), NameOf(other),
                static_cast<unsigned>(other_bits.mode),
                static_cast<long long>(other_bits.group), NameOf(other),
                NameOf(odd), NameOf(odd), NameOf(other), NameOf(odd));
  Trap(Kind::kSharedWrite, odd, kNoLine, text);
}

void CheckSharing() {
  host::Sharing pointer = {}, display = {};
  if (!SharingOfFile(Files.PointerFile.name, &pointer) ||
      !SharingOfFile(Files.DisplayFile.name, &display))
    return;
  JudgeSharing(pointer, display);
  SumUp(BoardFile::kDisplay);
}

}  // namespace

void CheckBoard() {
  StartCheck();
  WaitForTurn();
  CheckConfig();
  CheckPointer();
  CheckQuotes();
  CheckSharing();
  SumUp(BoardFile::kPointer);
  SumUpBoard();
  EndCheck();
}

}  // namespace check
