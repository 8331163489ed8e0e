// The board's check writes nothing: every file of the board, and the folder
// itself, keep their bytes and their modification and change times, also
// when the check has to wait for a run that holds the board.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>

#include "tests/test_support.h"

namespace check {
namespace {

using testing_support::Board;
using testing_support::ChildLimits;
using testing_support::FinishDictumbox;
using testing_support::HoldBoard;
using testing_support::ReadFile;
using testing_support::RunDictumbox;
using testing_support::RunResult;
using testing_support::ScopedTempDir;
using testing_support::StartDictumbox;
using testing_support::StartedRun;
using testing_support::WriteBoard;
using testing_support::WriteFile;

struct Snapshot {
  std::string bytes;
  mode_t mode;
  long long modified;
  long long changed;
  bool operator==(const Snapshot&) const = default;
};

long long Nanoseconds(const timespec& time) {
  return time.tv_sec * 1000000000LL + time.tv_nsec;
}

// Every name in the folder, and the folder itself under ".".
std::map<std::string, Snapshot> SnapshotOf(const std::string& folder) {
  std::map<std::string, Snapshot> taken;
  DIR* listing = opendir(folder.c_str());
  while (dirent* entry = readdir(listing)) {
    std::string name = entry->d_name;
    if (name == "..") continue;
    std::string path = folder + "/" + name;
    struct stat info = {};
    lstat(path.c_str(), &info);
    taken[name] = {S_ISREG(info.st_mode) ? ReadFile(path) : "", info.st_mode,
                   Nanoseconds(info.st_mtim), Nanoseconds(info.st_ctim)};
  }
  closedir(listing);
  return taken;
}

ChildLimits CheckProgram() {
  ChildLimits limits;
  limits.program = DICTUMBOX_CHECK_BINARY;
  return limits;
}

TEST(UntouchedBoardTest, NoFileChangesInBytesOrTimes) {
  const struct {
    const char* name;
    Board board;
    const char* display;  // nullptr: no auto.asc
  } kCases[] = {
      {"clean, with a display file", Board{}, "old display\r\n"},
      {"clean, no display file yet", Board{}, nullptr},
      {"traps", {"Head\n3\n", "A\nB\n*\n", "12abc\r\n"}, "old\r\n"},
      {"a quote that runs out",
       {"H\r\n3\r\n", "A1\r\n*\r\nB", "3\r\n"},
       nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    WriteBoard(dir, c.board);
    if (c.display != nullptr) WriteFile(dir.File("auto.asc"), c.display);
    // Times that a write now would be sure to move on.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    auto before = SnapshotOf(dir.path());
    RunResult check = RunDictumbox(dir.path(), {}, CheckProgram());
    EXPECT_LE(check.status, 1) << check.standard_output;
    EXPECT_EQ(SnapshotOf(dir.path()), before);
  }
}

TEST(UntouchedBoardTest, AHeldBoardIsWaitedForAndStillUntouched) {
  ScopedTempDir dir;
  WriteBoard(dir, Board{});
  WriteFile(dir.File("auto.asc"), "old display\r\n");
  auto before = SnapshotOf(dir.path());
  int hold = HoldBoard(dir.path());
  StartedRun started = StartDictumbox(dir.path(), {}, CheckProgram());
  // Held, the check cannot have read the pointer and ended, however slow
  // the machine.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  int status = 0;
  EXPECT_EQ(waitpid(started.process, &status, WNOHANG), 0)
      << "the check did not wait for the board";
  EXPECT_EQ(SnapshotOf(dir.path()), before);
  close(hold);
  RunResult check = FinishDictumbox(started);
  EXPECT_EQ(check.status, 0) << check.standard_output;
  EXPECT_NE(check.standard_output.find("No traps found"), std::string::npos);
  EXPECT_EQ(SnapshotOf(dir.path()), before);
}

// The check takes the shared hold: another reader does not keep it out,
// as it keeps out every run that writes.
TEST(UntouchedBoardTest, AnotherReaderDoesNotHoldTheCheckUp) {
  ScopedTempDir dir;
  WriteBoard(dir, Board{});
  int hold = HoldBoard(dir.path(), true);
  RunResult check = RunDictumbox(dir.path(), {}, CheckProgram());
  close(hold);
  EXPECT_EQ(check.status, 0) << check.standard_output;
}

}  // namespace
}  // namespace check
