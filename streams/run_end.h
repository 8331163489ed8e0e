// The three ways a run ends: normally, through the fatal I/O stop, or
// through a break, and the check after every statement that turns a
// pending failure into the fatal stop. Nothing else in the program ends
// the process.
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
// Follows every statement: a pending failure ends the run through the fatal
// stop, reported with the place of the check that found it: the calling
// file's own number and the line (filled in by the compiler).
void CheckIo(CheckFile file, int line = __builtin_LINE());
[[noreturn]] void BreakStop();
// For a termination signal: async-signal-safe, closes nothing.
[[noreturn]] void BreakStopAtOnce();

}  // namespace streams

#endif  // STREAMS_RUN_END_H_
