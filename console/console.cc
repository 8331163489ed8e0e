// The console's state and operations over the terminal layer.
#include "console/console.h"

#include "console/terminal.h"
#include "streams/check_points.h"
#include "streams/run_end.h"

namespace console {

ConsoleState Console;

namespace {

constexpr uint8_t kBreakEcho[] = {'^', 'C', streams::kCarriageReturn,
                                  streams::kLineFeed};

void Show(const uint8_t* bytes, int count) {
  Console.terminal->show(Console.TextAttribute, bytes, count);
}

// Every end of the run comes here, once the stream has delivered what it
// held (and that delivery acted on a break still pending).
void CloseConsole() {
  Console.terminal->remove_break_key();
  Console.terminal->restore();
}

constexpr streams::Device kScreen{ConsoleWrite, CloseConsole};

}  // namespace

void StartConsole() {
  const Terminal* terminal = &InstalledTerminal();
  Console.terminal = terminal;
  terminal->open();
  Console.TextAttribute = terminal->start_up_attribute();
  Console.BreakPending = 0;
  terminal->install_break_keys(&Console.BreakPending);
  streams::OpenDeviceForWriting(Console.ScreenOutput, kScreen);
}

void ResetConsole() {
  Console = ConsoleState{};
  InstalledTerminal().reset();
}

void ClearScreen() { Console.terminal->clear(Console.TextAttribute); }

void ConsoleWrite(const uint8_t* bytes, int count) {
  Show(bytes, count);
  ActOnBreak();
}

namespace {

// A piece of a screen line in its colour; a line's last piece carries the
// line end.
void ShowText(uint8_t colour, const char* text, bool ends_line) {
  Console.TextAttribute = colour;
  streams::WriteText(Console.ScreenOutput, text);
  if (ends_line) {
    streams::WriteLineEnd(Console.ScreenOutput);
  } else {
    streams::EndStatement(Console.ScreenOutput);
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
  streams::WriteLineEnd(Console.ScreenOutput);
  streams::CheckIo(streams::kShowingLineEnd);
}

void ActOnBreak() {
  if (!Console.BreakPending) return;
  Console.BreakPending = 0;
  Console.terminal->discard_typed_keys();
  Show(kBreakEcho, sizeof kBreakEcho);
  streams::BreakStop();
}

}  // namespace console
