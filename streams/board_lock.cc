// The board's lock over the host's lock calls.
#include "streams/board_lock.h"

#include "streams/failure_codes.h"
#include "streams/host_files.h"

namespace streams {

bool TryLockBoard(const TextStream& pointer, bool last_try) {
  BoardLock lock = BoardLock::kNotOffered;
  uint16_t code = TryLockBoardFile(pointer.name, &lock);
  if (code != kNoFailure) {
    RecordFailure(code);
    return false;
  }
  // A board that offers no lock counts as a turn too, so the run goes ahead unlocked.
  if (lock != BoardLock::kHeldElsewhere) return true;
  // Earlier tries return false with nothing recorded, which tells a held board from a failed lock
  // call.
  if (last_try) RecordFailure(kAccessDenied);
  return false;
}

void WaitBriefly(int milliseconds) { Pause(milliseconds); }

}  // namespace streams
