// The board's lock in memory: held by another run, and a board file held
// open by another program, when the test says so; and a clock that moves
// only by the waits, in the tests' own time.
#include "host/failure_codes.h"
#include "host/memory.h"

namespace host::memory {
namespace {

// Whether another run holds the board, and until when; the file another
// program holds open, and until when; and the tests' own clock.
struct MemoryLock {
  bool held_elsewhere = false;
  int board_free_at = -1;
  std::string held_open;
  int file_free_at = -1;
  int milliseconds_paused = 0;
};
MemoryLock state;

// A hold that lets go at free_at (never where negative), waited for about
// milliseconds: true while it still holds, the clock moved by the wait.
bool StillHeldAfter(int free_at, int milliseconds) {
  int now = state.milliseconds_paused;
  if (free_at >= 0 && now + milliseconds >= free_at) {
    if (now < free_at) state.milliseconds_paused = free_at;
    return false;
  }
  state.milliseconds_paused += milliseconds;
  return true;
}

uint16_t Lock(int milliseconds, LockOutcome* outcome) {
  if (uint16_t code = CountCall(Call::kLockBoard)) return code;
  bool held =
      state.held_elsewhere && StillHeldAfter(state.board_free_at, milliseconds);
  *outcome = held ? LockOutcome::kHeldElsewhere : LockOutcome::kTaken;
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

void EndBoardHoldAt(int milliseconds) { state.board_free_at = milliseconds; }

void HoldFileOpenUntil(const std::string& name, int milliseconds) {
  state.held_open = name;
  state.file_free_at = milliseconds;
}

bool FileHeldOpen(const char* name, int milliseconds) {
  return state.held_open == name &&
         StillHeldAfter(state.file_free_at, milliseconds);
}

int MillisecondsPaused() { return state.milliseconds_paused; }

void ResetLock() { state = MemoryLock{}; }

}  // namespace host::memory
