// Runs of the rotation inside the test process, on the in-memory host and
// a terminal that is none, installed over the program's own rooms.
#ifndef TESTS_IN_PROCESS_RUN_H_
#define TESTS_IN_PROCESS_RUN_H_

#include <map>
#include <string>

#include "host/memory.h"
#include "tests/test_support.h"

namespace testing_support {

// A host call made to fail: the occurrence-th of its kind, with the code.
struct HostFault {
  host::memory::Call call;
  int occurrence;
  uint16_t code;
};

// How the in-memory host stands for a run: a call made to fail, if any,
// another run holding the board or none (for ever, or until the host's
// clock reaches board_free_at), a board file another program holds open
// (until file_free_at, or for ever where negative), and the host's bound
// on the wait for it.
struct HostSetting {
  const HostFault* fault = nullptr;
  bool board_held_elsewhere = false;
  int board_free_at = -1;
  const char* held_open = nullptr;
  int file_free_at = -1;
  int longest_board_wait = host::kLongestLockWaitMilliseconds;
};

// One whole run over the files, which it leaves as the run left them;
// every module starts as a new process would find it.
RunResult RunInProcess(std::map<std::string, std::string>& files,
                       const HostSetting& setting = {});
// The same over the files of a folder, written back when the run ends: a
// test written for runs of the program runs in-process unchanged.
RunResult RunRotation(const std::string& dir);

}  // namespace testing_support

#endif  // TESTS_IN_PROCESS_RUN_H_
