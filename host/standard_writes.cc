// The standard output and error writes of the real hosts, over their handles.
#include "host/failure_codes.h"
#include "host/platform.h"

namespace host::platform {
namespace {

// A program started with no such handle has nowhere to write it.
uint16_t WriteTo(FileHandle handle, const char* bytes, size_t count) {
  if (handle == kNoHandle) return kNoFailure;
  int taken = 0;
  return WriteAll(handle, reinterpret_cast<const uint8_t*>(bytes),
                  static_cast<int>(count), &taken);
}

}  // namespace

uint16_t WriteToStandardOutput(const char* bytes, size_t count) {
  return WriteTo(StandardOutputHandle(), bytes, count);
}

void WriteToStandardError(const char* bytes, size_t count) {
  WriteTo(StandardErrorHandle(), bytes, count);
}

}  // namespace host::platform
