// The board's turn on the in-memory host, whose clock moves only while a
// run waits: a board another run holds is waited for up to the bound the
// installed host gives, then refused; a free one is taken at once.
#include "rotation/board_turn.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "host/failure_codes.h"
#include "host/lock.h"
#include "tests/in_process_run.h"

namespace rotation {
namespace {

using testing_support::RunInProcess;
using testing_support::RunResult;

using Files = std::map<std::string, std::string>;

const Files kBoard = {{"dix.cfg", "Header\r\n3\r\n"},
                      {"quotes.bbs", "A1\r\n*\r\nB1\r\n*\r\n"},
                      {"pointer.ndx", "1\r\n"},
                      {"auto.asc", "an earlier run's display\r\n"}};

TEST(BoardTurnTest, HeldBoardIsWaitedForUpToTheHostsBoundThenRefused) {
  const struct {
    const char* name;
    bool held;
    int bound;
    int status;
  } kCases[] = {
      {"a free board", false, host::kLongestLockWaitMilliseconds, 0},
      {"held, the real hosts' bound", true, host::kLongestLockWaitMilliseconds,
       host::kAccessDenied},
      {"held, a bound of one slice", true, kLockSliceMilliseconds,
       host::kAccessDenied},
      {"held, a bound shorter than a slice", true, 1, host::kAccessDenied},
      {"held, a bound between slices", true, 3 * kLockSliceMilliseconds + 7,
       host::kAccessDenied},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Files files = kBoard;
    RunResult run = RunInProcess(
        files, {.board_held_elsewhere = c.held, .longest_board_wait = c.bound});
    EXPECT_EQ(run.status, c.status);
    if (!c.held) {
      EXPECT_EQ(host::memory::MillisecondsPaused(), 0);
      EXPECT_EQ(files["pointer.ndx"], "3\r\n");
      continue;
    }
    // Waited the whole bound and not a slice more, then stopped before
    // touching any file.
    EXPECT_EQ(host::memory::MillisecondsPaused(), c.bound);
    EXPECT_EQ(run.standard_output.rfind("Runtime error 005 at ", 0), 0u)
        << run.standard_output;
    EXPECT_EQ(files, kBoard);
  }
}

}  // namespace
}  // namespace rotation
