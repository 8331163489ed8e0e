// The ends of a run, the fatal stop's message and its check locations.
#include "streams/run_end.h"

#include <unistd.h>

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

constexpr char kHexDigits[] = "0123456789ABCDEF";

void CloseScreen() {
  if (screen_closer != nullptr) screen_closer();
}

bool EndsWith(const char* text, const char* tail) {
  size_t text_length = std::strlen(text);
  size_t tail_length = std::strlen(tail);
  return text_length >= tail_length &&
         std::strcmp(text + text_length - tail_length, tail) == 0;
}

char* PutHex(char* at, uint16_t value) {
  for (int shift = 12; shift >= 0; shift -= 4)
    *at++ = kHexDigits[(value >> shift) & 0xF];
  return at;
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

void FatalStop(uint16_t code, CheckSite place) {
  CloseScreen();
  PassOnAllFileStreams();
  char message[] = "Runtime error 000 at 0000:0000.\r\n";
  char* at = message + std::strlen("Runtime error ");
  at[0] = static_cast<char>('0' + code / 100 % 10);
  at[1] = static_cast<char>('0' + code / 10 % 10);
  at[2] = static_cast<char>('0' + code % 10);
  at = PutHex(message + std::strlen("Runtime error 000 at "), place.file);
  PutHex(at + 1, place.line);
  WriteAll(message, std::strlen(message));
  _exit(code);
}

void BreakStop() {
  CloseScreen();
  PassOnAllFileStreams();
  _exit(kBreakStatus);
}

void BreakStopAtOnce() { _exit(kBreakStatus); }

}  // namespace streams
