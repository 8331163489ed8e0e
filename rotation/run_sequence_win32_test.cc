// Whole runs on Windows: the same statuses, messages and files as on
// Linux, and one run at a time per board.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "host/lock.h"
#include "rotation/run_state.h"
#include "tests/run_expectations.h"
#include "tests/test_support.h"

namespace rotation {
namespace {

using testing_support::Board;
using testing_support::ChildLimits;
using testing_support::ExpectFatalMessage;
using testing_support::FileExists;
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

// A Windows user asks with "/?" as with any of the system's own programs;
// the answers end their lines in CR LF, as Notepad and the console expect,
// and name the guide the zip holds. None touches a file.
TEST(RunSequenceWin32Test, HelpAndVersionAnswerAsWindowsProgramsDo) {
  const struct {
    const char* argument;
    const char* answer_starts;
    const char* answer_holds;
  } kCases[] = {
      {"/?", "Usage: dictumbox.exe\r\nRun it in the board's folder",
       "\r\nSee dictumbox.txt for the files"},
      {"--help", "Usage: dictumbox.exe\r\nRun it in the board's folder",
       "\r\nSee dictumbox.txt for the files"},
      {"--version", "Dictumbox " DICTUMBOX_RELEASE "\r\nCopyright (C) ",
       "\r\nThere is NO WARRANTY"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.argument);
    ScopedTempDir dir;
    RunResult run = RunDictumbox(dir.path(), {c.argument});
    EXPECT_EQ(run.status, 0);
    const std::string& answer = run.standard_output;
    EXPECT_EQ(answer.rfind(c.answer_starts, 0), 0u) << answer;
    EXPECT_NE(answer.find(c.answer_holds), std::string::npos) << answer;
    ASSERT_GE(answer.size(), 2u);
    EXPECT_EQ(answer.substr(answer.size() - 2), "\r\n");
    for (size_t at = answer.find('\n'); at != std::string::npos;
         at = answer.find('\n', at + 1))
      EXPECT_TRUE(at > 0 && answer[at - 1] == '\r') << "a bare LF at " << at;
    EXPECT_EQ(answer.find("dictumbox(1)"), std::string::npos);
    EXPECT_FALSE(FileExists(dir.File("auto.asc")));
  }
}

// "/?" is the help only alone, as "--help" is: with anything beside it,
// or in another case, the run posts its quote.
TEST(RunSequenceWin32Test, HelpWordAmongOthersPostsAQuote) {
  const std::vector<std::string> kCommandLines[] = {
      {"/?", "now"}, {"now", "/?"}, {"/H"}, {"/"}};
  for (const auto& arguments : kCommandLines) {
    SCOPED_TRACE(arguments[0] + " and " + std::to_string(arguments.size() - 1) +
                 " more");
    ScopedTempDir dir;
    WriteBoard(dir, Board{});
    RunResult run = RunDictumbox(dir.path(), arguments);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.standard_output, "");
    EXPECT_EQ(ReadFile(dir.File("pointer.ndx")), "4\r\n");
  }
}

}  // namespace
}  // namespace rotation
