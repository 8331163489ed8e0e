// The process's standard output and exit on POSIX.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include "host/platform.h"

namespace host::platform {

void KeepStandardHandlesOpen() {
  for (int handle = STDIN_FILENO; handle <= STDERR_FILENO; ++handle) {
    if (fcntl(handle, F_GETFD) >= 0 || errno != EBADF) continue;
    // The lowest free number is the one closed.
    if (open("/dev/null", O_RDWR | O_NOCTTY) < 0) return;
  }
}

namespace {

sigset_t before_hold;

}  // namespace

void HoldEnds() {
  sigset_t all;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &before_hold);
}

void ReleaseEnds() { sigprocmask(SIG_SETMASK, &before_hold, nullptr); }

FileHandle StandardOutputHandle() { return STDOUT_FILENO; }

FileHandle StandardErrorHandle() { return STDERR_FILENO; }

void HoldOwnWindowOpen(int) {}

void EndProcess(int status) { _exit(status); }

}  // namespace host::platform
