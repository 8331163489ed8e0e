// Fuzzes the reading operations over arbitrary file bytes: the first byte
// picks the operations, the rest is the file. Every read ends, and the end
// of the file is seen the same way by every operation.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "host/host.h"
#include "streams/text_stream.h"

namespace {

int file = -1;
// A file of its own in memory: a stream opens it by name like any other.
char name[] = "/dev/shm/dictumbox-fuzz-XXXXXX";

// The file holds the bytes after the plan's; false where it cannot.
bool WriteFile(const uint8_t* bytes, size_t count) {
  if (file < 0) {
    host::Install(host::PlatformHost());
    file = mkstemp(name);
    if (file < 0) std::abort();
    std::atexit([] { unlink(name); });
  }
  return ftruncate(file, 0) == 0 &&
         pwrite(file, bytes, count, 0) == static_cast<ssize_t>(count);
}

// A run of any length stops in front of the line's end and takes nothing
// only there.
void ReadSpan(streams::TextStream& stream, size_t step) {
  int limit = static_cast<int>(1 + step % streams::kBufferSize);
  int count = 0;
  const uint8_t* run = streams::ReadLineSpan(stream, limit, &count);
  if (count < 0 || count > limit) std::abort();
  for (int i = 0; i < count; ++i)
    if (run[i] == 13 || run[i] == 26) std::abort();
  if (count == 0 && !streams::AtEndOfLine(stream)) std::abort();
  streams::ReadChar(stream);
}

// One operation of the four the plan picks from; each moves at least one
// byte or meets the end.
void ReadStep(streams::TextStream& stream, uint8_t operation, size_t step) {
  bool at_end_of_file = streams::AtEndOfFile(stream);
  if (at_end_of_file && !streams::AtEndOfLine(stream)) std::abort();
  switch (operation) {
    case 0:
      streams::SkipLine(stream);
      if (!at_end_of_file) break;
      [[fallthrough]];
    case 1:
      ReadSpan(stream, step);
      break;
    case 2:
      streams::ReadNumber(stream);
      streams::ResetStreams();  // a malformed number is no fault here
      if (at_end_of_file) streams::ReadChar(stream);
      break;
    default:
      if (streams::ReadChar(stream) == 26 && streams::AtPhysicalEnd(stream) &&
          !streams::AtEndOfFile(stream))
        std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || !WriteFile(data + 1, size - 1)) return 0;
  streams::ResetStreams();
  streams::TextStream stream;
  streams::Bind(stream, name);
  streams::OpenForReading(stream);
  if (streams::PendingError != 0) std::abort();
  uint8_t plan = data[0];
  // Each step moves at least one byte or meets the end, so this many steps
  // are always enough to reach the physical end.
  size_t steps = 0;
  while (!streams::AtPhysicalEnd(stream)) {
    if (++steps > 2 * size + 2) std::abort();
    ReadStep(stream, (plan >> (steps % 4 * 2)) & 3, steps);
  }
  if (streams::ReadChar(stream) != 26 || !streams::AtEndOfFile(stream))
    std::abort();
  streams::Close(stream);
  if (streams::PendingError != 0) std::abort();
  return 0;
}
