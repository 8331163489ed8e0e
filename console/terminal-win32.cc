// The console on the Windows console: its screen buffer read and written
// cell by cell in the PC's own attributes, the PC's wrap at the last column,
// and Ctrl-C, Ctrl-Break and the closing of the window.
#include <windows.h>

#include "console/cp437.h"
#include "console/terminal.h"
#include "streams/run_end.h"

namespace console {
namespace {

// The console's attribute is the PC's: foreground in bits 0-3, background
// in 4-6; bit 7 would be a bright background, the PC's blink.
constexpr WORD kAttributeBits = 0x7F;
constexpr uint8_t kStartUpFallback = 7;
// A row of glyphs is handed to the console at once.
constexpr int kLongestRow = 512;

HANDLE output = INVALID_HANDLE_VALUE;
HANDLE input = INVALID_HANDLE_VALUE;
// The window the program writes in, in buffer coordinates.
SMALL_RECT window = {};
COORD cursor = {};
uint8_t start_up_attribute = kStartUpFallback;
volatile std::sig_atomic_t* break_pending = nullptr;
bool break_key_removed = false;

void ScrollUp(uint8_t attribute) {
  SMALL_RECT moved = {window.Left, static_cast<SHORT>(window.Top + 1),
                      window.Right, window.Bottom};
  CHAR_INFO fill;
  fill.Char.UnicodeChar = L' ';
  fill.Attributes = attribute & kAttributeBits;
  ScrollConsoleScreenBufferW(output, &moved, &window, {window.Left, window.Top},
                             &fill);
}

void LineFeed(uint8_t attribute) {
  if (cursor.Y < window.Bottom) {
    ++cursor.Y;
  } else {
    ScrollUp(attribute);
  }
}

// Glyphs of one row at the cursor, then the cursor past them.
void DrawRow(const wchar_t* glyphs, int count, uint8_t attribute) {
  DWORD written = 0;
  WriteConsoleOutputCharacterW(output, glyphs, static_cast<DWORD>(count),
                               cursor, &written);
  FillConsoleOutputAttribute(output, attribute & kAttributeBits,
                             static_cast<DWORD>(count), cursor, &written);
  cursor.X = static_cast<SHORT>(cursor.X + count);
}

BOOL WINAPI OnConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      if (!break_key_removed && break_pending != nullptr) *break_pending = 1;
      return TRUE;
    default:
      // The window closed, the user logged off, the machine shuts down.
      streams::BreakStopAtOnce();
  }
}

}  // namespace

void OpenTerminal() {
  // The console itself, not standard output, which may be redirected.
  output = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, 0, nullptr);
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (output == INVALID_HANDLE_VALUE ||
      !GetConsoleScreenBufferInfo(output, &info)) {
    if (output != INVALID_HANDLE_VALUE) CloseHandle(output);
    output = INVALID_HANDLE_VALUE;
    return;  // a scheduled task, a service: no screen
  }
  input = CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE,
                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                      OPEN_EXISTING, 0, nullptr);
  window = info.srWindow;
  cursor = info.dwCursorPosition;
  if (cursor.Y < window.Top || cursor.Y > window.Bottom) cursor.Y = window.Top;
  WORD attribute = info.wAttributes;
  DWORD read = 0;
  // The colours under the cursor, as the PC reads them at start-up.
  if (!ReadConsoleOutputAttribute(output, &attribute, 1, cursor, &read) ||
      read != 1)
    attribute = info.wAttributes;
  start_up_attribute = static_cast<uint8_t>(attribute & kAttributeBits);
}

uint8_t StartUpAttribute() { return start_up_attribute; }

void ShowOnTerminal(uint8_t attribute, const uint8_t* bytes, int count) {
  if (output == INVALID_HANDLE_VALUE) return;
  wchar_t row[kLongestRow];
  int length = 0;
  auto draw_row = [&] {
    if (length > 0) DrawRow(row, length, attribute);
    length = 0;
  };
  for (int i = 0; i < count; ++i) {
    uint8_t byte = bytes[i];
    switch (byte) {
      case kBell:
        draw_row();
        MessageBeep(MB_OK);
        break;
      case kBackspace:
        draw_row();
        if (cursor.X > window.Left) --cursor.X;
        break;
      case kLineFeed:
        draw_row();
        LineFeed(attribute);
        break;
      case kCarriageReturn:
        draw_row();
        cursor.X = window.Left;
        break;
      default:
        row[length++] = static_cast<wchar_t>(kCodePage437[byte]);
        // The PC moves to the next row at once after the last column.
        if (cursor.X + length > window.Right || length == kLongestRow) {
          draw_row();
          if (cursor.X > window.Right) {
            cursor.X = window.Left;
            LineFeed(attribute);
          }
        }
    }
  }
  draw_row();
  SetConsoleCursorPosition(output, cursor);
}

void ClearTerminal(uint8_t attribute) {
  if (output == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  DWORD width = static_cast<DWORD>(window.Right - window.Left + 1);
  for (SHORT row = window.Top; row <= window.Bottom; ++row) {
    COORD start = {window.Left, row};
    FillConsoleOutputCharacterW(output, L' ', width, start, &written);
    FillConsoleOutputAttribute(output, attribute & kAttributeBits, width, start,
                               &written);
  }
  cursor = {window.Left, window.Top};
  SetConsoleCursorPosition(output, cursor);
}

void DiscardTypedKeys() {
  if (input != INVALID_HANDLE_VALUE) FlushConsoleInputBuffer(input);
}

// The console's own colours were never changed, and the screen stays as
// the run left it: there is nothing to put back.
void RestoreTerminal() {}

void InstallBreakKeys(volatile std::sig_atomic_t* pending) {
  break_pending = pending;
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

void RemoveBreakKey() { break_key_removed = true; }

}  // namespace console
