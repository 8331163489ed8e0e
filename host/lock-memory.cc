// The board's lock in memory: held by another run when the test says so,
// and a clock that moves only by the waits, in the tests' own time.
#include "host/failure_codes.h"
#include "host/memory.h"

namespace host::memory {
namespace {

// Whether another run holds the board, and the tests' own clock.
struct MemoryLock {
  bool held_elsewhere = false;
  int milliseconds_paused = 0;
};
MemoryLock state;

uint16_t Lock(int milliseconds, LockOutcome* outcome) {
  if (uint16_t code = CountCall(Call::kLockBoard)) return code;
  *outcome =
      state.held_elsewhere ? LockOutcome::kHeldElsewhere : LockOutcome::kTaken;
  if (state.held_elsewhere) state.milliseconds_paused += milliseconds;
  return kNoFailure;
}

uint16_t LockPointerByte(FileHandle, bool, int milliseconds, LockWait*,
                         LockOutcome* outcome, bool*) {
  return Lock(milliseconds, outcome);
}

uint16_t LockFolder(int milliseconds, LockWait*, LockOutcome* outcome, bool*) {
  return Lock(milliseconds, outcome);
}

void LetGoOfPointerLock(FileHandle pointer) { host::ReleaseHandle(pointer); }

// The memory's board is the process's own.
bool LocksInThisKernel(FileHandle) { return true; }

void WarnNoBoardLock(bool) {}

void WarnWhereLocksStayLocal() {}

// No signal ends a run in memory.
void LetGoOfBoardAtOnce() {}

// The tests' own time: it passes only while a run waits.
int64_t MonotonicMilliseconds() { return state.milliseconds_paused; }

}  // namespace

const LockCalls kLockCalls = {
    .lock_pointer_byte = LockPointerByte,
    .lock_folder = LockFolder,
    .let_go_of_pointer_lock = LetGoOfPointerLock,
    .locks_in_this_kernel = LocksInThisKernel,
    .warn_no_board_lock = WarnNoBoardLock,
    .warn_where_locks_stay_local = WarnWhereLocksStayLocal,
    .let_go_of_board_at_once = LetGoOfBoardAtOnce,
    .monotonic_milliseconds = MonotonicMilliseconds,
};

void HoldBoardElsewhere(bool held) { state.held_elsewhere = held; }

int MillisecondsPaused() { return state.milliseconds_paused; }

void ResetLock() { state = MemoryLock{}; }

}  // namespace host::memory
