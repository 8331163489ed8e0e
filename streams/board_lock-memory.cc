// The board's lock in memory: held by another run when the test says so,
// and a wait that passes in the tests' own time.
#include "streams/host_files.h"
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

uint16_t TryLockBoardFile(const char*, BoardLock* lock) {
  *lock =
      memory::held_elsewhere ? BoardLock::kHeldElsewhere : BoardLock::kTaken;
  return memory::CountCall(memory::Call::kTryLockBoardFile);
}

void Pause(int milliseconds) { memory::milliseconds_paused += milliseconds; }

}  // namespace streams
