// The operator's terminal: reaching it directly, its size, its modes for the
// run, and the signals that serve as break keys.
#ifndef CONSOLE_TERMINAL_H_
#define CONSOLE_TERMINAL_H_

#include <csignal>
#include <cstdint>

namespace console {

struct TerminalSize {
  int columns;
  int rows;
};

// Opens the controlling terminal, when the run has one in the foreground,
// and sets its modes for the run. False when the run has no terminal
// (cron, a timed event): the screen is then dropped.
bool OpenTerminal();
// Its size at start-up, or 80 by 25 where it reports none.
TerminalSize SizeOfTerminal();
// Writes every byte, going on after a signal cuts a write short.
void SendToTerminal(const uint8_t* bytes, int count);
void DiscardTypedKeys();
// Puts the terminal's modes and pen back as they were; safe to call again,
// and from a signal handler.
void RestoreTerminal();

// Ctrl-C sets *pending; SIGTERM and SIGHUP end the run at once.
void InstallBreakKeys(volatile std::sig_atomic_t* pending);
// Later Ctrl-C presses are ignored.
void RemoveBreakKey();

}  // namespace console

#endif  // CONSOLE_TERMINAL_H_
