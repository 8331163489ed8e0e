// The process's ends in memory: its standard output kept for the test, and
// its end a return to the test that started the run.
#include <csetjmp>
#include <cstdlib>
#include <string>

#include "host/memory.h"

namespace host::memory {
namespace {

// The process's standard output and error, its ends held off, and where
// the end of a run returns to while one is under way.
struct MemoryProcess {
  std::string standard_output;
  std::string standard_error;
  int ends_held = 0;
  std::jmp_buf run_end = {};
  bool running = false;
  int status_at_end = 0;
};
MemoryProcess state;

void KeepStandardHandlesOpen() {}

void HoldEnds() { ++state.ends_held; }

void ReleaseEnds() { --state.ends_held; }

uint16_t WriteToStandardOutput(const char* bytes, size_t count) {
  state.standard_output.append(bytes, count);
  return 0;
}

void WriteToStandardError(const char* bytes, size_t count) {
  state.standard_error.append(bytes, count);
}

void HoldOwnWindowOpen(int) {}

// An end with no run to return to is the test's own fault.
void EndProcess(int status) {
  if (!state.running) std::abort();
  state.status_at_end = status;
  std::longjmp(state.run_end, 1);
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
  state.running = true;
  if (setjmp(state.run_end) == 0) run();
  state.running = false;
  return state.status_at_end;
}

const std::string& StandardOutput() { return state.standard_output; }

const std::string& StandardError() { return state.standard_error; }

int EndsHeld() { return state.ends_held; }

void ResetProcess() { state = MemoryProcess{}; }

}  // namespace host::memory
