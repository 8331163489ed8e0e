// Runs the program in a folder with no terminal, the way the tests run it,
// and prints its peak resident memory in KiB, as the kernel counted it.
#include <cstdio>

#include "tests/test_support.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: peak_memory DIR\n");
    return 2;
  }
  testing_support::RunResult run = testing_support::RunDictumbox(argv[1]);
  std::printf("%ld\n", run.peak_memory_kib);
  return run.status;
}
