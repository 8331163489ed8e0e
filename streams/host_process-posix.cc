// The process's standard output and exit on POSIX.
#include <unistd.h>

#include "streams/host_files.h"
#include "streams/host_process.h"

namespace streams {

void WriteToStandardOutput(const char* bytes, size_t count) {
  int taken = 0;
  // Nowhere is left to report a failure of the report itself to.
  WriteAll(STDOUT_FILENO, reinterpret_cast<const uint8_t*>(bytes),
           static_cast<int>(count), &taken);
}

void EndProcess(int status) { _exit(status); }

}  // namespace streams
