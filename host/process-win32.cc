// The process's standard output and exit on Windows.
#include <windows.h>

#include <atomic>

#include "host/platform.h"

namespace host::platform {

namespace {

// What the process's ends keep: the console's own thread may end the
// process at any moment.
struct Win32Process {
  // Set while a file is being replaced in place.
  std::atomic<bool> holding{false};
  // The status a run waiting for a key ends with, also when its window is
  // closed meanwhile; -1 while none waits.
  std::atomic<int> waiting_status{-1};
};
Win32Process state;

}  // namespace

void HoldEnds() { state.holding = true; }

void ReleaseEnds() { state.holding = false; }

// Windows never hands a new file the number of a closed standard handle.
void KeepStandardHandlesOpen() {}

namespace {

// GetStdHandle answers null for a handle the program was started without.
FileHandle StandardHandle(DWORD which) {
  HANDLE handle = GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return kNoHandle;
  return reinterpret_cast<FileHandle>(handle);
}

}  // namespace

FileHandle StandardOutputHandle() { return StandardHandle(STD_OUTPUT_HANDLE); }

FileHandle StandardErrorHandle() { return StandardHandle(STD_ERROR_HANDLE); }

namespace {

// The longest a run waits for a key before its window closes.
constexpr DWORD kLongestKeyWaitMilliseconds = 60 * 1000;
constexpr char kKeyPrompt[] = "\r\nPress a key to close this window.\r\n";

// The window belongs to this run alone (Explorer made it for the run), the
// SysOp can see it, and the key would come from it.
bool OwnsAVisibleWindow(HANDLE input) {
  DWORD processes[2];
  DWORD mode = 0;
  HWND window = GetConsoleWindow();
  return GetConsoleProcessList(processes, 2) == 1 && window != nullptr &&
         IsWindowVisible(window) && input != nullptr &&
         input != INVALID_HANDLE_VALUE && GetConsoleMode(input, &mode);
}

}  // namespace

void HoldOwnWindowOpen(int status) {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  if (!OwnsAVisibleWindow(input)) return;
  // The wait is the SysOp's, not the board's: another node's run goes on
  // at once, and a BBS may show the display to a caller. A fatal stop's
  // files stay as the stop left them.
  LetGoOfBoardAtOnce();
  LetGoOfEveryFile();
  HANDLE output = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  if (output == INVALID_HANDLE_VALUE) return;
  state.waiting_status = status;
  DWORD written = 0;
  WriteConsoleA(output, kKeyPrompt, sizeof kKeyPrompt - 1, &written, nullptr);
  CloseHandle(output);
  // Keys typed while the quote was shown do not count.
  FlushConsoleInputBuffer(input);
  ULONGLONG deadline = GetTickCount64() + kLongestKeyWaitMilliseconds;
  for (;;) {
    ULONGLONG now = GetTickCount64();
    if (now >= deadline ||
        WaitForSingleObject(input, static_cast<DWORD>(deadline - now)) !=
            WAIT_OBJECT_0)
      return;
    INPUT_RECORD record;
    DWORD got = 0;
    if (!ReadConsoleInputW(input, &record, 1, &got)) return;
    if (got == 1 && record.EventType == KEY_EVENT &&
        record.Event.KeyEvent.bKeyDown)
      return;
  }
}

void EndProcess(int status) {
  // An end from the console's own thread lets a pointer being replaced
  // finish first.
  while (state.holding) Sleep(1);
  int waited_with = state.waiting_status;
  ExitProcess(static_cast<UINT>(waited_with >= 0 ? waited_with : status));
}

}  // namespace host::platform
