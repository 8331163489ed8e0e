// The board's lock on POSIX: an open file's record lock on the pointer, or
// the folder's flock, each waited for in a blocking call that a timer of
// the run's own cuts into slices, or by tries that never block.
#include <errno.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "host/failure_codes.h"
#include "host/lock.h"
#include "host/platform.h"
#include "host/retrying-posix.h"

namespace host::platform {
namespace {

constexpr char kNoLockWarning[] =
    "dictumbox: this board's file system keeps no locks; runs started "
    "together are not kept apart\n";
constexpr char kUnreadableFolderWarning[] =
    "dictumbox: this board's file system keeps no record locks and its "
    "folder may not be read to be locked instead; runs started together are "
    "not kept apart\n";
constexpr char kLocalLocksWarning[] =
    "dictumbox: this board's file system (%s) keeps its locks on each "
    "machine; runs on other machines are not kept apart\n";

// The file system types that statfs names and linux/magic.h leaves out.
constexpr uint32_t kZfsMagic = 0x2fc12fc1;
constexpr uint32_t kBcachefsMagic = 0xca451a4e;
constexpr uint32_t kJfsMagic = 0x3153464a;
constexpr uint32_t kExfatMagic = 0x2011bab0;
constexpr uint32_t kFuseMagic = 0x65735546;
// File systems whose locks this kernel keeps itself and whose reads its own
// caches answer truly (ext2 and ext3 share ext4's). Any other, FUSE and the
// network file systems among them, sends its lock calls to a server.
constexpr uint32_t kLocalFileSystems[] = {
    EXT4_SUPER_MAGIC, XFS_SUPER_MAGIC,      BTRFS_SUPER_MAGIC,
    TMPFS_MAGIC,      RAMFS_MAGIC,          OVERLAYFS_SUPER_MAGIC,
    F2FS_SUPER_MAGIC, REISERFS_SUPER_MAGIC, MSDOS_SUPER_MAGIC,
    kZfsMagic,        kBcachefsMagic,       kJfsMagic,
    kExfatMagic,
};
// FUSE file systems whose locks stay in each client's kernel, as their
// subtype in the mount table names them.
constexpr const char* kLocalLockFuse[] = {"sshfs", "smbnetfs"};
constexpr char kFuseTypePrefix[] = "fuse.";
// The mount table is read a piece at a time; a line longer than this
// (a path of several thousand bytes) is passed over.
constexpr int kMountLineCapacity = 4096;
constexpr int kMountTypeCapacity = 64;

// What the lock keeps for the whole run: the timer that cuts a wait into
// slices, made at the first wait; what the signal it rings with did before
// the wait (the console ends the run on it) and the mask the wait found,
// which the wait hands on and puts back after; the folder, opened at its
// first lock; and the pointer whose byte the run holds, for a signal's
// handler to let go.
struct PosixLock {
  timer_t slice_timer = {};
  bool slice_timer_made = false;
  struct sigaction before_wait = {};
  sigset_t mask_before_wait = {};
  int folder = -1;
  int locked_pointer = -1;
};
PosixLock state;

// The slice's alarm only cuts the wait short; the same signal sent by
// anyone else does what it did before the wait.
void OnSliceEnd(int number, siginfo_t* info, void* context) {
  if (info->si_code == SI_TIMER) return;
  if ((state.before_wait.sa_flags & SA_SIGINFO) != 0) {
    state.before_wait.sa_sigaction(number, info, context);
  } else if (state.before_wait.sa_handler == SIG_DFL) {
    // Taken as soon as this handler returns, with its default.
    signal(number, SIG_DFL);
    raise(number);
  } else if (state.before_wait.sa_handler != SIG_IGN) {
    state.before_wait.sa_handler(number);
  }
}

bool MakeSliceTimer() {
  if (state.slice_timer_made) return true;
  sigevent event = {};
  event.sigev_notify = SIGEV_SIGNAL;
  event.sigev_signo = SIGRTMIN;
  state.slice_timer_made =
      timer_create(CLOCK_MONOTONIC, &event, &state.slice_timer) == 0;
  return state.slice_timer_made;
}

bool SetSliceTimer(int milliseconds) {
  itimerspec when = {};
  when.it_value.tv_sec = milliseconds / 1000;
  when.it_value.tv_nsec = (milliseconds % 1000) * 1000000L;
  // Again each slice: an alarm that rang just before the call began would
  // otherwise leave the call waiting for ever.
  when.it_interval = when.it_value;
  return timer_settime(state.slice_timer, 0, &when, nullptr) == 0;
}

// Puts the signal's handling and the mask back as the wait found them.
void PutSignalBack() {
  sigaction(SIGRTMIN, &state.before_wait, nullptr);
  sigprocmask(SIG_SETMASK, &state.mask_before_wait, nullptr);
}

// Arms the timer for one blocking call, the wait's signal let through
// whatever mask the run was started with; false, with nothing changed,
// where no timer can be had.
bool StartSlice(int milliseconds) {
  if (!MakeSliceTimer()) return false;
  struct sigaction action = {};
  action.sa_sigaction = OnSliceEnd;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: the lock call must come back when the slice ends.
  action.sa_flags = SA_SIGINFO;
  if (sigaction(SIGRTMIN, &action, &state.before_wait) != 0) return false;
  sigset_t own;
  sigemptyset(&own);
  sigaddset(&own, SIGRTMIN);
  sigprocmask(SIG_UNBLOCK, &own, &state.mask_before_wait);
  if (SetSliceTimer(milliseconds)) return true;
  PutSignalBack();
  return false;
}

// False where the timer would not stop: its handler stays, so that its
// rings cut nothing and end nothing, and the run waits by tries from then.
bool EndSlice() {
  if (!SetSliceTimer(0)) {
    sigprocmask(SIG_SETMASK, &state.mask_before_wait, nullptr);
    return false;
  }
  PutSignalBack();
  return true;
}

// A lock call that no signal can interrupt: every signal waits for its
// end, and the mask the run had is put back after it, the call's errno
// kept.
sigset_t HoldSignals() {
  sigset_t all, before;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &before);
  return before;
}

void PutMaskBack(const sigset_t& before) {
  int error = errno;
  sigprocmask(SIG_SETMASK, &before, nullptr);
  errno = error;
}

// The pause between two tries; a signal (the break key) ends it early.
void Pause(int milliseconds) {
  timespec pause = {milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  clock_nanosleep(CLOCK_MONOTONIC, 0, &pause, nullptr);
}

// Makes one lock call, waiting where milliseconds is above 0; "held" is
// the call's own answer for a lock another open file has.
template <typename Call>
uint16_t CallWithin(int milliseconds, LockWait* wait, Call call,
                    bool held_error(int), LockOutcome* outcome,
                    bool* not_kept) {
  bool blocking = milliseconds > 0 && *wait == LockWait::kBlockingSlices;
  if (blocking && !StartSlice(milliseconds)) {
    *wait = LockWait::kTries;
    blocking = false;
  }
  if (milliseconds > 0 && !blocking) Pause(milliseconds);
  int result = 0;
  if (blocking) {
    result = call(true);
  } else {
    sigset_t before = HoldSignals();
    result = Retrying([&] { return call(false); });
    PutMaskBack(before);
  }
  int error = errno;
  if (blocking && !EndSlice()) *wait = LockWait::kTries;
  *outcome = LockOutcome::kTaken;
  if (result == 0) return kNoFailure;
  *outcome = LockOutcome::kHeldElsewhere;
  if (held_error(error) || (blocking && error == EINTR)) return kNoFailure;
  *not_kept = error == EINVAL || error == EOPNOTSUPP;
  errno = error;
  return CodeForLastError(true);
}

// The pointer's one locked byte, in the kind of hold asked for.
struct flock LockedByte(short type) {
  struct flock byte = {};
  byte.l_type = type;
  byte.l_whence = SEEK_SET;
  byte.l_start = static_cast<off_t>(kLockedByteOffset);
  byte.l_len = 1;
  return byte;
}

// Whether a line of the mount table ("ID PARENT MAJOR:MINOR ROOT MOUNT ...
// - TYPE SOURCE ...") is the device's mount, with its type.
bool IsMountOf(const char* line, dev_t device,
               char (&type)[kMountTypeCapacity]) {
  unsigned id = 0, parent = 0, major_number = 0, minor_number = 0;
  const char* separator = std::strstr(line, " - ");
  return std::sscanf(line, "%u %u %u:%u", &id, &parent, &major_number,
                     &minor_number) == 4 &&
         major_number == major(device) && minor_number == minor(device) &&
         separator != nullptr && std::sscanf(separator + 3, "%63s", type) == 1;
}

// The file system type of the mount whose device is the folder's; false
// where the mount table has none.
bool MountType(dev_t device, char (&type)[kMountTypeCapacity]) {
  int table = Retrying(
      [] { return open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC); });
  if (table < 0) return false;
  static char lines[kMountLineCapacity + 1];
  int held = 0;
  // The rest of a line too long to hold is passed over.
  bool passing_over = false;
  bool found = false;
  ssize_t got = 0;
  while (!found && (got = Retrying([&] {
                      return read(
                          table, lines + held,
                          static_cast<size_t>(kMountLineCapacity - held));
                    })) > 0) {
    held += static_cast<int>(got);
    lines[held] = '\0';
    char* start = lines;
    for (char* end = std::strchr(start, '\n'); end != nullptr && !found;
         end = std::strchr(start, '\n')) {
      *end = '\0';
      found = !passing_over && IsMountOf(start, device, type);
      passing_over = false;
      start = end + 1;
    }
    held -= static_cast<int>(start - lines);
    std::memmove(lines, start, static_cast<size_t>(held));
    if (held == kMountLineCapacity) {
      held = 0;
      passing_over = true;
    }
  }
  close(table);
  return found;
}

}  // namespace

uint16_t LockPointerByte(FileHandle pointer, bool shared, int milliseconds,
                         LockWait* wait, LockOutcome* outcome, bool* not_kept) {
  struct flock byte = LockedByte(shared ? F_RDLCK : F_WRLCK);
  uint16_t code = CallWithin(
      milliseconds, wait,
      [&](bool blocking) {
        struct flock asked = byte;
        return fcntl(static_cast<int>(pointer),
                     blocking ? F_OFD_SETLKW : F_OFD_SETLK, &asked);
      },
      [](int error) { return error == EAGAIN || error == EACCES; }, outcome,
      not_kept);
  if (code == kNoFailure && *outcome == LockOutcome::kTaken)
    state.locked_pointer = static_cast<int>(pointer);
  return code;
}

uint16_t LockFolder(int milliseconds, LockWait* wait, LockOutcome* outcome,
                    bool* not_kept) {
  if (state.folder < 0)
    state.folder =
        Retrying([] { return open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  // A folder the run may only search cannot be opened to be locked, which
  // is no failure of the run; out of handles, or any other failure, is.
  if (state.folder < 0 && (errno == EACCES || errno == EPERM)) {
    *outcome = LockOutcome::kFolderUnreadable;
    return kNoFailure;
  }
  if (state.folder < 0) return CodeForLastError(false);
  return CallWithin(
      milliseconds, wait,
      [](bool blocking) {
        return flock(state.folder, LOCK_EX | (blocking ? 0 : LOCK_NB));
      },
      [](int error) { return error == EWOULDBLOCK; }, outcome, not_kept);
}

void LetGoOfPointerLock(FileHandle pointer) {
  struct flock byte = LockedByte(F_UNLCK);
  sigset_t before = HoldSignals();
  if (state.locked_pointer == static_cast<int>(pointer))
    state.locked_pointer = -1;
  fcntl(static_cast<int>(pointer), F_OFD_SETLK, &byte);
  close(static_cast<int>(pointer));
  PutMaskBack(before);
}

bool LocksInThisKernel(FileHandle file) {
  struct statfs system;
  int result = Retrying([&] {
    return file == kNoHandle ? statfs(".", &system)
                             : fstatfs(static_cast<int>(file), &system);
  });
  // Unknown is taken for a server's: its waits are the ones that never
  // hang.
  if (result != 0) return false;
  for (uint32_t type : kLocalFileSystems)
    if (static_cast<uint32_t>(system.f_type) == type) return true;
  return false;
}

void WarnWhereLocksStayLocal() {
  struct statfs system;
  struct stat board;
  if (Retrying([&] { return statfs(".", &system); }) != 0 ||
      static_cast<uint32_t>(system.f_type) != kFuseMagic ||
      Retrying([&] { return stat(".", &board); }) != 0)
    return;
  char type[kMountTypeCapacity];
  if (!MountType(board.st_dev, type)) return;
  for (const char* name : kLocalLockFuse) {
    if (std::strncmp(type, kFuseTypePrefix, sizeof kFuseTypePrefix - 1) != 0 ||
        std::strcmp(type + sizeof kFuseTypePrefix - 1, name) != 0)
      continue;
    char warning[sizeof kLocalLocksWarning + kMountTypeCapacity];
    int length =
        std::snprintf(warning, sizeof warning, kLocalLocksWarning, name);
    ssize_t ignored =
        write(STDERR_FILENO, warning, static_cast<size_t>(length));
    (void)ignored;
  }
}

// The pointer's other handles share its open file, so closing one would
// keep the lock: the byte is unlocked outright.
void LetGoOfBoardAtOnce() {
  if (state.locked_pointer >= 0) {
    struct flock byte = LockedByte(F_UNLCK);
    fcntl(state.locked_pointer, F_OFD_SETLK, &byte);
  }
  if (state.folder >= 0) flock(state.folder, LOCK_UN);
}

void WarnNoBoardLock(bool folder_unreadable) {
  const char* words =
      folder_unreadable ? kUnreadableFolderWarning : kNoLockWarning;
  size_t length = folder_unreadable ? sizeof kUnreadableFolderWarning - 1
                                    : sizeof kNoLockWarning - 1;
  ssize_t ignored = write(STDERR_FILENO, words, length);
  (void)ignored;
}

int64_t MonotonicMilliseconds() {
  timespec now = {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
}

}  // namespace host::platform
