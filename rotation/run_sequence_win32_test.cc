// Whole runs on Windows: the same statuses, messages and files as on
// Linux, and one run at a time per board.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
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
using testing_support::FatalLocation;
using testing_support::FileExists;
using testing_support::LocationOf;
using testing_support::ReadFile;
using testing_support::RunDictumbox;
using testing_support::RunResult;
using testing_support::ScopedTempDir;
using testing_support::WindowsPath;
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

// A folder under a board file's name is refused where the file is opened,
// at once: it is no file another program holds open, to be waited for.
// The pointer, where it is no folder, stays as it was.
TEST(RunSequenceWin32Test, FolderAsAFileIsRefusedWith005) {
  const struct {
    const char* name;
    streams::CheckPoint refused_at;
  } kCases[] = {{"auto.asc", streams::kCreatingDisplay},
                {"pointer.ndx", streams::kOpeningPointer}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    WriteBoard(dir, Board{});
    DeleteFileA(dir.File(c.name).c_str());
    CreateDirectoryA(dir.File(c.name).c_str(), nullptr);
    ChildLimits limits;
    limits.short_lock_wait = true;
    RunResult run = RunDictumbox(dir.path(), {}, limits);
    EXPECT_EQ(run.status, 5);
    EXPECT_EQ(FatalLocation(run), LocationOf(c.refused_at));
    if (std::string(c.name) != "pointer.ndx")
      EXPECT_EQ(ReadFile(dir.File("pointer.ndx")), "1\r\n");
  }
}

// The board's lock as a run takes it, taken by this process; the handle
// that holds it, or null where another holds it. Closing it lets go.
HANDLE HoldBoard(const ScopedTempDir& dir) {
  HANDLE pointer =
      CreateFileA(dir.File("pointer.ndx").c_str(), GENERIC_READ | GENERIC_WRITE,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (pointer == INVALID_HANDLE_VALUE) return nullptr;
  OVERLAPPED place = {};
  place.Offset = static_cast<DWORD>(host::kLockedByteOffset & 0xFFFFFFFF);
  place.OffsetHigh = static_cast<DWORD>(host::kLockedByteOffset >> 32);
  if (LockFileEx(pointer, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY,
                 0, 1, 0, &place))
    return pointer;
  CloseHandle(pointer);
  return nullptr;
}

bool BoardIsFree(const ScopedTempDir& dir) {
  HANDLE held = HoldBoard(dir);
  if (held != nullptr) CloseHandle(held);
  return held != nullptr;
}

// What auto.asc holds before a run, to tell whether the run wrote it.
constexpr char kOldDisplay[] = "old";

void WriteBoardAndOldDisplay(const ScopedTempDir& dir) {
  WriteBoard(dir, Board{});
  WriteFile(dir.File("auto.asc"), kOldDisplay);
}

bool DisplayWritten(const ScopedTempDir& dir) {
  return testing_support::FileSize(dir.File("auto.asc")) !=
         sizeof kOldDisplay - 1;
}

// A file opened as a BBS shows it to a caller (.NET's File.OpenRead): for
// reading, sharing reading only, so that no one may write it meanwhile;
// null where a handle already open for writing refuses that.
HANDLE OpenAsABbsDoes(const std::string& path) {
  HANDLE file =
      CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  return file == INVALID_HANDLE_VALUE ? nullptr : file;
}

// Another run of the same board holds it: the run waits its bound, then
// stops with 005 and touches no file.
TEST(RunSequenceWin32Test, BoardHeldTooLongStopsWith005AndTouchesNothing) {
  ScopedTempDir dir;
  WriteBoardAndOldDisplay(dir);
  HANDLE lock = HoldBoard(dir);
  ASSERT_NE(lock, nullptr);
  ChildLimits limits;
  limits.short_lock_wait = true;
  RunResult run = RunDictumbox(dir.path(), {}, limits);
  EXPECT_EQ(run.status, 5);
  ExpectFatalMessage(run, "005", kRunSequenceFile);
  CloseHandle(lock);
  EXPECT_EQ(ReadFile(dir.File("auto.asc")), kOldDisplay);
  EXPECT_EQ(ReadFile(dir.File("pointer.ndx")), "1\r\n");
}

// A BBS shows auto.asc to a caller, or a tool reads pointer.ndx, through a
// handle that lets no one write the file: the run waits for it as for a
// held board, within the same bound, and takes its turn the moment the
// file is let go; held past the bound, it stops with 005 before it has
// touched either file, as for a held board.
TEST(RunSequenceWin32Test, FilesAnotherProgramHoldsOpenAreWaitedFor) {
  const char* const kHeldFiles[] = {"auto.asc", "pointer.ndx"};
  for (const char* held : kHeldFiles) {
    SCOPED_TRACE(held);
    {
      ScopedTempDir dir;
      WriteBoardAndOldDisplay(dir);
      HANDLE file = OpenAsABbsDoes(dir.File(held));
      ASSERT_NE(file, nullptr);
      RunResult run;
      std::thread runner([&] { run = RunDictumbox(dir.path()); });
      Sleep(3000);
      CloseHandle(file);
      runner.join();
      EXPECT_EQ(run.status, 0) << run.standard_output;
      EXPECT_EQ(ReadFile(dir.File("pointer.ndx")), "4\r\n");
      EXPECT_EQ(ReadFile(dir.File("auto.asc")).rfind("Header\r\n", 0), 0u);
    }
    ScopedTempDir dir;
    WriteBoardAndOldDisplay(dir);
    HANDLE file = OpenAsABbsDoes(dir.File(held));
    ASSERT_NE(file, nullptr);
    ChildLimits limits;
    limits.short_lock_wait = true;
    RunResult run = RunDictumbox(dir.path(), {}, limits);
    CloseHandle(file);
    EXPECT_EQ(run.status, 5);
    EXPECT_EQ(FatalLocation(run), LocationOf(streams::kTakingBoardTurn));
    EXPECT_EQ(ReadFile(dir.File("auto.asc")), kOldDisplay);
    EXPECT_EQ(ReadFile(dir.File("pointer.ndx")), "1\r\n");
  }
}

// A run in a console window of its own, as a double-click in Explorer
// starts it; the tests' SysOp types into it and reads it through
// dictumbox_console_keys.
enum class Start : uint8_t { kOwnWindow, kOwnHiddenWindow, kFromCmd };
// Longer than the run takes to its key wait, far shorter than the wait.
constexpr DWORD kStillWaitingMilliseconds = 3000;
// A run that ends by itself or at a key does within this.
constexpr DWORD kEndMilliseconds = 30000;

class ConsoleRun {
 public:
  ConsoleRun(const ScopedTempDir& dir, Start start, bool short_lock_wait) {
    std::string command =
        "\"" +
        WindowsPath(short_lock_wait ? DICTUMBOX_SHORT_WAIT_BINARY
                                    : DICTUMBOX_BINARY) +
        "\"";
    if (start == Start::kFromCmd) command = "cmd /c \"" + command + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    if (start == Start::kOwnHiddenWindow) {
      startup.dwFlags = STARTF_USESHOWWINDOW;
      startup.wShowWindow = SW_HIDE;
    }
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE,
                        CREATE_NEW_CONSOLE, nullptr, dir.path().c_str(),
                        &startup, &process_))
      throw std::runtime_error("cannot start " + command);
    CloseHandle(process_.hThread);
  }
  ~ConsoleRun() {
    // A run a failed test left waiting for a key.
    if (Status(0) < 0) TerminateProcess(process_.hProcess, 1);
    WaitForSingleObject(process_.hProcess, INFINITE);
    CloseHandle(process_.hProcess);
  }
  ConsoleRun(const ConsoleRun&) = delete;
  ConsoleRun& operator=(const ConsoleRun&) = delete;

  // The run's exit status once it ends within milliseconds, else -1.
  int Status(DWORD milliseconds) const {
    if (WaitForSingleObject(process_.hProcess, milliseconds) != WAIT_OBJECT_0)
      return -1;
    DWORD status = 0;
    GetExitCodeProcess(process_.hProcess, &status);
    return static_cast<int>(status);
  }

  // The SysOp's actions at the window ("down", "up", "screen") in turn;
  // what the window shows, for "screen".
  std::string Act(const std::vector<std::string>& actions) const {
    std::string shown;
    EXPECT_TRUE(TryToAct(actions, &shown));
    return shown;
  }

  // Act's steps; false where the console could not be reached (a run just
  // started may not have it yet) or an action failed.
  testing::AssertionResult TryToAct(const std::vector<std::string>& actions,
                                    std::string* shown) const {
    std::string command = "\"" + WindowsPath(DICTUMBOX_CONSOLE_KEYS) + "\" " +
                          std::to_string(process_.dwProcessId);
    for (const std::string& action : actions) command += " " + action;
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
    HANDLE reader = nullptr, writer = nullptr;
    CreatePipe(&reader, &writer, &inherited, 0);
    SetHandleInformation(reader, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writer;
    startup.hStdError = writer;
    PROCESS_INFORMATION keys = {};
    bool started =
        CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE,
                       DETACHED_PROCESS, nullptr, nullptr, &startup, &keys);
    CloseHandle(writer);
    char chunk[4096];
    DWORD got = 0;
    while (started && ::ReadFile(reader, chunk, sizeof chunk, &got, nullptr) &&
           got > 0)
      shown->append(chunk, got);
    CloseHandle(reader);
    DWORD status = 1;
    if (started) {
      WaitForSingleObject(keys.hProcess, INFINITE);
      GetExitCodeProcess(keys.hProcess, &status);
      CloseHandle(keys.hThread);
      CloseHandle(keys.hProcess);
    }
    if (status != 0)
      return testing::AssertionFailure() << command << " ended with " << status;
    return testing::AssertionSuccess();
  }

  // Waits until what the test looks for holds while the run goes on;
  // fails, with the run's status, where it ended first.
  testing::AssertionResult GoesOnUntil(const std::function<bool()>& done,
                                       const char* what) const {
    while (Status(0) < 0) {
      if (done() && Status(0) < 0) return testing::AssertionSuccess();
      Sleep(kPollMilliseconds);
    }
    return testing::AssertionFailure()
           << "the run ended with " << Status(0) << " before " << what;
  }

  testing::AssertionResult Shows(const std::string& text) const {
    return GoesOnUntil(
        [&] {
          std::string shown;
          return TryToAct({"screen"}, &shown) &&
                 shown.find(text) != std::string::npos;
        },
        text.c_str());
  }

  // The run has done its work and let go of the board while it goes on:
  // it waits for a key.
  testing::AssertionResult WaitsForAKey(const ScopedTempDir& dir) const {
    return GoesOnUntil([&] { return DisplayWritten(dir) && BoardIsFree(dir); },
                       "a key wait");
  }

  int StatusAfterAKey() const {
    Act({"down"});
    return Status(kEndMilliseconds);
  }

 private:
  static constexpr DWORD kPollMilliseconds = 50;
  PROCESS_INFORMATION process_ = {};
};

// Wine draws a console's window only on a display.
bool NoWindowCanBeShown() {
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  bool wine =
      ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
  return wine && GetEnvironmentVariableA("DISPLAY", nullptr, 0) == 0;
}

constexpr char kNoDisplay[] =
    "no display for wine to show a console window on (scripts/windows.sh "
    "starts a virtual one)";
constexpr char kKeyPrompt[] = "Press a key to close this window.";

// The run that waits for a key has let the board go: three more runs take
// their turns meanwhile, each at once and each the next quote. The wait
// goes on while no key is pressed, a key let go included, and a key
// pressed ends it with the run's status.
TEST(RunSequenceWin32Test, AWindowOfItsOwnLetsTheBoardGoWhileItWaitsForAKey) {
  if (NoWindowCanBeShown()) GTEST_SKIP() << kNoDisplay;
  ScopedTempDir dir;
  WriteBoardAndOldDisplay(dir);
  ConsoleRun waiting(dir, Start::kOwnWindow, false);
  ASSERT_TRUE(waiting.WaitsForAKey(dir));
  EXPECT_NE(waiting.Act({"screen"}).find(kKeyPrompt), std::string::npos);
  EXPECT_EQ(ReadFile(dir.File("pointer.ndx")), "4\r\n");
  for (const char* next : {"6\r\n", "1\r\n", "4\r\n"}) {
    RunResult other = RunDictumbox(dir.path());
    EXPECT_EQ(other.status, 0) << other.standard_output;
    EXPECT_EQ(ReadFile(dir.File("pointer.ndx")), next);
  }
  waiting.Act({"up"});
  EXPECT_EQ(waiting.Status(kStillWaitingMilliseconds), -1);
  EXPECT_EQ(waiting.StatusAfterAKey(), 0);
}

// After a fatal stop as after a complete run, the waiting run holds none
// of its files: a BBS may open them as it opens files no one holds. The
// key ends the run with the status it would have ended with at once.
TEST(RunSequenceWin32Test, AKeyWaitEndsWithTheRunsStatusItsFilesLetGo) {
  if (NoWindowCanBeShown()) GTEST_SKIP() << kNoDisplay;
  const struct {
    const char* name;
    const char* missing;
    int status;
    std::string shown;
  } kCases[] = {
      {"a complete run", nullptr, 0, "Pointer.Ndx has been updated."},
      {"a fatal stop", "dix.cfg", 2,
       "Runtime error 002 at " + LocationOf(streams::kOpeningConfig) + "."},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    WriteBoardAndOldDisplay(dir);
    if (c.missing != nullptr) DeleteFileA(dir.File(c.missing).c_str());
    ConsoleRun waiting(dir, Start::kOwnWindow, false);
    ASSERT_TRUE(waiting.WaitsForAKey(dir));
    EXPECT_NE(waiting.Act({"screen"}).find(c.shown), std::string::npos);
    for (const char* name : {"auto.asc", "pointer.ndx"}) {
      HANDLE file = OpenAsABbsDoes(dir.File(name));
      EXPECT_NE(file, nullptr) << name << " is still held";
      if (file != nullptr) CloseHandle(file);
    }
    EXPECT_EQ(waiting.StatusAfterAKey(), c.status);
  }
}

// Keys typed while the run shows its quote (here while it waits for the
// board) are not the answer to a question it has not asked yet.
TEST(RunSequenceWin32Test, KeysTypedBeforeTheKeyWaitDoNotEndIt) {
  if (NoWindowCanBeShown()) GTEST_SKIP() << kNoDisplay;
  ScopedTempDir dir;
  WriteBoardAndOldDisplay(dir);
  HANDLE lock = HoldBoard(dir);
  ASSERT_NE(lock, nullptr);
  ConsoleRun waiting(dir, Start::kOwnWindow, false);
  testing::AssertionResult banner = waiting.Shows("Dictumbox version");
  waiting.Act({"down", "up"});
  CloseHandle(lock);
  ASSERT_TRUE(banner);
  ASSERT_TRUE(waiting.WaitsForAKey(dir));
  EXPECT_EQ(waiting.Status(kStillWaitingMilliseconds), -1);
  EXPECT_EQ(waiting.StatusAfterAKey(), 0);
}

// A console window that is not the run's alone (cmd's, which a batch file
// or a command prompt shares) or that the SysOp cannot see outlives the
// run or shows nothing: no wait.
TEST(RunSequenceWin32Test, NoKeyWaitWithoutAVisibleWindowOfItsOwn) {
  if (NoWindowCanBeShown()) GTEST_SKIP() << kNoDisplay;
  const struct {
    const char* name;
    Start start;
  } kCases[] = {{"from cmd in a window of its own", Start::kFromCmd},
                {"a hidden window of its own", Start::kOwnHiddenWindow}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    WriteBoard(dir, Board{});
    ConsoleRun run(dir, c.start, false);
    EXPECT_EQ(run.Status(kEndMilliseconds), 0);
    EXPECT_EQ(ReadFile(dir.File("pointer.ndx")), "4\r\n");
  }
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

// One bound for the whole wait: a run that waited for the board's lock
// does not start a new wait for a held display file. The lock is let go
// half a bound after the run began its wait (its banner stands before
// the wait), the display file well after the bound but before half a
// bound more.
TEST(RunSequenceWin32Test, TheLockAndAHeldFileShareOneBound) {
  if (NoWindowCanBeShown()) GTEST_SKIP() << kNoDisplay;
  ScopedTempDir dir;
  WriteBoardAndOldDisplay(dir);
  HANDLE lock = HoldBoard(dir);
  ASSERT_NE(lock, nullptr);
  HANDLE display = OpenAsABbsDoes(dir.File("auto.asc"));
  ASSERT_NE(display, nullptr);
  ConsoleRun run(dir, Start::kOwnWindow, true);
  testing::AssertionResult banner = run.Shows("Dictumbox version");
  constexpr DWORD kBound = testing_support::kShortLockWaitMilliseconds;
  Sleep(kBound / 2);
  CloseHandle(lock);
  Sleep(kBound * 3 / 4);
  CloseHandle(display);
  ASSERT_TRUE(banner);
  ASSERT_TRUE(run.Shows(kKeyPrompt));
  std::string stop =
      "Runtime error 005 at " + LocationOf(streams::kTakingBoardTurn) + ".";
  EXPECT_NE(run.Act({"screen"}).find(stop), std::string::npos);
  EXPECT_EQ(ReadFile(dir.File("pointer.ndx")), "1\r\n");
  EXPECT_EQ(run.StatusAfterAKey(), 5);
  EXPECT_EQ(ReadFile(dir.File("auto.asc")), kOldDisplay);
}

}  // namespace
}  // namespace rotation
