// The operator's screen as the platform gives it: reached directly (not
// through standard output), bytes shown by the PC console's rules in an
// attribute, its modes for the run, and the keys and signals that serve as
// break keys or would otherwise leave it changed.
#ifndef CONSOLE_TERMINAL_H_
#define CONSOLE_TERMINAL_H_

#include <csignal>
#include <cstdint>

namespace console {

// Opens the screen, when the run has one in the foreground, and sets its
// modes for the run. When the run has none (cron, a timed event, a
// scheduled task) the screen is dropped: the calls below do nothing.
void OpenTerminal();
// The colours under the cursor at start-up, where the screen can tell;
// light grey on black where it cannot.
uint8_t StartUpAttribute();
// Shows the bytes by the PC console's rules (7, 8, 10 and 13 act, every
// other byte is its code page 437 glyph), drawn in the attribute, with the
// visible cursor placed after them.
void ShowOnTerminal(uint8_t attribute, const uint8_t* bytes, int count);
// Every cell blank in the attribute, the cursor at the top left.
void ClearTerminal(uint8_t attribute);
void DiscardTypedKeys();
// Hands over all that is still to be shown, then puts the screen's modes
// and pen back as they were; safe to call again.
void RestoreTerminal();

// The break key sets *pending. Everything else that would end the run
// ends it at once with the break status, the screen restored first.
void InstallBreakKeys(volatile std::sig_atomic_t* pending);
// Later break keys are ignored.
void RemoveBreakKey();

// Sets the terminal layer back as a process starts with it. A run never
// calls it; a test process that runs the console inside itself does,
// between runs.
void ResetTerminal();

}  // namespace console

#endif  // CONSOLE_TERMINAL_H_
