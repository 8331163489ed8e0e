// The wait for the board's turn over the host's lock calls: which lock the
// board's file system keeps, decided once, and a lock that follows the
// pointer's name.
#include "rotation/board_turn.h"

#include <algorithm>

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
using host::kPathNotFound;
using host::kWriteProtected;
using host::LockOutcome;
using host::LockWait;
using streams::RecordFailure;

// A board has one lock, the pointer's; the folder's stands in for it only
// where the file system keeps no record locks. A run that finds no pointer
// to lock (kMissing) holds nothing, and looks again before it reads one.
enum class LockKind : uint8_t { kPointer, kFolder, kNone, kMissing };
struct {
  bool begun = false;
  // The run has its turn (or goes on without one): later calls change
  // nothing.
  bool taken = false;
  // A run that found no pointer has looked once more and found none.
  bool looked_again = false;
  int64_t deadline = 0;
  LockKind kind = LockKind::kNone;
  FileHandle pointer = kNoHandle;
  // A run that may only read the pointer takes a shared hold, which keeps
  // it apart from every run that writes.
  bool shared = false;
  // Why the pointer could not be opened for writing, for the stream that
  // tries to.
  uint16_t write_code = kNoFailure;
  // No lock could be had because the folder may not be read.
  bool folder_unreadable = false;
  bool reading_only = false;
  // The board's file system sends its lock calls to a server (FUSE, a
  // network file system), and its client caches what it reads.
  bool on_server = false;
  // Chosen once from that: the blocking wait where this kernel keeps the
  // locks, tries elsewhere and where no timer can be had.
  LockWait wait = LockWait::kBlockingSlices;
  int pause = kFirstPauseMilliseconds;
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
  if (lock.pointer != kNoHandle) host::LetGoOfPointerLock(lock.pointer);
  lock.pointer = kNoHandle;
}

uint16_t CallLock(int milliseconds, LockOutcome* outcome, bool* not_kept) {
  *not_kept = false;
  return lock.kind == LockKind::kPointer
             ? host::LockPointerByte(lock.pointer, lock.shared, milliseconds,
                                     &lock.wait, outcome, not_kept)
             : host::LockFolder(milliseconds, &lock.wait, outcome, not_kept);
}

// The wait that suits the file system the lock is on.
void ChooseWait(FileHandle locked) {
  lock.on_server = !host::LocksInThisKernel(locked);
  lock.wait = lock.on_server ? LockWait::kTries : LockWait::kBlockingSlices;
  if (lock.on_server) host::WarnWhereLocksStayLocal();
}

// A pointer the run cannot open as a board file (none there, a missing
// folder, one refused): the run goes on to stop where its stream opens it.
bool PointerIsAbsent(uint16_t code) {
  return code == kFileNotFound || code == kPathNotFound ||
         code == kAccessDenied;
}

// Decides, without waiting, which lock the board's file system keeps.
uint16_t TryFirst(const char* pointer_name, LockOutcome* outcome) {
  bool not_kept = false;
  uint16_t code = OpenPointer(pointer_name, &lock.pointer, &lock.shared);
  if (code == kNoFailure) {
    ChooseWait(lock.pointer);
    // The SysOp gave the pointer what every node's account needs; a display
    // file the run has to make gets the same.
    host::ModelNewFilesOn(lock.pointer);
    lock.kind = LockKind::kPointer;
    code = CallLock(0, outcome, &not_kept);
    if (!not_kept) return code;
    LetGoOfPointer();
  } else if (PointerIsAbsent(code)) {
    // Nothing to lock, and no lock of another kind: the run makes the
    // display file and stops where it reads the pointer, as a missing
    // pointer always did, unless one appears meanwhile.
    lock.kind = LockKind::kMissing;
    *outcome = LockOutcome::kTaken;
    return kNoFailure;
  } else {
    // Out of handles, or any other failure: the run's, never "no locks".
    return code;
  }
  // A file system that keeps no record locks.
  lock.kind = LockKind::kFolder;
  code = CallLock(0, outcome, &not_kept);
  lock.folder_unreadable = *outcome == LockOutcome::kFolderUnreadable;
  if (!not_kept && !lock.folder_unreadable) return code;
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
  host::ModelNewFilesOn(named);
  *moved = true;
  return kNoFailure;
}

// A run that found no pointer looks again before it reads one: a pointer
// the SysOp has made meanwhile is the board's turn to wait for, as at the
// first try; one still missing is missing for the rest of the run, so that
// the pointer stream stops where it opens it without looking again.
uint16_t LookForPointerMadeMeanwhile(streams::TextStream& pointer,
                                     LockOutcome* outcome) {
  uint16_t code = OpenPointer(pointer.name, &lock.pointer, &lock.shared);
  if (PointerIsAbsent(code)) {
    streams::BindToOpenFile(pointer, kNoHandle, code, false);
    lock.looked_again = true;
    *outcome = LockOutcome::kTaken;
    return kNoFailure;
  }
  if (code != kNoFailure) return code;
  ChooseWait(lock.pointer);
  lock.kind = LockKind::kPointer;
  bool not_kept = false;
  code = CallLock(0, outcome, &not_kept);
  if (!not_kept) return code;
  // A file system that keeps no locks: the run reads the pointer as it
  // stands, and says so.
  LetGoOfPointer();
  lock.kind = LockKind::kNone;
  *outcome = LockOutcome::kNoneOffered;
  return kNoFailure;
}

}  // namespace

bool TakeBoardTurn(streams::TextStream& pointer, int longest_wait,
                   bool reading_only) {
  LockOutcome outcome = LockOutcome::kHeldElsewhere;
  uint16_t code = kNoFailure;
  if (lock.taken) return true;
  if (!lock.begun) {
    lock.begun = true;
    lock.reading_only = reading_only;
    lock.deadline = host::MonotonicMilliseconds() + longest_wait;
    code = TryFirst(pointer.name, &outcome);
  } else if (lock.kind == LockKind::kNone) {
    outcome = LockOutcome::kNoneOffered;
  } else if (lock.kind == LockKind::kMissing) {
    code = LookForPointerMadeMeanwhile(pointer, &outcome);
  } else {
    int64_t left = lock.deadline - host::MonotonicMilliseconds();
    if (left <= 0) {
      RecordFailure(kAccessDenied);
      return false;
    }
    bool not_kept = false;
    int slice = kLockSliceMilliseconds;
    // Tries pause a little longer each time, so that a board let go is
    // soon taken and a long wait costs few calls to a server.
    if (lock.wait == LockWait::kTries) {
      slice = lock.pause;
      lock.pause = std::min(lock.pause * 2, kLockSliceMilliseconds);
    }
    code = CallLock(left < slice ? static_cast<int>(left) : slice, &outcome,
                    &not_kept);
  }
  if (code != kNoFailure) {
    RecordFailure(code);
    return false;
  }
  if (outcome == LockOutcome::kNoneOffered) {
    host::WarnNoBoardLock(lock.folder_unreadable);
    lock.taken = true;
    return true;
  }
  if (outcome == LockOutcome::kHeldElsewhere) return false;
  // No pointer to hold: the run goes on, and looks once more before it
  // reads the pointer.
  if (lock.kind == LockKind::kMissing) {
    lock.taken = lock.looked_again;
    return true;
  }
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
  // locked, whatever the name may meanwhile be given to; a client's caches
  // may hold an older pointer than the server's, so there it is read
  // afresh.
  if (lock.kind == LockKind::kPointer)
    streams::BindToOpenFile(pointer, lock.pointer,
                            lock.shared ? lock.write_code : kNoFailure,
                            lock.on_server);
  lock.taken = true;
  return true;
}

void ResetBoardTurn() { lock = decltype(lock){}; }

}  // namespace rotation
