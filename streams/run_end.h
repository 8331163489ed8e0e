// The three ways a run ends: normally, through the fatal I/O stop, or
// through a break. Nothing else in the program ends the process.
#ifndef STREAMS_RUN_END_H_
#define STREAMS_RUN_END_H_

#include <cstdint>

namespace streams {

constexpr int kBreakStatus = 255;

// Every end but the at-once one closes the screen first. The console hooks
// itself in here at start-up; closing it may turn the end into a break stop.
using ScreenCloser = void (*)();
void SetScreenCloser(ScreenCloser closer);

[[noreturn]] void EndNormally();
// The "XXXX:YYYY" place of a check: the source file's number (see the
// README), then the line, both in upper-case hexadecimal.
struct CheckSite {
  uint16_t file;
  uint16_t line;
};
[[noreturn]] void FatalStop(uint16_t code, CheckSite site);
[[noreturn]] void BreakStop();
// For a termination signal: async-signal-safe, closes nothing.
[[noreturn]] void BreakStopAtOnce();

CheckSite CheckSiteOf(const char* file, int line);

}  // namespace streams

#endif  // STREAMS_RUN_END_H_
