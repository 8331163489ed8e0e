// The board's lock in memory: held by another run when the test says so,
// and a clock that moves only by the waits, in the tests' own time.
#include "streams/board_lock.h"
#include "streams/failure_codes.h"
#include "streams/host_memory.h"

namespace streams {
namespace memory {
namespace {

bool held_elsewhere = false;
int milliseconds_paused = 0;

}  // namespace

void HoldBoardElsewhere(bool held) { held_elsewhere = held; }

int MillisecondsPaused() { return milliseconds_paused; }

void ResetLock() {
  held_elsewhere = false;
  milliseconds_paused = 0;
}

}  // namespace memory

namespace {

uint16_t Lock(int milliseconds, LockOutcome* outcome) {
  if (uint16_t code = memory::CountCall(memory::Call::kLockBoard)) return code;
  *outcome = memory::held_elsewhere ? LockOutcome::kHeldElsewhere
                                    : LockOutcome::kTaken;
  if (memory::held_elsewhere) memory::milliseconds_paused += milliseconds;
  return kNoFailure;
}

}  // namespace

uint16_t LockPointerByte(FileHandle, bool, int milliseconds, LockWait*,
                         LockOutcome* outcome, bool*) {
  return Lock(milliseconds, outcome);
}

uint16_t LockFolder(int milliseconds, LockWait*, LockOutcome* outcome, bool*) {
  return Lock(milliseconds, outcome);
}

void LetGoOfPointerLock(FileHandle pointer) { ReleaseHandle(pointer); }

// The memory's board is the process's own.
bool LocksInThisKernel(FileHandle) { return true; }

void WarnNoBoardLock() {}

void WarnWhereLocksStayLocal() {}

// The tests' own time: it passes only while a run waits.
int64_t MonotonicMilliseconds() { return memory::milliseconds_paused; }

}  // namespace streams
