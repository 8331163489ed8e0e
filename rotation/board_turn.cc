// The wait for the board's turn over the host's lock calls: which lock the
// board's file system keeps, decided once, a lock that follows the
// pointer's name, and the board's files another program holds open.
#include "rotation/board_turn.h"

#include <algorithm>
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
  // Which lock the board's file system keeps is decided by the first look
  // at the pointer; a pointer another program holds open decides nothing
  // yet.
  bool decided = false;
  // The lock is the run's (or it goes on without one) and only the display
  // file, held open by another program, is still waited for.
  bool board_held = false;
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
  // A run that only reads (a check of the board) takes the shared hold at
  // once, and waits for no file held open: reading shares with any holder.
  bool reading_only = false;
  // The file the run writes, which another program may hold open; empty
  // for a run that writes none.
  char display[streams::kLongestStreamName + 1] = {};
  // The board's file system sends its lock calls to a server (FUSE, a
  // network file system), and its client caches what it reads.
  bool on_server = false;
  // Chosen once from that: the blocking wait where this kernel keeps the
  // locks, tries elsewhere and where no timer can be had.
  LockWait wait = LockWait::kBlockingSlices;
  int pause = kFirstPauseMilliseconds;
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

// Decides which lock the board's file system keeps, and tries it without
// waiting; only a pointer held open is waited for, about milliseconds.
uint16_t TryFirst(const char* pointer_name, int milliseconds,
                  LockOutcome* outcome) {
  bool not_kept = false;
  bool held = false;
  uint16_t code = OpenPointer(pointer_name, milliseconds, &lock.pointer,
                              &lock.shared, &held);
  if (held) {
    *outcome = LockOutcome::kHeldElsewhere;
    return kNoFailure;
  }
  lock.decided = true;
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
  lock.pointer = named;
  lock.shared = shared;
  lock.decided = !held;
  if (!held) host::ModelNewFilesOn(named);
  *moved = true;
  return kNoFailure;
}

// A run that found no pointer looks again before it reads one: a pointer
// the SysOp has made meanwhile is the board's turn to wait for, as at the
// first try; one still missing is missing for the rest of the run, so that
// the pointer stream stops where it opens it without looking again.
uint16_t LookForPointerMadeMeanwhile(streams::TextStream& pointer,
                                     int milliseconds, LockOutcome* outcome) {
  bool held = false;
  uint16_t code = OpenPointer(pointer.name, milliseconds, &lock.pointer,
                              &lock.shared, &held);
  if (held) {
    *outcome = LockOutcome::kHeldElsewhere;
    return kNoFailure;
  }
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

// One step of the lock's part of the turn, about milliseconds at most:
// the first look at the pointer (again, while another program holds it
// open), the lock, or the look for a pointer made meanwhile.
uint16_t LockStep(streams::TextStream& pointer, int milliseconds,
                  LockOutcome* outcome) {
  if (!lock.decided) return TryFirst(pointer.name, milliseconds, outcome);
  if (lock.kind == LockKind::kNone) {
    *outcome = LockOutcome::kNoneOffered;
    return kNoFailure;
  }
  if (lock.kind == LockKind::kMissing)
    return LookForPointerMadeMeanwhile(pointer, milliseconds, outcome);
  bool not_kept = false;
  return CallLock(milliseconds, outcome, &not_kept);
}

// Something is still held: waited for once more, or, past the bound,
// refused.
bool StillHeld(bool past_the_bound) {
  if (past_the_bound) RecordFailure(kAccessDenied);
  return false;
}

// One step of the lock's part of the turn: true once the board is the
// run's (or it goes on without a lock); false while it is still held, or
// with a failure recorded.
bool TakeLockPart(streams::TextStream& pointer, int milliseconds,
                  bool past_the_bound) {
  LockOutcome outcome = LockOutcome::kHeldElsewhere;
  uint16_t code = LockStep(pointer, milliseconds, &outcome);
  if (code == kNoFailure && outcome == LockOutcome::kHeldElsewhere)
    return StillHeld(past_the_bound);
  if (code == kNoFailure && outcome == LockOutcome::kNoneOffered)
    host::WarnNoBoardLock(lock.folder_unreadable);
  // The name may have been given to a new file while this run waited: the
  // turn is the new file's to give.
  bool moved = false;
  if (code == kNoFailure) code = FollowPointerName(pointer.name, &moved);
  if (code != kNoFailure) RecordFailure(code);
  return code == kNoFailure && !moved;
}

}  // namespace

bool TakeBoardTurn(streams::TextStream& pointer, const char* display_name,
                   int longest_wait, bool reading_only) {
  if (lock.taken) return true;
  int slice = 0;
  bool past_the_bound = false;
  if (!lock.begun) {
    lock.begun = true;
    lock.reading_only = reading_only;
    lock.deadline = host::MonotonicMilliseconds() + longest_wait;
    if (display_name != nullptr)
      std::strncpy(lock.display, display_name, streams::kLongestStreamName);
  } else {
    int64_t left = lock.deadline - host::MonotonicMilliseconds();
    past_the_bound = left <= 0;
    slice = kLockSliceMilliseconds;
    // Tries pause a little longer each time, so that a board let go is
    // soon taken and a long wait costs few calls to a server.
    if (lock.wait == LockWait::kTries) {
      slice = lock.pause;
      lock.pause = std::min(lock.pause * 2, kLockSliceMilliseconds);
    }
    slice =
        past_the_bound ? 0 : static_cast<int>(std::min<int64_t>(left, slice));
  }
  if (!lock.board_held) {
    if (!TakeLockPart(pointer, slice, past_the_bound)) return false;
    lock.board_held = true;
    // This step's wait, if any, was the lock's.
    slice = 0;
  }
  // The board is the run's; the display file is waited for under its lock.
  if (lock.display[0] != '\0' &&
      host::HeldOpenElsewhere(lock.display, Access::kEmpty, slice))
    return StillHeld(past_the_bound);
  lock.board_held = false;
  // Its streams read and write the pointer through the very file it holds
  // locked, whatever the name may meanwhile be given to; a client's caches
  // may hold an older pointer than the server's, so there it is read
  // afresh.
  if (lock.kind == LockKind::kPointer)
    streams::BindToOpenFile(pointer, lock.pointer,
                            lock.shared ? lock.write_code : kNoFailure,
                            lock.on_server);
  // No pointer to hold: the run goes on, and looks once more before it
  // reads the pointer.
  lock.taken = lock.kind != LockKind::kMissing || lock.looked_again;
  return true;
}

void ResetBoardTurn() { lock = decltype(lock){}; }

}  // namespace rotation
