// The ends of a run, the fatal stop's message and its check locations.
#include "streams/run_end.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "streams/text_stream.h"

namespace streams {
namespace {

ScreenCloser screen_closer = nullptr;

constexpr uint16_t kUnknownFile = 0x00FF;

struct NumberedFile {
  const char* path;
  uint16_t number;
};
// Numbers stay with their files from release to release, so that a SysOp's
// report names the file whatever has been added since.
constexpr NumberedFile kCheckingFiles[] = {
    {"rotation/run_sequence.cc", 0x0001},
    {"rotation/display_file.cc", 0x0002},
    {"rotation/quote_copy.cc", 0x0003},
    {"rotation/pointer_advance.cc", 0x0004},
    {"console/banner.cc", 0x0005},
    {"console/console.cc", 0x0006},
};

void CloseScreen() {
  if (screen_closer != nullptr) screen_closer();
}

bool EndsWith(const char* text, const char* tail) {
  size_t text_length = std::strlen(text);
  size_t tail_length = std::strlen(tail);
  return text_length >= tail_length &&
         std::strcmp(text + text_length - tail_length, tail) == 0;
}

void WriteAll(const char* bytes, size_t count) {
  while (count > 0) {
    ssize_t taken = write(STDOUT_FILENO, bytes, count);
    if (taken <= 0) return;  // nowhere left to report to
    bytes += taken;
    count -= static_cast<size_t>(taken);
  }
}

}  // namespace

void SetScreenCloser(ScreenCloser closer) { screen_closer = closer; }

CheckSite CheckSiteOf(const char* file, int line) {
  uint16_t number = kUnknownFile;
  for (const NumberedFile& numbered : kCheckingFiles) {
    if (EndsWith(file, numbered.path)) number = numbered.number;
  }
  return {number, static_cast<uint16_t>(line)};
}

void EndNormally() {
  CloseScreen();
  _exit(0);
}

void FatalStop(uint16_t code, CheckSite site) {
  CloseScreen();
  PassOnAllFileStreams();
  char message[sizeof "Runtime error 000 at 0000:0000.\r\n"];
  int length = std::snprintf(message, sizeof message,
                             "Runtime error %03u at %04X:%04X.\r\n",
                             code % 1000u, site.file, site.line);
  WriteAll(message, static_cast<size_t>(length));
  _exit(code);
}

void BreakStop() {
  CloseScreen();
  PassOnAllFileStreams();
  _exit(kBreakStatus);
}

void BreakStopAtOnce() { _exit(kBreakStatus); }

}  // namespace streams
