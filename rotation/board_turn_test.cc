// The board's turn on the in-memory host, whose clock moves only while a
// run waits: a board another run holds is waited for up to the bound the
// installed host gives, then refused; a free one is taken at once.
#include "rotation/board_turn.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "host/failure_codes.h"
#include "host/lock.h"
#include "rotation/run_state.h"
#include "tests/in_process_run.h"
#include "tests/run_expectations.h"

namespace rotation {
namespace {

using testing_support::FatalLocation;
using testing_support::LocationOf;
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

// A board file another program holds open without the sharing a run needs
// (Windows' sharing modes: a BBS showing auto.asc to a caller) holds the
// board up as another run does, within the same bound: one bound for the
// lock and the file together, counted from the wait's start. Past it the
// run stops at the lock's own check, having touched no file.
TEST(BoardTurnTest, FilesHeldOpenElsewhereAreWaitedForWithinTheOneBound) {
  constexpr int kBound = host::kLongestLockWaitMilliseconds;
  const struct {
    const char* name;
    int board_free_at;  // -1: the board is free
    const char* held_open;
    int file_free_at;  // -1: held for ever
    int status;
    int waited;
  } kCases[] = {
      {"auto.asc held a while", -1, "auto.asc", 3000, 0, 3000},
      {"pointer.ndx held a while", -1, "pointer.ndx", 3000, 0, 3000},
      {"auto.asc held past the bound", -1, "auto.asc", -1, host::kAccessDenied,
       kBound},
      {"pointer.ndx held past the bound", -1, "pointer.ndx", -1,
       host::kAccessDenied, kBound},
      {"the board, then auto.asc, within the bound", 4000, "auto.asc", 8000, 0,
       8000},
      {"the board, then auto.asc, past the bound", 6000, "auto.asc", 12000,
       host::kAccessDenied, kBound},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    Files files = kBoard;
    RunResult run =
        RunInProcess(files, {.board_held_elsewhere = c.board_free_at >= 0,
                             .board_free_at = c.board_free_at,
                             .held_open = c.held_open,
                             .file_free_at = c.file_free_at,
                             .longest_board_wait = kBound});
    EXPECT_EQ(run.status, c.status) << run.standard_output;
    EXPECT_EQ(host::memory::MillisecondsPaused(), c.waited);
    if (c.status == 0) {
      EXPECT_EQ(files["pointer.ndx"], "3\r\n");
      continue;
    }
    EXPECT_EQ(FatalLocation(run), LocationOf(streams::kTakingBoardTurn));
    EXPECT_EQ(files, kBoard);
  }
}

}  // namespace
}  // namespace rotation
