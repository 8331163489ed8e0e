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
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "console/pc_screen.h"
#include "console/screen.h"
#include "console/terminal.h"
#include "host/lock.h"
#include "streams/run_end.h"

namespace console::platform {
namespace {

struct TerminalSize {
  int columns;
  int rows;
};

constexpr TerminalSize kPcScreen = {80, 25};
// The renderer takes a statement's buffer at a time.
constexpr int kRenderChunk = 128;
// A few rows of a wide screen; a row's end hands them over sooner. Each
// chunk is rendered straight into them, whole, so that what is gathered
// always ends where a chunk ends.
constexpr int kGatheredCapacity = 4096;
static_assert(RenderedCapacity(kRenderChunk) <= kGatheredCapacity &&
                  kRenderedClearCapacity <= kGatheredCapacity,
              "a chunk is rendered into the gathered bytes whole");
// How long a signal's handler waits at most for a terminal that takes no
// output now (Ctrl-S, a multiplexer that stopped reading, a slow reader)
// to take its last bytes, the gathered rows and the pen: the run ends
// within a second of a signal whatever the terminal does.
constexpr int kLongestSignalWaitMilliseconds = 800;
// What moves a dumb terminal's cursor along its row.
constexpr uint8_t kBlanks[] = "                                ";
constexpr int kBlankCount = sizeof kBlanks - 1;

// Signals whose default would end the run with the terminal left changed;
// each ends it at once with the break status instead (the real-time ones
// too). The program's own faults and aborts (SIGSEGV, SIGBUS, SIGFPE,
// SIGILL, SIGABRT, SIGTRAP, SIGSYS) keep their default, so that a crash is
// reported as one and not as a break.
constexpr int kEndingSignals[] = {
    SIGTERM,   SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,
    SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGXCPU, SIGSTKFLT,
};

// All that the terminal layer remembers. The signal handlers share it with
// the run's own flow: the words both change are read whole by a handler,
// and the count of bytes the terminal took changes only with every signal
// held off, or inside a handler.
struct TerminalState {
  int handle = -1;
  termios saved_modes = {};
  termios run_modes = {};
  // The modes were read once, when the run first had the terminal in the
  // foreground; they are what every end puts back.
  bool modes_known = false;
  // The run's modes are in force and must be put back.
  volatile std::sig_atomic_t modes_set = 0;
  // The run has the terminal's foreground and draws on it.
  volatile std::sig_atomic_t drawing = 0;
  // The terminal hung up: nothing is drawn again, whoever has it.
  volatile std::sig_atomic_t gone = 0;
  // Back in the foreground ("fg"): the shell left the cursor at the start
  // of a row and its own pen in force.
  volatile std::sig_atomic_t resumed = 0;
  // A SIGCONT came; a stop that returns without one did not happen.
  volatile std::sig_atomic_t continued = 0;
  volatile std::sig_atomic_t* break_pending = nullptr;
  uint8_t gathered[kGatheredCapacity] = {};
  volatile std::sig_atomic_t gathered_count = 0;
  // How much of the gathered bytes the terminal has taken, kept up by the
  // write loop itself, so that a stop or an ending signal hands over the
  // rest.
  volatile std::sig_atomic_t gathered_taken = 0;
  // The pen in force before the first gathered byte: the terminal holds it
  // once it has taken them all, unless they set a pen of their own.
  volatile std::sig_atomic_t pen_before_gathered = kNoPen;
  Screen screen;
  // A dumb terminal's cursor at the start of its row, the PC's further
  // right: blanks catch up before the next glyph.
  bool behind = false;
};

TerminalState terminal;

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

int64_t SignalDeadline() {
  return host::MonotonicMilliseconds() + kLongestSignalWaitMilliseconds;
}

// From a signal handler: the bytes wait for room until the deadline at
// most. The break key meanwhile, or a terminal that hangs up, gives up at
// once; every other signal waits. Returns how many the terminal took.
int SendBefore(int64_t deadline, const uint8_t* bytes, int count) {
  sigset_t only_break;
  sigfillset(&only_break);
  sigdelset(&only_break, SIGINT);
  int sent = 0;
  while (sent < count) {
    ssize_t taken =
        write(terminal.handle, bytes + sent, static_cast<size_t>(count - sent));
    if (taken > 0) {
      sent += static_cast<int>(taken);
      continue;
    }
    if (taken == 0 ||
        (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
      break;
    int64_t left = deadline - host::MonotonicMilliseconds();
    if (*terminal.break_pending || left <= 0) break;
    pollfd room = {terminal.handle, POLLOUT, 0};
    timespec wait = {static_cast<time_t>(left / 1000),
                     static_cast<long>(left % 1000) * 1000000L};
    if (ppoll(&room, 1, &wait, &only_break) > 0 &&
        (room.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0)
      break;
  }
  return sent;
}

// From a signal handler, before the end or the stop: output held by Ctrl-S
// is restarted, as the kernel does for Ctrl-C, and what the console has
// rendered but not yet handed over goes to the terminal, so that the screen
// is never behind the display file and the cursor stands where the screen
// model has it. True once the terminal has taken it all.
bool HandOver(int64_t deadline) {
  if (terminal.handle < 0 || !terminal.drawing) return false;
  // TCOON alone restarts only what TCOOFF stopped; after TCOOFF it also
  // lifts the stop that Ctrl-S put on.
  tcflow(terminal.handle, TCOOFF);
  tcflow(terminal.handle, TCOON);
  int count = terminal.gathered_count;
  int taken = terminal.gathered_taken;
  if (taken < count)
    taken += SendBefore(deadline, terminal.gathered + taken, count - taken);
  terminal.gathered_taken = taken;
  return taken == count;
}

// The modes are set without waiting for output to drain, and counted as
// restored only once they are: a second signal meanwhile must find them
// still to do. The terminal's own pen goes only after the last gathered
// byte, or the rest of a row would show in it. True when the pen went.
bool RestoreBefore(int64_t deadline, bool handed_over) {
  if (terminal.handle < 0 || !terminal.modes_set) return false;
  bool reset = false;
  if (handed_over && !terminal.screen.plain) {
    constexpr int kLength = sizeof kTerminalsOwnColours - 1;
    reset = SendBefore(deadline,
                       reinterpret_cast<const uint8_t*>(kTerminalsOwnColours),
                       kLength) == kLength;
  }
  tcsetattr(terminal.handle, TCSANOW, &terminal.saved_modes);
  terminal.modes_set = 0;
  return reset;
}

// Typed keys and the terminal's own "^C" would move the cursor behind the
// console's back; and a break must not throw away output not yet shown.
// Nothing else changes: a mode a kill leaves behind (it cannot be caught)
// must not trouble the shell's next prompt.
void TakeTerminal() {
  if (!terminal.modes_known) {
    tcgetattr(terminal.handle, &terminal.saved_modes);
    terminal.run_modes = terminal.saved_modes;
    terminal.run_modes.c_lflag &= static_cast<tcflag_t>(~ECHO);
    terminal.run_modes.c_lflag |= NOFLSH;
    terminal.modes_known = true;
  }
  tcsetattr(terminal.handle, TCSANOW, &terminal.run_modes);
  terminal.modes_set = 1;
  terminal.drawing = 1;
}

void OnBreakKey(int) { *terminal.break_pending = 1; }

void OnEndingSignal(int) {
  // The board first: its next run need not wait while this one's terminal
  // takes its last bytes.
  host::LetGoOfBoardAtOnce();
  int64_t deadline = SignalDeadline();
  RestoreBefore(deadline, HandOver(deadline));
  streams::BreakStopAtOnce();
}

// After a stop that did not happen: the run's modes again, and the pen the
// terminal held before the stop's reset, so that the rest is drawn as if
// there had been no stop; nothing moved the cursor.
void TakeBackTheStop(int64_t deadline, bool pen_reset) {
  tcsetattr(terminal.handle, TCSANOW, &terminal.run_modes);
  terminal.modes_set = 1;
  if (!pen_reset) return;
  uint8_t pen[kPenLength];
  SendBefore(deadline, pen,
             PenAfter(terminal.gathered, terminal.gathered_count,
                      terminal.pen_before_gathered, pen));
}

void OnStop(int) {
  int saved_errno = errno;
  int64_t deadline = SignalDeadline();
  bool had_modes = terminal.modes_set;
  bool pen_reset = RestoreBefore(deadline, HandOver(deadline));
  terminal.continued = 0;
  // Installed with SA_RESETHAND and SA_NODEFER: this raise stops the run at
  // once, as the key would have without the handler.
  raise(SIGTSTP);
  Handle(SIGTSTP, OnStop, SA_RESETHAND | SA_NODEFER);
  // No SIGCONT came: the kernel threw the stop away, as it does where no
  // shell could take it (the run is the terminal's first process, under
  // "xterm -e" or "ssh -t"), and the run goes on drawing as it was.
  if (!terminal.continued && had_modes) TakeBackTheStop(deadline, pen_reset);
  errno = saved_errno;
}

void OnContinue(int) {
  terminal.continued = 1;
  if (terminal.handle < 0 || terminal.gone) return;
  int saved_errno = errno;
  if (tcgetpgrp(terminal.handle) == getpgrp()) {
    // "fg", after a stop or a start in the background: the run draws from
    // here on what it has still to draw.
    if (!terminal.drawing || !terminal.modes_set) {
      TakeTerminal();
      terminal.resumed = 1;
    }
  } else {
    // Continued with "bg": drawing now would land on the shell's screen or
    // stop the run on the terminal.
    terminal.drawing = 0;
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
  if (terminal.handle < 0 || ioctl(terminal.handle, TIOCGWINSZ, &size) != 0 ||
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
  if (terminal.handle < 0) return Charset::kUtf8;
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
    charset = (terminal.saved_modes.c_iflag & IUTF8) != 0 ? Charset::kUtf8
                                                          : Charset::kAscii;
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
// "bg", or the terminal hung up and takes nothing more: a wait for room
// on it would spin).
void FlushTerminal() {
  sigset_t all, before;
  sigfillset(&all);
  while (terminal.drawing &&
         terminal.gathered_taken < terminal.gathered_count) {
    sigprocmask(SIG_BLOCK, &all, &before);
    ssize_t now = -1;
    int error = EINTR;
    if (terminal.drawing) {
      now = write(terminal.handle, terminal.gathered + terminal.gathered_taken,
                  static_cast<size_t>(terminal.gathered_count -
                                      terminal.gathered_taken));
      error = errno;
    }
    if (now > 0)
      terminal.gathered_taken = terminal.gathered_taken + static_cast<int>(now);
    sigprocmask(SIG_SETMASK, &before, nullptr);
    if (now > 0) continue;
    if (now < 0 && (error == EAGAIN || error == EWOULDBLOCK)) {
      // A signal ends the wait, and the loop looks again whether to go on.
      pollfd room = {terminal.handle, POLLOUT, 0};
      poll(&room, 1, -1);
    } else if (now == 0 || error != EINTR) {
      terminal.gone = 1;
      terminal.drawing = 0;
    }
  }
  // In this order a handler always finds the pen that the gathered bytes
  // leave in force.
  terminal.pen_before_gathered = terminal.screen.pen;
  terminal.gathered_count = 0;
  terminal.gathered_taken = 0;
}

// Room for capacity more bytes after those gathered.
uint8_t* RoomFor(int capacity) {
  if (kGatheredCapacity - terminal.gathered_count < capacity) FlushTerminal();
  return terminal.gathered + terminal.gathered_count;
}

// The bytes put into the room count from now on; a handler sees them
// whole before it sees their count.
void Gathered(int count) {
  std::atomic_signal_fence(std::memory_order_release);
  terminal.gathered_count = terminal.gathered_count + count;
}

// A dumb terminal's cursor stands at the start of its row after a new row;
// the blanks up to the PC's column go before the next glyph, not before a
// control, which may never need them.
void CatchUpWithTheRow(uint8_t next) {
  if (!terminal.behind || ActsOnScreen(next)) return;
  for (int blanks = terminal.screen.column - 1; blanks > 0;) {
    int piece = blanks < kBlankCount ? blanks : kBlankCount;
    std::memcpy(RoomFor(piece), kBlanks, static_cast<size_t>(piece));
    Gathered(piece);
    blanks -= piece;
  }
  terminal.behind = false;
}

// How many bytes the renderer takes next: a dumb terminal's end at a line
// feed, after which its row may need to catch up, and go a byte at a time
// while it does.
int NextChunk(const uint8_t* bytes, int count) {
  int limit = count < kRenderChunk ? count : kRenderChunk;
  if (!terminal.screen.plain) return limit;
  if (terminal.behind) return 1;
  const void* feed = std::memchr(bytes, kLineFeed, static_cast<size_t>(limit));
  if (feed == nullptr) return limit;
  return static_cast<int>(static_cast<const uint8_t*>(feed) - bytes) + 1;
}

void Render(uint8_t attribute, const uint8_t* bytes, int count) {
  Screen& screen = terminal.screen;
  if (screen.plain) CatchUpWithTheRow(bytes[0]);
  if (terminal.behind && bytes[0] == kBackspace) {
    // The PC's cursor moves alone: the terminal's stands at the row's
    // start already.
    NextStep(screen, bytes, 1);
  } else {
    Gathered(RenderBytes(screen, attribute, bytes, count,
                         RoomFor(RenderedCapacity(count))));
  }
  if (screen.plain)
    terminal.behind =
        (terminal.behind || bytes[count - 1] == kLineFeed) && screen.column > 1;
}

// A run in the background looks, each time it has something to show,
// whether "fg" has brought it to the foreground: a shell sends no SIGCONT
// to a job that was running already.
void DrawIfInTheForeground() {
  if (terminal.drawing || terminal.handle < 0 || terminal.gone) return;
  sigset_t cont, before;
  sigemptyset(&cont);
  sigaddset(&cont, SIGCONT);
  sigprocmask(SIG_BLOCK, &cont, &before);
  if (!terminal.drawing && tcgetpgrp(terminal.handle) == getpgrp()) {
    TakeTerminal();
    terminal.resumed = 1;
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace

void OpenTerminal() {
  // Writes to the terminal never wait inside write(2): the write loops
  // wait for room in poll(2) instead, so that a signal never interrupts a
  // write half done and the handler knows exactly what is left to send.
  int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return;
  if (tcgetattr(fd, &terminal.saved_modes) != 0) {
    close(fd);
    return;
  }
  terminal.handle = fd;
  TerminalSize size = SizeOfTerminal();
  terminal.screen = Screen{};
  terminal.screen.width = size.columns;
  terminal.screen.height = size.rows;
  terminal.screen.glyphs = GlyphsFor(TerminalCharset());
  const char* kind = std::getenv("TERM");
  terminal.screen.plain = kind != nullptr && std::strcmp(kind, "dumb") == 0;
  // A run in the background must neither stop on the terminal nor draw over
  // the program in the foreground: it draws once it is brought to the
  // foreground, if ever.
  if (tcgetpgrp(fd) == getpgrp()) TakeTerminal();
}

// A terminal cannot report the colour under its cursor: the screen keeps
// its fallback too.
uint8_t StartUpAttribute() { return kStartUpFallback; }

void ShowOnTerminal(uint8_t attribute, const uint8_t* bytes, int count) {
  DrawIfInTheForeground();
  if (!terminal.drawing) return;
  if (terminal.resumed) {
    terminal.resumed = 0;
    terminal.screen.column = 1;
    terminal.screen.pen = kNoPen;
    terminal.behind = false;
  }
  int rows_moved = terminal.screen.rows_moved;
  while (count > 0 && terminal.drawing) {
    int chunk = NextChunk(bytes, count);
    Render(attribute, bytes, chunk);
    bytes += chunk;
    count -= chunk;
  }
  // A row at a time reaches the terminal: few writes, and never a row
  // half shown for long.
  if (terminal.screen.rows_moved != rows_moved) FlushTerminal();
}

void ClearTerminal(uint8_t attribute) {
  DrawIfInTheForeground();
  if (!terminal.drawing) return;
  Gathered(
      RenderClear(terminal.screen, attribute, RoomFor(kRenderedClearCapacity)));
}

void DiscardTypedKeys() {
  if (terminal.drawing) tcflush(terminal.handle, TCIFLUSH);
}

void RestoreTerminal() {
  if (terminal.handle < 0) return;
  FlushTerminal();
  if (!terminal.modes_set) return;
  // A run moved to the background still puts the modes back, and must not
  // stop on the terminal for it.
  sigset_t quiet, before;
  sigemptyset(&quiet);
  sigaddset(&quiet, SIGTTOU);
  sigprocmask(SIG_BLOCK, &quiet, &before);
  if (terminal.drawing && !terminal.screen.plain) {
    // Through the write loop, which waits for room as it did for the rows.
    constexpr int kLength = sizeof kTerminalsOwnColours - 1;
    std::memcpy(RoomFor(kLength), kTerminalsOwnColours, kLength);
    Gathered(kLength);
    terminal.screen.pen = kTerminalsOwnPen;
    FlushTerminal();
  }
  // Everything written is already in the terminal's queue; waiting for it
  // to drain could hang on a terminal stopped by flow control. A signal
  // while the pen waits for room finds the modes still to restore.
  tcsetattr(terminal.handle, TCSANOW, &terminal.saved_modes);
  terminal.modes_set = 0;
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

void InstallBreakKeys(volatile std::sig_atomic_t* pending) {
  terminal.break_pending = pending;
  HandleUnlessIgnored(SIGINT, OnBreakKey);
  // An ending signal's handler runs to its end: another signal meanwhile
  // waits (the break key may still cut its wait for the terminal short),
  // and the process ends before it is taken.
  for (int signal_number : kEndingSignals)
    HandleUnlessIgnored(signal_number, OnEndingSignal, 0, true);
  for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number)
    HandleUnlessIgnored(signal_number, OnEndingSignal, 0, true);
  HandleUnlessIgnored(SIGTSTP, OnStop, SA_RESETHAND | SA_NODEFER);
  sigset_t cont, before;
  sigemptyset(&cont);
  sigaddset(&cont, SIGCONT);
  sigprocmask(SIG_BLOCK, &cont, &before);
  Handle(SIGCONT, OnContinue);
  // A "fg" that came before the handler was there.
  OnContinue(SIGCONT);
  sigprocmask(SIG_SETMASK, &before, nullptr);
  // A file-size limit is then a short write (status 101), not a kill, and a
  // closed standard output cannot kill the fatal stop's message.
  Handle(SIGXFSZ, SIG_IGN);
  Handle(SIGPIPE, SIG_IGN);
}

void RemoveBreakKey() { Handle(SIGINT, SIG_IGN); }

void ResetTerminal() {
  if (terminal.handle >= 0) close(terminal.handle);
  terminal = TerminalState{};
}

}  // namespace console::platform
