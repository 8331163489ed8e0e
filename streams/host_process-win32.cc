// The process's standard output and exit on Windows.
#include <windows.h>

#include <atomic>

#include "streams/failure_codes.h"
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

namespace {

// A program started with no such handle has nowhere to write it.
uint16_t WriteTo(DWORD which, const char* bytes, size_t count) {
  HANDLE handle = GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return kNoFailure;
  int taken = 0;
  return WriteAll(reinterpret_cast<FileHandle>(handle),
                  reinterpret_cast<const uint8_t*>(bytes),
                  static_cast<int>(count), &taken);
}

}  // namespace

uint16_t WriteToStandardOutput(const char* bytes, size_t count) {
  return WriteTo(STD_OUTPUT_HANDLE, bytes, count);
}

void WriteToStandardError(const char* bytes, size_t count) {
  WriteTo(STD_ERROR_HANDLE, bytes, count);
}

void EndProcess(int status) {
  // An end from the console's own thread lets a pointer being replaced
  // finish first.
  while (holding) Sleep(1);
  ExitProcess(static_cast<UINT>(status));
}

}  // namespace streams
