// The wait for a held board however the run was started: with signals
// blocked or ignored by its launcher, or with no room for a timer.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "rotation/run_state.h"
#include "streams/run_end.h"
#include "tests/run_expectations.h"
#include "tests/test_support.h"

namespace rotation {
namespace {

using testing_support::Board;
using testing_support::ChildLimits;
using testing_support::ExpectFatalMessage;
using testing_support::FinishDictumbox;
using testing_support::HoldBoard;
using testing_support::ReadFile;
using testing_support::RunResult;
using testing_support::ScopedTempDir;
using testing_support::StartDictumbox;
using testing_support::StartedRun;
using testing_support::WriteBoard;
using testing_support::WriteFile;
using Clock = std::chrono::steady_clock;

constexpr auto kBound =
    std::chrono::milliseconds(testing_support::kShortLockWaitMilliseconds);

// What a launcher hands on through exec: a mask hides signals until the
// program unblocks them, an ignored signal stays ignored, and a user's
// quota of pending signals (ulimit -i) may leave none for a timer. A
// tracer's script stands for a timer that will not be set.
struct Launcher {
  const char* name;
  std::vector<int> blocked;
  std::vector<int> ignored;
  long pending_signal_limit;
  std::string launch_script;
};

// The program under strace, whose timer_settime calls fail from the nth;
// a program that would wait for ever is killed with its tracer.
std::string TimerRefusedFrom(int call) {
  return "echo $$; exec timeout -s KILL 10 strace -qq -o /dev/null "
         "-e trace=timer_settime -e inject=timer_settime:error=EINVAL:when=" +
         std::to_string(call) + "+ \"$@\"";
}

std::vector<Launcher> Launchers() {
  // All but the alarm that ends a run the test has waited for too long.
  std::vector<int> every;
  for (int signal_number = 1; signal_number < NSIG; ++signal_number)
    if (signal_number != SIGALRM) every.push_back(signal_number);
  return {
      {"as a shell starts it", {}, {}, -1, ""},
      {"with the wait's signal blocked", {SIGRTMIN}, {}, -1, ""},
      {"with every other signal blocked", every, {}, -1, ""},
      {"with the wait's signal ignored", {}, {SIGRTMIN}, -1, ""},
      {"with the wait's signal ignored and blocked",
       {SIGRTMIN},
       {SIGRTMIN},
       -1,
       ""},
      {"with no pending-signal quota", {}, {}, 0, ""},
      {"with its timer refused", {}, {}, -1, TimerRefusedFrom(1)},
      {"with its timer refused once set", {}, {}, -1, TimerRefusedFrom(2)},
  };
}

// The run has opened the pointer, so it has made its first try for the
// board or is past it. Until its exec the child is a copy of the test,
// with the holder's handle.
bool HasOpenedThePointer(int process, const std::string& dir) {
  std::error_code error;
  std::string proc = "/proc/" + std::to_string(process);
  if (std::filesystem::read_symlink(proc + "/exe", error) ==
      std::filesystem::read_symlink("/proc/self/exe", error))
    return false;
  std::filesystem::path pointer =
      std::filesystem::canonical(dir + "/pointer.ndx", error);
  for (const auto& entry :
       std::filesystem::directory_iterator(proc + "/fd", error)) {
    std::error_code unreadable;
    if (std::filesystem::read_symlink(entry.path(), unreadable) == pointer)
      return true;
  }
  return false;
}

void WaitUntilItWaits(const StartedRun& run, const std::string& dir) {
  auto deadline = Clock::now() + std::chrono::seconds(5);
  while (!HasOpenedThePointer(run.process, dir) && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

struct Waiting {
  ScopedTempDir dir;
  int holder = -1;
  StartedRun run = {};
  Clock::time_point started;
};

// A run started behind a board another run holds, on a board whose display
// file an earlier run left.
void StartBehindAHeldBoard(Waiting& waiting, const Launcher& launcher) {
  WriteBoard(waiting.dir, Board{});
  WriteFile(waiting.dir.File("auto.asc"), "old");
  waiting.holder = HoldBoard(waiting.dir.path());
  ChildLimits limits;
  limits.short_lock_wait = true;
  limits.blocked_signals = launcher.blocked;
  limits.ignored_signals = launcher.ignored;
  limits.pending_signal_limit = launcher.pending_signal_limit;
  limits.launch_script = launcher.launch_script;
  // A wait that never ends fails the case instead of stalling the suite.
  limits.seconds_allowed = 10;
  waiting.started = Clock::now();
  waiting.run = StartDictumbox(waiting.dir.path(), {}, limits);
}

// Left alone, the run waits its whole turn by the clock, asleep, and gives
// up with 005, touching nothing; however it was started. A wait that spins
// would cost a processor for its whole length.
TEST(BoardWaitTest, HeldBoardIsWaitedForItsBoundAsleepThenRefused) {
#ifdef DICTUMBOX_EMULATOR
  GTEST_SKIP() << "signals of a run under an emulator";
#endif
  bool have_strace = std::system("command -v strace >/dev/null 2>&1") == 0;
  for (const Launcher& launcher : Launchers()) {
    SCOPED_TRACE(launcher.name);
    if (!launcher.launch_script.empty() && !have_strace) {
      ADD_FAILURE() << "strace is not installed (bash scripts/setup.sh test)";
      continue;
    }
    Waiting waiting;
    StartBehindAHeldBoard(waiting, launcher);
    RunResult run = FinishDictumbox(waiting.run);
    auto waited = Clock::now() - waiting.started;
    close(waiting.holder);
    EXPECT_EQ(run.status, 5);
    ExpectFatalMessage(run, "005", kRunSequenceFile);
    EXPECT_GE(waited, kBound);
    EXPECT_LT(waited, 2 * kBound);
    EXPECT_LT(std::chrono::milliseconds(run.cpu_milliseconds), kBound / 4);
    EXPECT_EQ(ReadFile(waiting.dir.File("auto.asc")), "old");
    EXPECT_EQ(ReadFile(waiting.dir.File("pointer.ndx")), "1\r\n");
  }
}

// The break key and an ending signal end the wait at once with the break
// status, however the run was started: never the bound's 005. (A tracer
// would take the signal itself.)
TEST(BoardWaitTest, BreakKeyAndEndingSignalsEndTheWaitAtOnce) {
#ifdef DICTUMBOX_EMULATOR
  GTEST_SKIP() << "signals of a run under an emulator";
#endif
  const int kSignals[] = {SIGINT, SIGTERM};
  for (const Launcher& launcher : Launchers()) {
    if (!launcher.launch_script.empty()) continue;
    for (int signal_number : kSignals) {
      SCOPED_TRACE(std::string(launcher.name) + ", signal " +
                   std::to_string(signal_number));
      Waiting waiting;
      StartBehindAHeldBoard(waiting, launcher);
      WaitUntilItWaits(waiting.run, waiting.dir.path());
      auto sent = Clock::now();
      kill(waiting.run.process, signal_number);
      RunResult run = FinishDictumbox(waiting.run);
      auto answered = Clock::now() - sent;
      close(waiting.holder);
      EXPECT_EQ(run.status, streams::kBreakStatus);
      EXPECT_LT(answered, kBound / 2);
      EXPECT_EQ(ReadFile(waiting.dir.File("auto.asc")), "old");
      EXPECT_EQ(ReadFile(waiting.dir.File("pointer.ndx")), "1\r\n");
    }
  }
}

}  // namespace
}  // namespace rotation
