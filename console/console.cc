// The console's state and operations over the terminal layer.
#include "console/console.h"

#include "console/terminal.h"
#include "streams/check_points.h"
#include "streams/run_end.h"

namespace console {

uint8_t TextAttribute = kLightGrey;
streams::TextStream ScreenOutput;
volatile std::sig_atomic_t BreakPending = 0;

namespace {

constexpr uint8_t kBreakEcho[] = {'^', 'C', streams::kCarriageReturn,
                                  streams::kLineFeed};

void Show(const uint8_t* bytes, int count) {
  ShowOnTerminal(TextAttribute, bytes, count);
}

// Every end of the run comes here, once the stream has delivered what it
// held (and that delivery acted on a break still pending).
void CloseConsole() {
  RemoveBreakKey();
  RestoreTerminal();
}

constexpr streams::Device kScreen{ConsoleWrite, CloseConsole};

}  // namespace

void StartConsole() {
  OpenTerminal();
  TextAttribute = StartUpAttribute();
  BreakPending = 0;
  InstallBreakKeys(&BreakPending);
  streams::OpenDeviceForWriting(ScreenOutput, kScreen);
}

void ClearScreen() { ClearTerminal(TextAttribute); }

void ConsoleWrite(const uint8_t* bytes, int count) {
  Show(bytes, count);
  ActOnBreak();
}

namespace {

// A piece of a screen line in its colour; a line's last piece carries the
// line end.
void ShowText(uint8_t colour, const char* text, bool ends_line) {
  TextAttribute = colour;
  streams::WriteText(ScreenOutput, text);
  if (ends_line) {
    streams::WriteLineEnd(ScreenOutput);
  } else {
    streams::EndStatement(ScreenOutput);
  }
  streams::CheckIo(streams::kShowingPiece);
}

}  // namespace

void ShowPiece(uint8_t colour, const char* text) {
  ShowText(colour, text, false);
}

void ShowLastPiece(uint8_t colour, const char* text) {
  ShowText(colour, text, true);
}

void ShowLineEnd() {
  streams::WriteLineEnd(ScreenOutput);
  streams::CheckIo(streams::kShowingLineEnd);
}

void ActOnBreak() {
  if (!BreakPending) return;
  BreakPending = 0;
  DiscardTypedKeys();
  Show(kBreakEcho, sizeof kBreakEcho);
  streams::BreakStop();
}

}  // namespace console
