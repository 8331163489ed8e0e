// POSIX terminal calls behind the console: /dev/tty, termios and signals.
#include "console/terminal.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "streams/run_end.h"

namespace console {
namespace {

constexpr TerminalSize kPcScreen = {80, 25};
// The pen goes back to the terminal's own colours for the shell prompt.
constexpr char kDefaultPen[] = "\x1b[0m";

int terminal = -1;
termios saved_modes;
volatile std::sig_atomic_t needs_restore = 0;
volatile std::sig_atomic_t* break_pending = nullptr;

void OnBreakKey(int) { *break_pending = 1; }

void OnTermination(int) {
  RestoreTerminal();
  streams::BreakStopAtOnce();
}

void Handle(int signal_number, void (*handler)(int)) {
  struct sigaction action = {};
  action.sa_handler = handler;
  // A signal must never make a file operation fail.
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
}

}  // namespace

bool OpenTerminal() {
  int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  // A run in the background must neither stop on the terminal nor draw over
  // the program in the foreground: it runs as with no terminal.
  if (tcgetpgrp(fd) != getpgrp() || tcgetattr(fd, &saved_modes) != 0) {
    close(fd);
    return false;
  }
  terminal = fd;
  termios run_modes = saved_modes;
  // Typed keys and the terminal's own "^C" would move the cursor behind the
  // console's back; and a break must not throw away output not yet shown.
  run_modes.c_lflag &= static_cast<tcflag_t>(~ECHO);
  run_modes.c_lflag |= NOFLSH;
  needs_restore = 1;
  tcsetattr(terminal, TCSANOW, &run_modes);
  return true;
}

TerminalSize SizeOfTerminal() {
  winsize size = {};
  if (terminal < 0 || ioctl(terminal, TIOCGWINSZ, &size) != 0 ||
      size.ws_col == 0 || size.ws_row == 0)
    return kPcScreen;
  return {size.ws_col, size.ws_row};
}

void SendToTerminal(const uint8_t* bytes, int count) {
  while (terminal >= 0 && count > 0) {
    ssize_t taken = write(terminal, bytes, static_cast<size_t>(count));
    if (taken < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (taken <= 0) return;  // the terminal hung up: the screen is gone
    bytes += taken;
    count -= static_cast<int>(taken);
  }
}

void DiscardTypedKeys() {
  if (terminal >= 0) tcflush(terminal, TCIFLUSH);
}

void RestoreTerminal() {
  if (terminal < 0) return;
  if (needs_restore) {
    needs_restore = 0;
    ssize_t ignored = write(terminal, kDefaultPen, sizeof kDefaultPen - 1);
    (void)ignored;
    // Everything written is already in the terminal's queue; waiting for it
    // to drain could hang on a terminal stopped by flow control.
    tcsetattr(terminal, TCSANOW, &saved_modes);
  }
}

void InstallBreakKeys(volatile std::sig_atomic_t* pending) {
  break_pending = pending;
  Handle(SIGINT, OnBreakKey);
  Handle(SIGTERM, OnTermination);
  Handle(SIGHUP, OnTermination);
  // A file-size limit is then a short write (status 101), not a kill, and a
  // closed standard output cannot kill the fatal stop's message.
  Handle(SIGXFSZ, SIG_IGN);
  Handle(SIGPIPE, SIG_IGN);
}

void RemoveBreakKey() { Handle(SIGINT, SIG_IGN); }

}  // namespace console
