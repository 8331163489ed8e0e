// The tests' SysOp at a console window of a run's own: types key events
// into it, or prints the rows its window shows.
// Usage: dictumbox_console_keys PROCESS ACTION...; each ACTION is "down" or
// "up" (a key pressed or let go) or "screen". Started without a console, it
// shares the run's only while it acts: a run that counts the processes on
// its console as it ends would count this one too.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kUsage = 1;
constexpr int kNoConsole = 2;
constexpr int kLongestRow = 256;

HANDLE OpenConsole(const char* name) {
  return CreateFileA(name, GENERIC_READ | GENERIC_WRITE,
                     FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                     0, nullptr);
}

bool TypeKey(bool down) {
  HANDLE input = OpenConsole("CONIN$");
  INPUT_RECORD record = {};
  record.EventType = KEY_EVENT;
  record.Event.KeyEvent.bKeyDown = down;
  record.Event.KeyEvent.wRepeatCount = 1;
  record.Event.KeyEvent.wVirtualKeyCode = 'X';
  record.Event.KeyEvent.wVirtualScanCode =
      static_cast<WORD>(MapVirtualKeyW('X', MAPVK_VK_TO_VSC));
  record.Event.KeyEvent.uChar.UnicodeChar = L'x';
  DWORD written = 0;
  bool typed = WriteConsoleInputW(input, &record, 1, &written) && written == 1;
  CloseHandle(input);
  return typed;
}

// The window's rows, their trailing blanks left out, one line each.
bool PrintScreen() {
  HANDLE output = OpenConsole("CONOUT$");
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(output, &info)) return false;
  SHORT width = info.dwSize.X < kLongestRow ? info.dwSize.X : kLongestRow;
  for (SHORT row = info.srWindow.Top; row <= info.srWindow.Bottom; ++row) {
    char text[kLongestRow + 1];
    DWORD got = 0;
    ReadConsoleOutputCharacterA(output, text, static_cast<DWORD>(width),
                                {0, row}, &got);
    while (got > 0 && text[got - 1] == ' ') --got;
    text[got] = '\0';
    std::printf("%s\n", text);
  }
  CloseHandle(output);
  return true;
}

bool Act(const char* action) {
  if (std::strcmp(action, "down") == 0) return TypeKey(true);
  if (std::strcmp(action, "up") == 0) return TypeKey(false);
  if (std::strcmp(action, "screen") == 0) return PrintScreen();
  return false;
}

}  // namespace

int main(int count, char** words) {
  if (count < 3) return kUsage;
  FreeConsole();
  if (!AttachConsole(std::strtoul(words[1], nullptr, 10))) return kNoConsole;
  int status = 0;
  for (int i = 2; i < count && status == 0; ++i)
    if (!Act(words[i])) status = kUsage;
  FreeConsole();
  return status;
}
