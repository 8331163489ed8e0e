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
// The number of a part of the program that checks statements, the first
// half of its checks' locations (check_points.h holds them all).
struct CheckFile {
  uint16_t number;
};
// The "XXXX:YYYY" location of a check, both halves shown in upper-case
// hexadecimal: its part's number, then its own within the part.
struct CheckPoint {
  CheckFile file;
  uint16_t check;
};
[[noreturn]] void FatalStop(uint16_t code, CheckPoint point);
// Follows every statement: a pending failure ends the run through the fatal
// stop, reported with the location of the check that found it, one of
// check_points.h given at this call alone.
void CheckIo(CheckPoint point);
[[noreturn]] void BreakStop();
// For a termination signal: async-signal-safe, closes nothing.
[[noreturn]] void BreakStopAtOnce();

}  // namespace streams

#endif  // STREAMS_RUN_END_H_
