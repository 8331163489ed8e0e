// The board's lock on POSIX: an open file's record lock on the pointer, or
// the folder's flock, each waited for in a blocking call that a timer of
// the run's own cuts into slices.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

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

// What the lock keeps for the whole run: the timer that cuts a wait into
// slices, made at the first wait; what the signal it rings with did before
// the wait (the console ends the run on it), which the wait hands on and
// puts back after; the folder, opened at its first lock; and the pointer
// whose byte the run holds, for a signal's handler to let go.
struct PosixLock {
  timer_t slice_timer = {};
  bool slice_timer_made = false;
  struct sigaction before_wait = {};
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

// Arms the timer for a wait, or disarms it at 0 and puts the signal's
// handling back.
bool ArmSliceTimer(int milliseconds) {
  if (milliseconds > 0) {
    struct sigaction action = {};
    action.sa_sigaction = OnSliceEnd;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: the lock call must come back when the slice ends.
    action.sa_flags = SA_SIGINFO;
    if (sigaction(SIGRTMIN, &action, &state.before_wait) != 0) return false;
  }
  itimerspec when = {};
  when.it_value.tv_sec = milliseconds / 1000;
  when.it_value.tv_nsec = (milliseconds % 1000) * 1000000L;
  // Again each slice: an alarm that rang just before the call began would
  // otherwise leave the call waiting for ever.
  when.it_interval = when.it_value;
  timer_settime(state.slice_timer, 0, &when, nullptr);
  if (milliseconds == 0) sigaction(SIGRTMIN, &state.before_wait, nullptr);
  return true;
}

// Makes one lock call, waiting where milliseconds is above 0; "held" is
// the call's own answer for a lock another open file has.
template <typename Call>
uint16_t CallWithin(int milliseconds, Call call, bool held_error(int),
                    LockOutcome* outcome, bool* not_kept) {
  bool wait = milliseconds > 0;
  if (wait && (!MakeSliceTimer() || !ArmSliceTimer(milliseconds)))
    return CodeForLastError(true);
  int result = wait ? call(true) : Retrying([&] { return call(false); });
  int error = errno;
  if (wait) ArmSliceTimer(0);
  *outcome = LockOutcome::kTaken;
  if (result == 0) return kNoFailure;
  *outcome = LockOutcome::kHeldElsewhere;
  if (held_error(error) || (wait && error == EINTR)) return kNoFailure;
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

}  // namespace

uint16_t LockPointerByte(FileHandle pointer, bool shared, int milliseconds,
                         LockOutcome* outcome, bool* not_kept) {
  struct flock byte = LockedByte(shared ? F_RDLCK : F_WRLCK);
  uint16_t code = CallWithin(
      milliseconds,
      [&](bool wait) {
        struct flock asked = byte;
        return fcntl(static_cast<int>(pointer),
                     wait ? F_OFD_SETLKW : F_OFD_SETLK, &asked);
      },
      [](int error) { return error == EAGAIN || error == EACCES; }, outcome,
      not_kept);
  if (code == kNoFailure && *outcome == LockOutcome::kTaken)
    state.locked_pointer = static_cast<int>(pointer);
  return code;
}

uint16_t LockFolder(int milliseconds, LockOutcome* outcome, bool* not_kept) {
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
      milliseconds,
      [](bool wait) {
        return flock(state.folder, LOCK_EX | (wait ? 0 : LOCK_NB));
      },
      [](int error) { return error == EWOULDBLOCK; }, outcome, not_kept);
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
