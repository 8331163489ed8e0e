// The wait for the board's turn over the host's lock calls: which lock the
// board's file system keeps, decided once, and a lock that follows the
// pointer's name.
#include "rotation/board_turn.h"

#include "host/failure_codes.h"
#include "host/files.h"
#include "host/lock.h"

namespace rotation {
namespace {

using host::Access;
using host::FileHandle;
using host::kAccessDenied;
using host::kFileNotFound;
using host::kNoFailure;
using host::kNoHandle;
using host::kWriteProtected;
using host::LockOutcome;
using streams::RecordFailure;

enum class LockKind : uint8_t { kPointer, kFolder, kNone };
struct {
  bool begun = false;
  int64_t deadline = 0;
  LockKind kind = LockKind::kNone;
  FileHandle pointer = kNoHandle;
  // A run that may only read the pointer takes a shared hold, which keeps
  // it apart from every run that writes.
  bool shared = false;
  // Why the pointer could not be opened for writing, for the stream that
  // tries to.
  uint16_t write_code = kNoFailure;
  bool reading_only = false;
} lock;

// The pointer for writing where the run may write it, else for reading.
uint16_t OpenPointer(const char* name, FileHandle* handle, bool* shared) {
  uint16_t write_code =
      lock.reading_only ? kAccessDenied
                        : host::OpenExisting(name, Access::kInPlace, handle);
  *shared = write_code != kNoFailure;
  if (write_code != kAccessDenied && write_code != kWriteProtected)
    return write_code;
  uint16_t code = host::OpenExisting(name, Access::kRead, handle);
  if (code == kNoFailure) lock.write_code = write_code;
  return code;
}

void LetGoOfPointer() {
  if (lock.pointer != kNoHandle) host::ReleaseHandle(lock.pointer);
  lock.pointer = kNoHandle;
}

uint16_t CallLock(int milliseconds, LockOutcome* outcome, bool* not_kept) {
  *not_kept = false;
  return lock.kind == LockKind::kPointer
             ? host::LockPointerByte(lock.pointer, lock.shared, milliseconds,
                                     outcome, not_kept)
             : host::LockFolder(milliseconds, outcome, not_kept);
}

// Decides, without waiting, which lock the board's file system keeps.
uint16_t TryFirst(const char* pointer_name, LockOutcome* outcome) {
  bool not_kept = false;
  if (OpenPointer(pointer_name, &lock.pointer, &lock.shared) == kNoFailure) {
    lock.kind = LockKind::kPointer;
    uint16_t code = CallLock(0, outcome, &not_kept);
    if (!not_kept) return code;
    LetGoOfPointer();
  }
  // No pointer to lock, or a file system that keeps no record locks.
  lock.kind = LockKind::kFolder;
  uint16_t code = CallLock(0, outcome, &not_kept);
  if (!not_kept) return code;
  lock.kind = LockKind::kNone;
  *outcome = LockOutcome::kNoneOffered;
  return kNoFailure;
}

// After the lock is taken: where the name now leads to another file, the
// lock lets go of the old one and stands on the new one, not yet taken.
uint16_t FollowPointerName(const char* pointer_name, bool* moved) {
  *moved = false;
  if (lock.kind != LockKind::kPointer) return kNoFailure;
  FileHandle named = kNoHandle;
  bool shared = false;
  uint16_t code = OpenPointer(pointer_name, &named, &shared);
  // A pointer removed meanwhile: the run goes on with the file it holds.
  if (code == kFileNotFound) return kNoFailure;
  if (code != kNoFailure) return code;
  bool same = false;
  code = host::IsSameFile(lock.pointer, named, &same);
  if (code != kNoFailure || same) {
    host::ReleaseHandle(named);
    return code;
  }
  LetGoOfPointer();
  lock.pointer = named;
  lock.shared = shared;
  *moved = true;
  return kNoFailure;
}

}  // namespace

bool TakeBoardTurn(streams::TextStream& pointer, int longest_wait,
                   bool reading_only) {
  LockOutcome outcome = LockOutcome::kHeldElsewhere;
  uint16_t code = kNoFailure;
  if (!lock.begun) {
    lock.begun = true;
    lock.reading_only = reading_only;
    lock.deadline = host::MonotonicMilliseconds() + longest_wait;
    code = TryFirst(pointer.name, &outcome);
  } else if (lock.kind == LockKind::kNone) {
    outcome = LockOutcome::kNoneOffered;
  } else {
    int64_t left = lock.deadline - host::MonotonicMilliseconds();
    if (left <= 0) {
      RecordFailure(kAccessDenied);
      return false;
    }
    bool not_kept = false;
    code = CallLock(left < kLockSliceMilliseconds ? static_cast<int>(left)
                                                  : kLockSliceMilliseconds,
                    &outcome, &not_kept);
  }
  if (code != kNoFailure) {
    RecordFailure(code);
    return false;
  }
  if (outcome == LockOutcome::kNoneOffered) {
    host::WarnNoBoardLock();
    return true;
  }
  if (outcome == LockOutcome::kHeldElsewhere) return false;
  // The name may have been given to a new file while this run waited: the
  // turn is the new file's to give.
  bool moved = false;
  code = FollowPointerName(pointer.name, &moved);
  if (code != kNoFailure) {
    RecordFailure(code);
    return false;
  }
  if (moved) return false;
  // Its streams read and write the pointer through the very file it holds
  // locked, whatever the name may meanwhile be given to.
  if (lock.kind == LockKind::kPointer)
    streams::BindToOpenFile(pointer, lock.pointer,
                            lock.shared ? lock.write_code : kNoFailure);
  return true;
}

void ResetBoardTurn() { lock = decltype(lock){}; }

}  // namespace rotation
