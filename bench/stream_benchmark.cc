// The stream hot paths over a file of 1 MiB, in nanoseconds per byte.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/host.h"
#include "streams/text_stream.h"

namespace {

constexpr size_t kFileSize = 1 << 20;

// Whole copies of line, cut at exactly kFileSize, the size ReportPerByte counts. An empty line
// would loop here forever. The caller unlinks the file.
std::string MakeFile(const std::string& line) {
  // An array, since mkstemp writes the chosen name over the X's.
  char name[] = "/tmp/dictumbox-bench-XXXXXX";
  int fd = mkstemp(name);
  std::string bytes;
  while (bytes.size() < kFileSize) bytes += line;
  bytes.resize(kFileSize);
  if (write(fd, bytes.data(), bytes.size()) !=
      static_cast<ssize_t>(bytes.size()))
    std::abort();
  close(fd);
  return name;
}

// Google Benchmark prints the rate as bytes per second.
void ReportPerByte(benchmark::State& state) {
  // Right only because each iteration reads the whole file once.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(kFileSize));
}

// The pass has to read to the physical end. Opening and closing are timed with it; making the file
// is not.
template <typename Pass>
void OverFile(benchmark::State& state, const std::string& line, Pass pass) {
  host::Install(host::PlatformHost());
  std::string name = MakeFile(line);
  streams::TextStream stream;
  streams::Bind(stream, name.c_str());
  for (auto _ : state) {
    streams::OpenForReading(stream);
    pass(stream);
    streams::Close(stream);
  }
  unlink(name.c_str());
  ReportPerByte(state);
}

void BM_ReadChar(benchmark::State& state) {
  OverFile(state, "The quick brown fox jumps over the lazy dog.\r\n",
           [](streams::TextStream& stream) {
             while (!streams::AtPhysicalEnd(stream))
               benchmark::DoNotOptimize(streams::ReadChar(stream));
           });
}

void BM_SkipLine(benchmark::State& state) {
  OverFile(state, "The quick brown fox jumps over the lazy dog.\r\n",
           [](streams::TextStream& stream) {
             // One ReadChar for every 46-byte line, so SkipLine does nearly all the work.
             while (!streams::AtPhysicalEnd(stream)) {
               streams::ReadChar(stream);
               streams::SkipLine(stream);
             }
           });
}

void BM_ReadNumber(benchmark::State& state) {
  // The two lines make 17 bytes and 1,048,576 leaves 16 over, so the cut takes only the last LF
  // and the final number stays whole.
  OverFile(state, "  32767\r\n-$7FFF\r\n", [](streams::TextStream& stream) {
    while (!streams::AtPhysicalEnd(stream))
      benchmark::DoNotOptimize(streams::ReadNumber(stream));
  });
}

}  // namespace

BENCHMARK(BM_ReadChar);
BENCHMARK(BM_SkipLine);
BENCHMARK(BM_ReadNumber);
BENCHMARK_MAIN();
