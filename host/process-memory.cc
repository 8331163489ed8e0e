// The process's ends in memory: its standard output kept for the test, and
// its end a return to the test that started the run.
#include <csetjmp>
#include <cstdlib>
#include <string>

#include "host/memory.h"

namespace host::memory {
namespace {

std::string standard_output;
std::string standard_error;
int ends_held = 0;
// Where the end of a run returns to, while one is under way.
std::jmp_buf run_end;
bool running = false;
int status_at_end = 0;

void KeepStandardHandlesOpen() {}

void HoldEnds() { ++ends_held; }

void ReleaseEnds() { --ends_held; }

uint16_t WriteToStandardOutput(const char* bytes, size_t count) {
  standard_output.append(bytes, count);
  return 0;
}

void WriteToStandardError(const char* bytes, size_t count) {
  standard_error.append(bytes, count);
}

void HoldOwnWindowOpen(int) {}

// An end with no run to return to is the test's own fault.
void EndProcess(int status) {
  if (!running) std::abort();
  status_at_end = status;
  std::longjmp(run_end, 1);
}

}  // namespace

const ProcessCalls kProcessCalls = {
    .keep_standard_handles_open = KeepStandardHandlesOpen,
    .hold_ends = HoldEnds,
    .release_ends = ReleaseEnds,
    .write_to_standard_output = WriteToStandardOutput,
    .write_to_standard_error = WriteToStandardError,
    .hold_own_window_open = HoldOwnWindowOpen,
    .end_process = EndProcess,
};

int RunToItsEnd(void (*run)()) {
  running = true;
  if (setjmp(run_end) == 0) run();
  running = false;
  return status_at_end;
}

const std::string& StandardOutput() { return standard_output; }

const std::string& StandardError() { return standard_error; }

int EndsHeld() { return ends_held; }

void ResetProcess() {
  standard_output.clear();
  standard_error.clear();
  ends_held = 0;
}

}  // namespace host::memory
