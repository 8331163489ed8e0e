// The operator's terminal: reaching it directly, its size and character
// set, its modes for the run, gathered output, and the signals that serve
// as break keys or would otherwise leave it changed.
#ifndef CONSOLE_TERMINAL_H_
#define CONSOLE_TERMINAL_H_

#include <csignal>
#include <cstdint>

#include "console/cp437.h"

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
// What the terminal decodes: the locale's character set (LC_ALL, LC_CTYPE,
// LANG), or UTF-8 where the terminal itself says it decodes UTF-8.
Charset TerminalCharset();
// Gathers the bytes; they reach the terminal at FlushTerminal, when the
// gathered bytes fill the buffer, and before every end.
void SendToTerminal(const uint8_t* bytes, int count);
// Writes every gathered byte, going on after a signal cuts a write short.
void FlushTerminal();
void DiscardTypedKeys();
// Puts the terminal's modes and pen back as they were; safe to call again,
// and from a signal handler.
void RestoreTerminal();
// False once the run has been continued in the background: it draws
// nothing more.
bool TerminalInUse();
// True once after the run was stopped (Ctrl-Z) and continued in the
// foreground: the shell has moved the cursor to the start of a row and the
// pen is the terminal's own again.
bool TakeTerminalResumed();

// Ctrl-C sets *pending. Every other signal that would end the run ends it
// at once with the break status, the terminal restored; Ctrl-Z restores it,
// stops, and sets it up again on continuing.
void InstallBreakKeys(volatile std::sig_atomic_t* pending);
// Later Ctrl-C presses are ignored.
void RemoveBreakKey();

}  // namespace console

#endif  // CONSOLE_TERMINAL_H_
