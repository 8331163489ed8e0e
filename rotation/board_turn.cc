// The wait for the board's turn over the host's lock calls: which lock the
// board's file system keeps, decided once, a lock that follows the
// pointer's name, and the board's files another program holds open.
#include "rotation/board_turn.h"

#include <cstring>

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
  // Which lock the board's file system keeps is decided by the first look
  // at the pointer; a pointer another program holds open decides nothing
  // yet.
  bool decided = false;
  int64_t deadline = 0;
  LockKind kind = LockKind::kNone;
  FileHandle pointer = kNoHandle;
  // A run that may only read the pointer takes a shared hold, which keeps
  // it apart from every run that writes.
  bool shared = false;
  // Why the pointer could not be opened for writing, for the stream that
  // tries to.
  uint16_t write_code = kNoFailure;
  bool taken = false;
  // A run that only reads (a check of the board) takes the shared hold at
  // once, and waits for no file held open: reading shares with any holder.
  bool reading_only = false;
  // The file the run writes, which another program may hold open; empty
  // for a run that writes none.
  char display[streams::kLongestStreamName + 1] = {};
} lock;

// The pointer for writing where the run may write it, else for reading.
// One that another program holds open without the sharing a writing run
// needs (waited for about milliseconds) is *held: the board is not the
// run's yet, and a pointer opened for reading would stop the run only
// after the display file was written.
uint16_t OpenPointer(const char* name, int milliseconds, FileHandle* handle,
                     bool* shared, bool* held) {
  *held = !lock.reading_only &&
          host::HeldOpenElsewhere(name, Access::kInPlace, milliseconds);
  if (*held) return kNoFailure;
  uint16_t write_code =
      lock.reading_only ? kAccessDenied
                        : host::OpenExisting(name, Access::kInPlace, handle);
  *shared = write_code != kNoFailure;
  if (write_code != kAccessDenied && write_code != kWriteProtected)
    return write_code;
  // Opened by another program since the look above.
  *held = !lock.reading_only && write_code == kAccessDenied &&
          host::HeldOpenElsewhere(name, Access::kInPlace, 0);
  if (*held) return kNoFailure;
  uint16_t code = host::OpenExisting(name, Access::kRead, handle);
  if (code == kNoFailure) lock.write_code = write_code;
  return code;
}

void LetGoOfPointer() {
  if (lock.pointer != kNoHandle) host::ReleaseHandle(lock.pointer);
  lock.pointer = kNoHandle;
  lock.taken = false;
}

uint16_t CallLock(int milliseconds, LockOutcome* outcome, bool* not_kept) {
  *not_kept = false;
  uint16_t code = lock.kind == LockKind::kPointer
                      ? host::LockPointerByte(lock.pointer, lock.shared,
                                              milliseconds, outcome, not_kept)
                      : host::LockFolder(milliseconds, outcome, not_kept);
  lock.taken = code == kNoFailure && *outcome == LockOutcome::kTaken;
  return code;
}

// Decides which lock the board's file system keeps, and tries it without
// waiting; only a pointer held open is waited for, about milliseconds.
uint16_t TryFirst(const char* pointer_name, int milliseconds,
                  LockOutcome* outcome) {
  bool not_kept = false;
  bool held = false;
  uint16_t opened = OpenPointer(pointer_name, milliseconds, &lock.pointer,
                                &lock.shared, &held);
  if (held) {
    *outcome = LockOutcome::kHeldElsewhere;
    return kNoFailure;
  }
  lock.decided = true;
  if (opened == kNoFailure) {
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
  host::WarnNoBoardLock();
  return kNoFailure;
}

// After the lock is taken: where the name now leads to another file, the
// lock lets go of the old one and stands on the new one, not yet taken; a
// new one another program holds open is looked at again from the start.
uint16_t FollowPointerName(const char* pointer_name, bool* moved) {
  *moved = false;
  if (lock.kind != LockKind::kPointer) return kNoFailure;
  FileHandle named = kNoHandle;
  bool shared = false;
  bool held = false;
  uint16_t code = OpenPointer(pointer_name, 0, &named, &shared, &held);
  // A pointer removed meanwhile: the run goes on with the file it holds.
  if (code == kFileNotFound) return kNoFailure;
  if (code != kNoFailure) return code;
  bool same = false;
  if (!held) code = host::IsSameFile(lock.pointer, named, &same);
  if (code != kNoFailure || same) {
    host::ReleaseHandle(named);
    return code;
  }
  LetGoOfPointer();
  lock.pointer = held ? kNoHandle : named;
  lock.shared = shared;
  lock.decided = !held;
  *moved = true;
  return kNoFailure;
}

// One try at what the turn still waits for, about milliseconds at most:
// the first look at the pointer, the lock, then the display file, which
// another program (a BBS showing it to a caller) may hold open.
uint16_t TryForTurn(const char* pointer_name, int milliseconds, bool* ready) {
  *ready = false;
  LockOutcome outcome = LockOutcome::kTaken;
  uint16_t code = kNoFailure;
  bool just_taken = true;
  if (!lock.decided) {
    code = TryFirst(pointer_name, milliseconds, &outcome);
  } else if (lock.kind != LockKind::kNone && !lock.taken) {
    bool not_kept = false;
    code = CallLock(milliseconds, &outcome, &not_kept);
  } else {
    just_taken = false;
  }
  if (code != kNoFailure || outcome == LockOutcome::kHeldElsewhere) return code;
  // The name may have been given to a new file while this run waited: the
  // turn is the new file's to give.
  if (just_taken) {
    bool moved = false;
    code = FollowPointerName(pointer_name, &moved);
    if (code != kNoFailure || moved) return code;
  }
  // The board is the run's; the display file is waited for under its lock.
  *ready = lock.display[0] == '\0' ||
           !host::HeldOpenElsewhere(lock.display, Access::kEmpty,
                                    just_taken ? 0 : milliseconds);
  return kNoFailure;
}

}  // namespace

bool TakeBoardTurn(streams::TextStream& pointer, const char* display_name,
                   int longest_wait, bool reading_only) {
  int slice = 0;
  if (!lock.begun) {
    lock.begun = true;
    lock.reading_only = reading_only;
    lock.deadline = host::MonotonicMilliseconds() + longest_wait;
    if (display_name != nullptr)
      std::strncpy(lock.display, display_name, streams::kLongestStreamName);
  } else {
    int64_t left = lock.deadline - host::MonotonicMilliseconds();
    if (left <= 0) {
      RecordFailure(kAccessDenied);
      return false;
    }
    slice = left < kLockSliceMilliseconds ? static_cast<int>(left)
                                          : kLockSliceMilliseconds;
  }
  bool ready = false;
  uint16_t code = TryForTurn(pointer.name, slice, &ready);
  if (code != kNoFailure) RecordFailure(code);
  if (!ready || code != kNoFailure) return false;
  // Its streams read and write the pointer through the very file it holds
  // locked, whatever the name may meanwhile be given to.
  if (lock.kind == LockKind::kPointer)
    streams::BindToOpenFile(pointer, lock.pointer,
                            lock.shared ? lock.write_code : kNoFailure);
  return true;
}

void ResetBoardTurn() { lock = decltype(lock){}; }

}  // namespace rotation
