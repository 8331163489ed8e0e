// The three ways a run ends: normally, through the fatal I/O stop, or
// through a break. Nothing else in the program ends the process.
#ifndef STREAMS_RUN_END_H_
#define STREAMS_RUN_END_H_

#include <cstdint>

namespace streams {

constexpr int kBreakStatus = 255;

// Every end but the at-once one closes the device streams first (the
// screen); closing the screen may turn the end into a break stop.
[[noreturn]] void EndNormally();
// The number of a source file that checks statements (check_files.h holds
// them all).
struct CheckFile {
  uint16_t number;
};
// The "XXXX:YYYY" place of a check: the file's number, then the line, both
// in upper-case hexadecimal.
struct CheckSite {
  uint16_t file;
  uint16_t line;
};
[[noreturn]] void FatalStop(uint16_t code, CheckSite site);
[[noreturn]] void BreakStop();
// For a termination signal: async-signal-safe, closes nothing.
[[noreturn]] void BreakStopAtOnce();

}  // namespace streams

#endif  // STREAMS_RUN_END_H_
