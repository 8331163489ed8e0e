// The process's own ends on the host: its standard output and its exit;
// each call goes to the host installed (host.h).
#ifndef HOST_PROCESS_H_
#define HOST_PROCESS_H_

#include <cstddef>
#include <cstdint>

namespace host {

// A program started with standard input, output or error closed would open
// a board file in their place, and its fatal message would land there: each
// one closed is opened on the null device first.
void KeepStandardHandlesOpen();
// While a file is being replaced in place, an end of the process from
// outside (a termination signal, a console window closed) waits until the
// file is whole again.
void HoldEnds();
void ReleaseEnds();
// Every byte, or as many as a closed or failing standard output takes;
// returns 0, or the failure code of the write that failed.
uint16_t WriteToStandardOutput(const char* bytes, size_t count);
// For the one report that cannot go on standard output: its own failure.
void WriteToStandardError(const char* bytes, size_t count);
// Started on a console window of its own (a double-click in Explorer), the
// run would take the window with it as it ends: a line asks for a key and
// the run waits for one, a minute at most, so that the quote or the error
// can be read; a window closed meanwhile still ends with the status. From
// a command prompt, a batch file, a hidden task or with no console, and on
// a terminal, which outlives the run, nothing is shown and nothing waits.
void HoldOwnWindowOpen(int status);
// Ends the process at once with the status; safe in a signal handler.
[[noreturn]] void EndProcess(int status);

}  // namespace host

#endif  // HOST_PROCESS_H_
