// The lock that keeps the runs of one board apart, taken before the run
// touches a file and held to its end.
#ifndef STREAMS_BOARD_LOCK_H_
#define STREAMS_BOARD_LOCK_H_

#include <cstdint>

#include "streams/file_handle.h"
#include "streams/host_files.h"

namespace streams {

// Nodes of a board may start together: each run waits its turn, long enough
// for any run that is making progress, not for one stalled on a terminal.
// The tests' own build of the program sets a shorter wait, so that a test
// of the bound need not sit through it.
#ifndef DICTUMBOX_LONGEST_LOCK_WAIT_MS
#define DICTUMBOX_LONGEST_LOCK_WAIT_MS 10000
#endif
constexpr int kLongestLockWaitMilliseconds = DICTUMBOX_LONGEST_LOCK_WAIT_MS;
// A wait hands back this often, so that the break key is answered at once;
// a lock let go meanwhile is taken the moment it is free.
constexpr int kLockSliceMilliseconds = 10;
// The board's lock on the pointer file: one byte far past anything it
// holds, so that it bars no read or write (Windows' locks do) and is
// carried by network file systems to every node. A run that may only read
// the pointer takes a shared hold of the same byte.
constexpr int64_t kLockedByteOffset = int64_t{1} << 30;

// One step of the wait for the board: true once the run has its turn, or
// where no lock can be had at all (then said on standard error). The wait
// began at the first call and is measured by the clock; past longest_wait
// milliseconds, a board still held is recorded as refused access (5), as is
// any failure of the lock itself with its own code.
bool TakeBoardTurn(const char* pointer_name, int longest_wait);

// Once the run has its turn, its streams read and write the pointer through
// the very file it holds locked, whatever the name now leads to: true when
// name is that file's, with *code the outcome of the open.
bool OpenLockedPointer(const char* name, Access access, FileHandle* handle,
                       uint16_t* code);

// Sets the lock back as a process starts with it: nothing decided, held or
// waited for. A run never calls it; a test process that makes run after
// run inside itself does, between them.
void ResetBoardLock();

// What the host's lock offers, one platform file each. Every call that
// fails says whether the failure means "no such lock on this file system"
// (*not_kept), the one answer on a first try that lets the run take the
// next kind; waits last about milliseconds at most, none at 0.
enum class LockOutcome : uint8_t { kTaken, kHeldElsewhere, kNoneOffered };
// The one byte of the pointer, held by the open file itself so that the
// run's other handles of it leave the lock in place.
uint16_t LockPointerByte(FileHandle pointer, bool shared, int milliseconds,
                         LockOutcome* outcome, bool* not_kept);
// The folder's own lock, local to this machine, where the pointer can have
// none.
uint16_t LockFolder(int milliseconds, LockOutcome* outcome, bool* not_kept);
void WarnNoBoardLock();
// For a signal that ends the run while the terminal keeps it a moment
// longer: async-signal-safe, lets go of whatever lock the run holds, so
// that the board's next run need not wait on this one's terminal. POSIX
// only.
void LetGoOfBoardAtOnce();
int64_t MonotonicMilliseconds();

}  // namespace streams

#endif  // STREAMS_BOARD_LOCK_H_
