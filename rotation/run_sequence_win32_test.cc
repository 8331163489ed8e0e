// Whole runs on Windows: the same statuses, messages and files as on
// Linux, and one run at a time per board.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "host/lock.h"
#include "rotation/run_state.h"
#include "tests/run_expectations.h"
#include "tests/test_support.h"

namespace rotation {
namespace {

using testing_support::Board;
using testing_support::ChildLimits;
using testing_support::ExpectFatalMessage;
using testing_support::ReadFile;
using testing_support::RunDictumbox;
using testing_support::RunResult;
using testing_support::ScopedTempDir;
using testing_support::WriteBoard;
using testing_support::WriteFile;

TEST(RunSequenceWin32Test, MissingFilesStopWith002AtTheirChecks) {
  const struct {
    const char* missing;
    streams::CheckFile file;
  } kCases[] = {{"dix.cfg", kDisplayFileFile},
                {"pointer.ndx", kQuoteCopyFile},
                {"quotes.bbs", kQuoteCopyFile}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.missing);
    ScopedTempDir dir;
    WriteBoard(dir, Board{});
    DeleteFileA(dir.File(c.missing).c_str());
    RunResult run = RunDictumbox(dir.path());
    EXPECT_EQ(run.status, 2);
    ExpectFatalMessage(run, "002", c.file);
  }
}

TEST(RunSequenceWin32Test, FolderAsAFileIsRefusedWith005) {
  ScopedTempDir dir;
  WriteBoard(dir, Board{});
  CreateDirectoryA(dir.File("auto.asc").c_str(), nullptr);
  RunResult run = RunDictumbox(dir.path());
  EXPECT_EQ(run.status, 5);
  ExpectFatalMessage(run, "005", kDisplayFileFile);
  EXPECT_EQ(ReadFile(dir.File("pointer.ndx")), "1\r\n");
}

// Another run of the same board holds it: the run waits its bound, then
// stops with 005 and touches no file.
TEST(RunSequenceWin32Test, BoardHeldTooLongStopsWith005AndTouchesNothing) {
  ScopedTempDir dir;
  WriteBoard(dir, Board{});
  WriteFile(dir.File("auto.asc"), "old");
  // This process takes the board's lock the way a run does, and keeps it.
  HANDLE pointer =
      CreateFileA(dir.File("pointer.ndx").c_str(), GENERIC_READ | GENERIC_WRITE,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(pointer, INVALID_HANDLE_VALUE);
  OVERLAPPED place = {};
  place.Offset = static_cast<DWORD>(host::kLockedByteOffset & 0xFFFFFFFF);
  place.OffsetHigh = static_cast<DWORD>(host::kLockedByteOffset >> 32);
  ASSERT_TRUE(LockFileEx(pointer,
                         LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                         1, 0, &place));
  ChildLimits limits;
  limits.short_lock_wait = true;
  RunResult run = RunDictumbox(dir.path(), {}, limits);
  EXPECT_EQ(run.status, 5);
  ExpectFatalMessage(run, "005", kRunSequenceFile);
  CloseHandle(pointer);
  EXPECT_EQ(ReadFile(dir.File("auto.asc")), "old");
  EXPECT_EQ(ReadFile(dir.File("pointer.ndx")), "1\r\n");
}

}  // namespace
}  // namespace rotation
