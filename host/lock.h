// The board's lock as the host offers it: a byte of the pointer held by the
// open file, or the folder's own lock, and the clock a wait is measured by;
// each call goes to the host installed (host.h).
#ifndef HOST_LOCK_H_
#define HOST_LOCK_H_

#include <cstdint>

#include "host/file_handle.h"

namespace host {

// Nodes of a board may start together: each run waits its turn, long enough
// for any run that is making progress, not for one stalled on a terminal.
// The bound the real hosts give (host.h).
constexpr int kLongestLockWaitMilliseconds = 10000;
// The board's lock on the pointer file: one byte far past anything it
// holds, so that it bars no read or write (Windows' locks do) and is
// carried by network file systems to every node. A run that may only read
// the pointer takes a shared hold of the same byte.
constexpr int64_t kLockedByteOffset = int64_t{1} << 30;

// What the host's lock offers, one platform file each. Every call that
// fails says whether the failure means "no such lock on this file system"
// (*not_kept), the one answer on a first try that lets the run take the
// next kind; waits last about milliseconds at most, none at 0.
enum class LockOutcome : uint8_t {
  kTaken,
  kHeldElsewhere,
  kNoneOffered,
  // The folder may not be read (a drop folder the run may only search), so
  // it cannot be opened to be locked.
  kFolderUnreadable,
};
// How a call waits for a lock held elsewhere. Blocking slices: one lock
// call that a timer of the run's own cuts short, which hands the board on
// the moment it is let go. Tries: a pause, then a try that never blocks,
// made with every signal held off, as is every letting go; no timer runs.
// A FUSE or network file system's lock request that a signal interrupts
// can be left unanswered for good, the process stuck in the kernel.
// Where no timer can be had, the host turns *wait to tries.
enum class LockWait : uint8_t { kBlockingSlices, kTries };
// The one byte of the pointer, held by the open file itself so that the
// run's other handles of it leave the lock in place.
uint16_t LockPointerByte(FileHandle pointer, bool shared, int milliseconds,
                         LockWait* wait, LockOutcome* outcome, bool* not_kept);
// The folder's own lock, local to this machine, where the pointer can have
// none.
uint16_t LockFolder(int milliseconds, LockWait* wait, LockOutcome* outcome,
                    bool* not_kept);
// Lets go of the pointer's lock (a lock call too) and of the handle.
void LetGoOfPointerLock(FileHandle pointer);
// Whether the file's file system (the folder's, for kNoHandle) keeps its
// locks in this kernel and reads through its caches truly: the local file
// systems (ext4, xfs, btrfs, tmpfs, overlayfs and the like). FUSE and
// network file systems (NFS, SMB, Ceph), and any the host does not know,
// send their lock calls to a server and cache what they read.
bool LocksInThisKernel(FileHandle file);
// Said on standard error every time a run goes on unlocked, so that cron's
// mail or the journal shows it: the file system refused both kinds of lock,
// or it refused record locks and the folder may not be read to be locked
// in their place, each in words of its own.
void WarnNoBoardLock(bool folder_unreadable);
// Says so on standard error where the board's folder is on a file system
// whose locks stay on each machine (sshfs, smbnetfs): runs on two
// machines are never kept apart there.
void WarnWhereLocksStayLocal();
// Lets go of whatever lock the run holds, at once and by the lock itself
// (the run's other handles of the pointer would keep it), for a run that
// is done with the board but goes on a moment longer: a signal's end while
// the terminal takes its last bytes (async-signal-safe there), a normal
// end's last bytes, a wait for a key on Windows. The board's next run need
// not wait on it.
void LetGoOfBoardAtOnce();
int64_t MonotonicMilliseconds();

}  // namespace host

#endif  // HOST_LOCK_H_
