// The console on a POSIX terminal: /dev/tty, termios, the locale's
// character set, the screen model rendered as escape sequences, gathered
// writes and signals.
#include <errno.h>
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "console/screen.h"
#include "console/terminal.h"
#include "streams/host_files.h"
#include "streams/run_end.h"

namespace console {
namespace {

struct TerminalSize {
  int columns;
  int rows;
};

constexpr TerminalSize kPcScreen = {80, 25};
// The renderer takes a statement's buffer at a time.
constexpr int kRenderChunk = 128;
// How long a signal handler waits for the terminal to take its last bytes
// (the gathered row, the pen): long enough for a reader to drain it, short
// enough for a stopped terminal.
constexpr int kBriefWaitMilliseconds = 50;
constexpr int kBriefWaitTries = 4;
// A few rows of a wide screen; a row's end hands them over sooner.
constexpr int kGatheredCapacity = 4096;

// Signals whose default would end the run with the terminal left changed;
// each ends it at once with the break status instead (the real-time ones
// too). The program's own faults and aborts (SIGSEGV, SIGBUS, SIGFPE,
// SIGILL, SIGABRT, SIGTRAP, SIGSYS) keep their default, so that a crash is
// reported as one and not as a break.
constexpr int kEndingSignals[] = {
    SIGTERM,   SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,
    SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGXCPU, SIGSTKFLT,
};

int terminal = -1;
termios saved_modes;
termios run_modes;
volatile std::sig_atomic_t needs_restore = 0;
volatile std::sig_atomic_t in_use = 0;
volatile std::sig_atomic_t resumed = 0;
volatile std::sig_atomic_t* break_pending = nullptr;
uint8_t gathered[kGatheredCapacity];
int gathered_count = 0;
// How much of the gathered bytes the terminal has taken, kept up by the
// write loop itself, so that a stop or an ending signal hands over the
// rest.
int gathered_taken = 0;
Screen screen;
uint8_t rendered[RenderedCapacity(kRenderChunk)];
static_assert(kRenderedClearCapacity <= RenderedCapacity(kRenderChunk),
              "a clear is rendered into the same buffer");

void Handle(int signal_number, void (*handler)(int), int flags = 0,
            bool others_wait = false) {
  struct sigaction action = {};
  action.sa_handler = handler;
  // A signal must never make a file operation fail.
  action.sa_flags = SA_RESTART | flags;
  if (others_wait) {
    sigfillset(&action.sa_mask);
  } else {
    sigemptyset(&action.sa_mask);
  }
  sigaction(signal_number, &action, nullptr);
  // A mask the run was started with (a launcher's, passed on through exec)
  // must not hide a signal the run acts on.
  if (handler == SIG_IGN) return;
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, signal_number);
  sigprocmask(SIG_UNBLOCK, &one, nullptr);
}

// A signal the run was started with ignored stays ignored, as Unix
// programs keep it: nohup's SIGHUP, the SIGINT and SIGQUIT of a script's
// "dictumbox &", on which a board's event runner may rely.
void HandleUnlessIgnored(int signal_number, void (*handler)(int), int flags = 0,
                         bool others_wait = false) {
  struct sigaction before = {};
  if (sigaction(signal_number, nullptr, &before) == 0 &&
      before.sa_handler == SIG_IGN)
    return;
  Handle(signal_number, handler, flags, others_wait);
}

// From a signal handler: a terminal stopped by flow control (Ctrl-S) must
// not hold the end or the stop for long, so the bytes wait a moment at most
// for room. Returns how many the terminal took.
size_t SendWaitingBriefly(const uint8_t* bytes, size_t count) {
  size_t sent = 0;
  for (int tries = 0; sent < count && tries < kBriefWaitTries; ++tries) {
    pollfd room = {terminal, POLLOUT, 0};
    if (poll(&room, 1, kBriefWaitMilliseconds) <= 0) continue;
    ssize_t taken = write(terminal, bytes + sent, count - sent);
    if (taken > 0) sent += static_cast<size_t>(taken);
  }
  return sent;
}

// From a signal handler, before the end or the stop: output held by Ctrl-S
// is restarted, as the kernel does for Ctrl-C, and what the console has
// rendered but not yet handed over goes to the terminal, so that the screen
// is never behind the display file and the cursor stands where the screen
// model has it.
void HandOverBriefly() {
  if (terminal < 0 || !in_use) return;
  // TCOON alone restarts only what TCOOFF stopped; after TCOOFF it also
  // lifts the stop that Ctrl-S put on.
  tcflow(terminal, TCOOFF);
  tcflow(terminal, TCOON);
  if (gathered_count > gathered_taken)
    gathered_taken += static_cast<int>(SendWaitingBriefly(
        gathered + gathered_taken,
        static_cast<size_t>(gathered_count - gathered_taken)));
}

// The modes are set without waiting for output to drain, and counted as
// restored only once they are: a second signal meanwhile must find them
// still to do.
void RestoreWaitingBriefly() {
  if (terminal < 0 || !needs_restore) return;
  if (in_use && !screen.plain)
    SendWaitingBriefly(reinterpret_cast<const uint8_t*>(kTerminalsOwnColours),
                       sizeof kTerminalsOwnColours - 1);
  tcsetattr(terminal, TCSANOW, &saved_modes);
  needs_restore = 0;
}

void OnBreakKey(int) { *break_pending = 1; }

void OnEndingSignal(int) {
  HandOverBriefly();
  RestoreWaitingBriefly();
  streams::BreakStopAtOnce();
}

void OnStop(int) {
  int saved_errno = errno;
  HandOverBriefly();
  RestoreWaitingBriefly();
  // Installed with SA_RESETHAND and SA_NODEFER: this raise stops the run at
  // once, as the key would have without the handler.
  raise(SIGTSTP);
  Handle(SIGTSTP, OnStop, SA_RESETHAND | SA_NODEFER);
  errno = saved_errno;
}

void OnContinue(int) {
  if (terminal < 0 || !in_use) return;
  int saved_errno = errno;
  if (tcgetpgrp(terminal) == getpgrp()) {
    if (!needs_restore) {
      tcsetattr(terminal, TCSANOW, &run_modes);
      needs_restore = 1;
      resumed = 1;
    }
  } else {
    // Continued with "bg": drawing now would land on the shell's screen or
    // stop the run on the terminal.
    in_use = 0;
  }
  errno = saved_errno;
}

// "UTF-8", "utf8", "ISO-8859-15", "iso885915": compared without case,
// dashes or underscores.
bool SameCodeset(const char* a, const char* b) {
  for (;;) {
    while (*a == '-' || *a == '_') ++a;
    while (*b == '-' || *b == '_') ++b;
    if (*a == '\0' || *a == '@' || *a == '.') return *b == '\0';
    char x = *a >= 'A' && *a <= 'Z' ? static_cast<char>(*a - 'A' + 'a') : *a;
    if (x != *b) return false;
    ++a;
    ++b;
  }
}

Charset CharsetOfCodeset(const char* codeset) {
  if (SameCodeset(codeset, "utf8")) return Charset::kUtf8;
  if (SameCodeset(codeset, "iso88591") || SameCodeset(codeset, "latin1"))
    return Charset::kLatin1;
  if (SameCodeset(codeset, "iso885915") || SameCodeset(codeset, "latin9"))
    return Charset::kLatin9;
  if (SameCodeset(codeset, "ibm437") || SameCodeset(codeset, "cp437"))
    return Charset::kCp437;
  return Charset::kAscii;
}

// The locale a terminal program goes by: the first of LC_ALL, LC_CTYPE and
// LANG that is set.
const char* LocaleName() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return value;
  }
  return "C";
}

TerminalSize SizeOfTerminal() {
  winsize size = {};
  if (terminal < 0 || ioctl(terminal, TIOCGWINSZ, &size) != 0 ||
      size.ws_col == 0 || size.ws_row == 0)
    return kPcScreen;
  return {size.ws_col, size.ws_row};
}

// A character set that is ASCII alone says nothing of the terminal: the
// C and POSIX locales, as in a bare container.
bool SaysNothingBeyondAscii(const char* codeset) {
  return *codeset == '\0' || SameCodeset(codeset, "ansix3") ||
         SameCodeset(codeset, "ascii") || SameCodeset(codeset, "usascii");
}

// An 8-bit set the locale names wins over the terminal's UTF-8 flag, which
// luit and GNU screen's 8-bit windows copy from the outer terminal; the
// flag decides only where the locale says nothing.
Charset TerminalCharset() {
  // With no terminal nothing is drawn, and the locale is not worth loading.
  if (terminal < 0) return Charset::kUtf8;
  const char* codeset = "";
  if (setlocale(LC_CTYPE, "") != nullptr) {
    codeset = nl_langinfo(CODESET);
  } else {
    // A locale that is named but not installed still names its set.
    const char* dot = std::strchr(LocaleName(), '.');
    if (dot != nullptr) codeset = dot + 1;
  }
  Charset charset;
  if (SaysNothingBeyondAscii(codeset)) {
    charset =
        (saved_modes.c_iflag & IUTF8) != 0 ? Charset::kUtf8 : Charset::kAscii;
  } else {
    charset = CharsetOfCodeset(codeset);
  }
  // Nothing else of the program may change with the locale.
  setlocale(LC_CTYPE, "C");
  return charset;
}

// The terminal's own write loop. Each write and the count of what it took
// are one step to a signal handler (all signals wait meanwhile), so that a
// handler that hands over the rest never sends a byte twice; and it stops
// as soon as the run may no longer draw (moved to the background with
// "bg", or the terminal hung up and takes nothing more).
void FlushTerminal() {
  sigset_t all, before;
  sigfillset(&all);
  while (terminal >= 0 && in_use && gathered_taken < gathered_count) {
    sigprocmask(SIG_BLOCK, &all, &before);
    ssize_t now = 0;
    if (in_use)
      now = write(terminal, gathered + gathered_taken,
                  static_cast<size_t>(gathered_count - gathered_taken));
    int error = errno;
    if (now > 0) gathered_taken += static_cast<int>(now);
    sigprocmask(SIG_SETMASK, &before, nullptr);
    if (now > 0) continue;
    if (now < 0 && (error == EAGAIN || error == EWOULDBLOCK)) {
      // A signal ends the wait, and the loop looks again whether to go on.
      pollfd room = {terminal, POLLOUT, 0};
      poll(&room, 1, -1);
    } else if (now == 0 || error != EINTR) {
      in_use = 0;
    }
  }
  gathered_count = 0;
  gathered_taken = 0;
}

void SendToTerminal(const uint8_t* bytes, int count) {
  while (terminal >= 0 && in_use && count > 0) {
    if (gathered_count == kGatheredCapacity) FlushTerminal();
    int room = kGatheredCapacity - gathered_count;
    int taken = count < room ? count : room;
    std::memcpy(gathered + gathered_count, bytes, static_cast<size_t>(taken));
    gathered_count += taken;
    bytes += taken;
    count -= taken;
  }
}

}  // namespace

void OpenTerminal() {
  // Writes to the terminal never wait inside write(2): the write loops
  // wait for room in poll(2) instead, so that a signal never interrupts a
  // write half done and the handler knows exactly what is left to send.
  int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return;
  // A run in the background must neither stop on the terminal nor draw over
  // the program in the foreground: it runs as with no terminal.
  if (tcgetpgrp(fd) != getpgrp() || tcgetattr(fd, &saved_modes) != 0) {
    close(fd);
    return;
  }
  terminal = fd;
  run_modes = saved_modes;
  // Typed keys and the terminal's own "^C" would move the cursor behind the
  // console's back; and a break must not throw away output not yet shown.
  run_modes.c_lflag &= static_cast<tcflag_t>(~ECHO);
  run_modes.c_lflag |= NOFLSH;
  TerminalSize size = SizeOfTerminal();
  screen = Screen{};
  screen.width = size.columns;
  screen.height = size.rows;
  screen.glyphs = GlyphsFor(TerminalCharset());
  const char* kind = std::getenv("TERM");
  screen.plain = kind != nullptr && std::strcmp(kind, "dumb") == 0;
  // On the PC a line feed keeps the column; a dumb terminal has no index
  // that would, so its plain LF must not become CR LF.
  if (screen.plain) run_modes.c_oflag &= static_cast<tcflag_t>(~ONLCR);
  needs_restore = 1;
  in_use = 1;
  tcsetattr(terminal, TCSANOW, &run_modes);
}

// A terminal cannot report the colour under its cursor: the screen keeps
// its fallback too.
uint8_t StartUpAttribute() { return kStartUpFallback; }

void ShowOnTerminal(uint8_t attribute, const uint8_t* bytes, int count) {
  if (terminal < 0 || !in_use) return;
  if (resumed) {
    // Back from Ctrl-Z: the shell left the cursor at the start of a row and
    // the terminal's own pen in force.
    resumed = 0;
    screen.column = 1;
    screen.pen = kNoPen;
  }
  int rows_moved = screen.rows_moved;
  while (count > 0) {
    int chunk = count < kRenderChunk ? count : kRenderChunk;
    SendToTerminal(rendered,
                   RenderBytes(screen, attribute, bytes, chunk, rendered));
    bytes += chunk;
    count -= chunk;
  }
  // A row at a time reaches the terminal: few writes, and never a row
  // half shown for long.
  if (screen.rows_moved != rows_moved) FlushTerminal();
}

void ClearTerminal(uint8_t attribute) {
  if (terminal < 0 || !in_use) return;
  SendToTerminal(rendered, RenderClear(screen, attribute, rendered));
}

void DiscardTypedKeys() {
  if (terminal >= 0 && in_use) tcflush(terminal, TCIFLUSH);
}

void RestoreTerminal() {
  if (terminal < 0) return;
  FlushTerminal();
  if (!needs_restore) return;
  // A run moved to the background still puts the modes back, and must not
  // stop on the terminal for it.
  sigset_t quiet, before;
  sigemptyset(&quiet);
  sigaddset(&quiet, SIGTTOU);
  sigprocmask(SIG_BLOCK, &quiet, &before);
  if (in_use && !screen.plain) {
    int taken = 0;
    streams::WriteAll(terminal,
                      reinterpret_cast<const uint8_t*>(kTerminalsOwnColours),
                      sizeof kTerminalsOwnColours - 1, &taken);
  }
  // Everything written is already in the terminal's queue; waiting for it
  // to drain could hang on a terminal stopped by flow control. A signal
  // while the pen waits for room finds the modes still to restore.
  tcsetattr(terminal, TCSANOW, &saved_modes);
  needs_restore = 0;
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

void InstallBreakKeys(volatile std::sig_atomic_t* pending) {
  break_pending = pending;
  HandleUnlessIgnored(SIGINT, OnBreakKey);
  // An ending signal's handler runs to its end: another signal meanwhile
  // waits, and the process ends before it is taken.
  for (int signal_number : kEndingSignals)
    HandleUnlessIgnored(signal_number, OnEndingSignal, 0, true);
  for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number)
    HandleUnlessIgnored(signal_number, OnEndingSignal, 0, true);
  HandleUnlessIgnored(SIGTSTP, OnStop, SA_RESETHAND | SA_NODEFER);
  Handle(SIGCONT, OnContinue);
  // A file-size limit is then a short write (status 101), not a kill, and a
  // closed standard output cannot kill the fatal stop's message.
  Handle(SIGXFSZ, SIG_IGN);
  Handle(SIGPIPE, SIG_IGN);
}

void RemoveBreakKey() { Handle(SIGINT, SIG_IGN); }

}  // namespace console
