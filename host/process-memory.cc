// The process's ends in memory: its standard output kept for the test, and
// its end thrown back to the test that started the run.
#include <string>

#include "host/memory.h"
#include "host/process.h"

namespace host {
namespace memory {
namespace {

std::string standard_output;
std::string standard_error;
int ends_held = 0;

}  // namespace

const std::string& StandardOutput() { return standard_output; }

const std::string& StandardError() { return standard_error; }

int EndsHeld() { return ends_held; }

void ResetProcess() {
  standard_output.clear();
  standard_error.clear();
  ends_held = 0;
}

}  // namespace memory

void KeepStandardHandlesOpen() {}

void HoldEnds() { ++memory::ends_held; }

void ReleaseEnds() { --memory::ends_held; }

uint16_t WriteToStandardOutput(const char* bytes, size_t count) {
  memory::standard_output.append(bytes, count);
  return 0;
}

void WriteToStandardError(const char* bytes, size_t count) {
  memory::standard_error.append(bytes, count);
}

void HoldOwnWindowOpen(int) {}

void EndProcess(int status) { throw memory::RunEnded{status}; }

}  // namespace host
