// The board's lock on Windows: a byte-range lock on the pointer, or a mutex
// named after the folder, each tried in short steps bounded by the clock.
#include <windows.h>

#include <cstdio>
#include <initializer_list>

#include "host/failure_codes.h"
#include "host/lock.h"
#include "host/platform.h"

namespace host::platform {
namespace {

constexpr int kLongestPath = 1024;
constexpr DWORD kStepMilliseconds = 1;
constexpr char kNoLockWarning[] =
    "dictumbox: this board's file system keeps no locks; runs started "
    "together are not kept apart\r\n";

HANDLE Win(FileHandle handle) { return reinterpret_cast<HANDLE>(handle); }

// Named after the folder's full path, in upper case: local to this
// machine, and it leaves no file behind. Global where the user may make
// one, so that a service and a SysOp's run meet.
HANDLE MakeMutex() {
  char path[kLongestPath];
  DWORD length = GetFullPathNameA(".", sizeof path, path, nullptr);
  if (length == 0 || length >= sizeof path) return nullptr;
  uint64_t hash = 14695981039346656037ull;
  for (DWORD i = 0; i < length; ++i) {
    char letter = path[i] >= 'a' && path[i] <= 'z'
                      ? static_cast<char>(path[i] - 32)
                      : path[i];
    hash = (hash ^ static_cast<uint8_t>(letter)) * 1099511628211ull;
  }
  char name[64];
  for (const char* space : {"Global", "Local"}) {
    std::snprintf(name, sizeof name, "%s\\dictumbox-board-%016llx", space,
                  static_cast<unsigned long long>(hash));
    HANDLE mutex = CreateMutexA(nullptr, FALSE, name);
    if (mutex != nullptr) return mutex;
  }
  return nullptr;
}

// What the lock keeps for the whole run: the folder's mutex, made at its
// first lock, and whether the run holds it; and the pointer whose byte the
// run holds (the streams' handles share its open file, so closing this one
// alone would keep the lock).
struct Win32Lock {
  HANDLE mutex = nullptr;
  bool mutex_held = false;
  HANDLE locked_pointer = nullptr;
};
Win32Lock state;

OVERLAPPED LockedPlace() {
  OVERLAPPED place = {};
  place.Offset = static_cast<DWORD>(kLockedByteOffset & 0xFFFFFFFF);
  place.OffsetHigh = static_cast<DWORD>(kLockedByteOffset >> 32);
  return place;
}

}  // namespace

uint16_t LockPointerByte(FileHandle pointer, bool shared, int milliseconds,
                         LockWait*, LockOutcome* outcome, bool* not_kept) {
  // Windows' byte-range locks have no wait with a bound: short tries,
  // until the slice is over by the clock, which no signal interrupts.
  int64_t until = MonotonicMilliseconds() + milliseconds;
  for (;;) {
    OVERLAPPED place = LockedPlace();
    DWORD flags =
        LOCKFILE_FAIL_IMMEDIATELY | (shared ? 0 : LOCKFILE_EXCLUSIVE_LOCK);
    *outcome = LockOutcome::kTaken;
    if (LockFileEx(Win(pointer), flags, 0, 1, 0, &place)) {
      state.locked_pointer = Win(pointer);
      return kNoFailure;
    }
    DWORD error = GetLastError();
    *outcome = LockOutcome::kHeldElsewhere;
    if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING) {
      *not_kept =
          error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED;
      return CodeForLastError(true);
    }
    if (MonotonicMilliseconds() >= until) return kNoFailure;
    Sleep(kStepMilliseconds);
  }
}

uint16_t LockFolder(int milliseconds, LockWait*, LockOutcome* outcome,
                    bool* not_kept) {
  if (state.mutex == nullptr) state.mutex = MakeMutex();
  if (state.mutex == nullptr) {
    *not_kept = true;
    return CodeForLastError(false);
  }
  DWORD waited =
      WaitForSingleObject(state.mutex, static_cast<DWORD>(milliseconds));
  // A run that ended without letting go leaves the mutex abandoned: taken.
  *outcome = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED
                 ? LockOutcome::kTaken
                 : LockOutcome::kHeldElsewhere;
  state.mutex_held = *outcome == LockOutcome::kTaken;
  return waited == WAIT_FAILED ? CodeForLastError(false) : kNoFailure;
}

void LetGoOfPointerLock(FileHandle pointer) { ReleaseHandle(pointer); }

// Windows waits the same way on every file system, and a share's client
// caches only what the server's oplocks let it.
bool LocksInThisKernel(FileHandle) { return true; }

void WarnWhereLocksStayLocal() {}

void LetGoOfBoardAtOnce() {
  if (state.locked_pointer != nullptr) {
    OVERLAPPED place = LockedPlace();
    UnlockFileEx(state.locked_pointer, 0, 1, 0, &place);
  }
  // Only the thread that holds a mutex can let go of it: the run's own,
  // which is the one that ends or waits.
  if (state.mutex_held) ReleaseMutex(state.mutex);
  if (state.mutex != nullptr) CloseHandle(state.mutex);
  state = Win32Lock{};
}

void WarnNoBoardLock(bool) {
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), kNoLockWarning,
            sizeof kNoLockWarning - 1, &written, nullptr);
}

int64_t MonotonicMilliseconds() {
  return static_cast<int64_t>(GetTickCount64());
}

}  // namespace host::platform
