// The process's standard output and exit on Windows.
#include <windows.h>

#include <atomic>

#include "streams/host_files.h"
#include "streams/host_process.h"

namespace streams {

namespace {

// Set while a file is being replaced in place; the console's own thread
// may end the process meanwhile.
std::atomic<bool> holding{false};

}  // namespace

void HoldEnds() { holding = true; }

void ReleaseEnds() { holding = false; }

// Windows never hands a new file the number of a closed standard handle.
void KeepStandardHandlesOpen() {}

void WriteToStandardOutput(const char* bytes, size_t count) {
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  if (output == nullptr || output == INVALID_HANDLE_VALUE) return;
  int taken = 0;
  // Nowhere is left to report a failure of the report itself to.
  WriteAll(reinterpret_cast<FileHandle>(output),
           reinterpret_cast<const uint8_t*>(bytes), static_cast<int>(count),
           &taken);
}

void EndProcess(int status) {
  // An end from the console's own thread lets a pointer being replaced
  // finish first.
  while (holding) Sleep(1);
  ExitProcess(static_cast<UINT>(status));
}

}  // namespace streams
