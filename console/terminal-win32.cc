// The console on the Windows console: the PC screen's steps drawn into its
// screen buffer cell by cell in the PC's own attributes, and Ctrl-C,
// Ctrl-Break and the closing of the window.
#include <windows.h>

#include <algorithm>

#include "console/cp437.h"
#include "console/pc_screen.h"
#include "console/terminal.h"
#include "streams/run_end.h"

namespace console::platform {
namespace {

// A row of glyphs is handed to the console at once.
constexpr int kLongestRow = 512;

// What the console keeps of the window for the whole run.
struct Win32Terminal {
  HANDLE output = INVALID_HANDLE_VALUE;
  HANDLE input = INVALID_HANDLE_VALUE;
  // The window the program writes in, in buffer coordinates; the screen's
  // cursor counts from its top left cell.
  SMALL_RECT window = {};
  PcScreen screen;
  uint8_t start_up_attribute = kStartUpFallback;
  volatile std::sig_atomic_t* break_pending = nullptr;
  bool break_key_removed = false;
};
Win32Terminal state;

COORD CellAt(int column, int row) {
  return {static_cast<SHORT>(state.window.Left + column - 1),
          static_cast<SHORT>(state.window.Top + row - 1)};
}

// The console's attribute is the PC's: foreground in bits 0-3, background
// in 4-6; bit 7 would be a bright background, the PC's blink.
void ScrollUp(uint8_t attribute) {
  SMALL_RECT moved = {state.window.Left,
                      static_cast<SHORT>(state.window.Top + 1),
                      state.window.Right, state.window.Bottom};
  CHAR_INFO fill;
  fill.Char.UnicodeChar = L' ';
  fill.Attributes = ShownColours(attribute);
  ScrollConsoleScreenBufferW(state.output, &moved, &state.window,
                             {state.window.Left, state.window.Top}, &fill);
}

void DrawGlyphs(const ScreenStep& step, const uint8_t* bytes,
                uint8_t attribute) {
  wchar_t row[kLongestRow];
  for (int i = 0; i < step.count; ++i)
    row[i] = static_cast<wchar_t>(kCodePage437[bytes[i]]);
  COORD start = CellAt(step.column, step.row);
  DWORD written = 0;
  WriteConsoleOutputCharacterW(state.output, row,
                               static_cast<DWORD>(step.count), start, &written);
  FillConsoleOutputAttribute(state.output, ShownColours(attribute),
                             static_cast<DWORD>(step.count), start, &written);
}

void ShowStep(const ScreenStep& step, const uint8_t* bytes, uint8_t attribute) {
  if (step.action == ScreenAction::kGlyphs) DrawGlyphs(step, bytes, attribute);
  if (step.action == ScreenAction::kRingBell) MessageBeep(MB_OK);
  if (step.scrolls) ScrollUp(attribute);
}

BOOL WINAPI OnConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      if (!state.break_key_removed && state.break_pending != nullptr)
        *state.break_pending = 1;
      return TRUE;
    default:
      // The window closed, the user logged off, the machine shuts down.
      streams::BreakStopAtOnce();
  }
}

}  // namespace

void OpenTerminal() {
  // The console itself, not standard output, which may be redirected.
  state.output = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (state.output == INVALID_HANDLE_VALUE ||
      !GetConsoleScreenBufferInfo(state.output, &info)) {
    if (state.output != INVALID_HANDLE_VALUE) CloseHandle(state.output);
    state.output = INVALID_HANDLE_VALUE;
    return;  // a scheduled task, a service: no screen
  }
  state.input = CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  state.window = info.srWindow;
  COORD cursor = info.dwCursorPosition;
  if (cursor.Y < state.window.Top || cursor.Y > state.window.Bottom)
    cursor.Y = state.window.Top;
  state.screen = PcScreen{};
  state.screen.width = state.window.Right - state.window.Left + 1;
  state.screen.height = state.window.Bottom - state.window.Top + 1;
  // A window scrolled sideways may leave the cursor outside it.
  state.screen.column =
      std::clamp(cursor.X - state.window.Left + 1, 1, state.screen.width);
  state.screen.row = cursor.Y - state.window.Top + 1;
  WORD attribute = info.wAttributes;
  DWORD read = 0;
  // The colours under the cursor, as the PC reads them at start-up.
  if (!ReadConsoleOutputAttribute(state.output, &attribute, 1, cursor, &read) ||
      read != 1)
    attribute = info.wAttributes;
  state.start_up_attribute = ShownColours(static_cast<uint8_t>(attribute));
}

uint8_t StartUpAttribute() { return state.start_up_attribute; }

void ShowOnTerminal(uint8_t attribute, const uint8_t* bytes, int count) {
  if (state.output == INVALID_HANDLE_VALUE) return;
  while (count > 0) {
    ScreenStep step = NextStep(state.screen, bytes,
                               count < kLongestRow ? count : kLongestRow);
    ShowStep(step, bytes, attribute);
    bytes += step.count;
    count -= step.count;
  }
  SetConsoleCursorPosition(state.output,
                           CellAt(state.screen.column, state.screen.row));
}

void ClearTerminal(uint8_t attribute) {
  if (state.output == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  DWORD width = static_cast<DWORD>(state.screen.width);
  for (int row = 1; row <= state.screen.height; ++row) {
    COORD start = CellAt(1, row);
    FillConsoleOutputCharacterW(state.output, L' ', width, start, &written);
    FillConsoleOutputAttribute(state.output, ShownColours(attribute), width,
                               start, &written);
  }
  HomeCursor(state.screen);
  SetConsoleCursorPosition(state.output,
                           CellAt(state.screen.column, state.screen.row));
}

void DiscardTypedKeys() {
  if (state.input != INVALID_HANDLE_VALUE) FlushConsoleInputBuffer(state.input);
}

// The console's own colours were never changed, and the screen stays as
// the run left it: there is nothing to put back.
void RestoreTerminal() {}

void InstallBreakKeys(volatile std::sig_atomic_t* pending) {
  state.break_pending = pending;
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

void RemoveBreakKey() { state.break_key_removed = true; }

void ResetTerminal() { state = Win32Terminal{}; }

}  // namespace console::platform
