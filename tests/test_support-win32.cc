// Scratch folders, files and program runs for the tests, on Windows: the
// program runs detached from any console, as from the Task Scheduler.
#include <windows.h>
// windows.h first: psapi.h builds on it.
#include <psapi.h>

#include <filesystem>
#include <stdexcept>

#include "tests/test_support.h"

namespace testing_support {
namespace {

// A start that never succeeds sleeps 100 ms after each of five failures, so it takes at least half
// a second before the run throws.
constexpr int kStartAttempts = 5;
constexpr DWORD kStartRetryMilliseconds = 100;

}  // namespace

// The build names the program by its path on the machine that built it.
std::string WindowsPath(std::string path) {
  // Only a leading slash gains the drive: "/b/t.exe" becomes "Z:\b\t.exe", while "C:/b/t.exe" just
  // has its slashes turned.
  if (!path.empty() && path[0] == '/') path = "Z:" + path;
  for (char& letter : path)
    if (letter == '/') letter = '\\';
  return path;
}

ScopedTempDir::ScopedTempDir() {
  char base[MAX_PATH];
  GetTempPathA(sizeof base, base);
  // A name already taken moves on to the next number; any other failure throws, since another
  // number would not cure it.
  for (unsigned attempt = GetTickCount();; ++attempt) {
    std::string candidate = std::string(base) + "dictumbox-" +
                            std::to_string(attempt) + "-" +
                            std::to_string(GetCurrentProcessId());
    if (CreateDirectoryA(candidate.c_str(), nullptr)) {
      path_ = candidate;
      return;
    }
    if (GetLastError() != ERROR_ALREADY_EXISTS)
      throw std::runtime_error("cannot make a scratch folder");
  }
}

ScopedTempDir::~ScopedTempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

bool HaveNobody() { return false; }

// The work is never called here, so false says nothing about its result.
bool AsNobody(const std::function<bool()>&) { return false; }

// Of the limits, only program and short_lock_wait are read here; the rest have no effect,
// seconds_allowed among them, so a hung program hangs the test.
RunResult RunDictumbox(const std::string& dir,
                       const std::vector<std::string>& arguments,
                       const ChildLimits& limits) {
  SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
  HANDLE reader = nullptr, writer = nullptr;
  if (!CreatePipe(&reader, &writer, &inherited, 0))
    throw std::runtime_error("pipe");
  // The attributes made both ends inheritable, but the child is meant to get only the writer.
  SetHandleInformation(reader, HANDLE_FLAG_INHERIT, 0);
  HANDLE nothing =
      CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  &inherited, OPEN_EXISTING, 0, nullptr);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nothing;
  startup.hStdOutput = writer;
  // Standard error shares the pipe, so its text lands in standard_output too, unlike on POSIX.
  startup.hStdError = writer;
  std::string command(1, '"');
  command += WindowsPath(!limits.program.empty()  ? limits.program
                         : limits.short_lock_wait ? DICTUMBOX_SHORT_WAIT_BINARY
                                                  : DICTUMBOX_BINARY);
  command += '"';
  for (const std::string& argument : arguments) {
    command += " \"";
    command += argument;
    command += '"';
  }
  PROCESS_INFORMATION process = {};
  // wine now and then fails a start under load; a real failure stays one.
  bool started = false;
  DWORD error = 0;
  for (int attempt = 0; attempt < kStartAttempts && !started; ++attempt) {
    // With no application name given, the quoted first word of the command names the program. TRUE
    // lets the child inherit the three standard handles.
    started = CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE,
                             DETACHED_PROCESS, nullptr, dir.c_str(), &startup,
                             &process);
    if (!started) {
      // Saved before Sleep, which could change the thread's last error.
      error = GetLastError();
      Sleep(kStartRetryMilliseconds);
    }
  }
  if (!started)
    throw std::runtime_error("cannot start " + command + ": error " +
                             std::to_string(error));
  // While this process holds a writer, the read loop below would never see the pipe end.
  CloseHandle(writer);
  CloseHandle(nothing);
  RunResult result;
  char chunk[4096];
  DWORD got = 0;
  // Drained before the wait, since a child blocked on a full pipe would never exit. The :: picks
  // the Windows call over this namespace's own ReadFile.
  while (::ReadFile(reader, chunk, sizeof chunk, &got, nullptr) && got > 0)
    result.standard_output.append(chunk, got);
  CloseHandle(reader);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  PROCESS_MEMORY_COUNTERS memory = {};
  if (GetProcessMemoryInfo(process.hProcess, &memory, sizeof memory))
    result.peak_memory_kib =
        static_cast<long>(memory.PeakWorkingSetSize / 1024);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  result.status = static_cast<int>(status);
  return result;
}

}  // namespace testing_support
