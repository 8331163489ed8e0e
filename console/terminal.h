// The operator's screen as the platform gives it: reached directly (not
// through standard output), bytes shown by the PC console's rules in an
// attribute, its modes for the run, and the keys and signals that serve as
// break keys or would otherwise leave it changed. One table of calls,
// chosen at run time as the host is: the program installs its platform's
// terminal, the tests' runs inside their own process one that is none.
#ifndef CONSOLE_TERMINAL_H_
#define CONSOLE_TERMINAL_H_

#include <csignal>
#include <cstdint>

namespace console {

struct Terminal {
  // Opens the screen, when the run has one in the foreground, and sets its
  // modes for the run. When the run has none (cron, a timed event, a
  // scheduled task) the screen is dropped: the calls below do nothing.
  void (*open)();
  // The colours under the cursor at start-up, where the screen can tell;
  // light grey on black where it cannot.
  uint8_t (*start_up_attribute)();
  // Shows the bytes by the PC console's rules (7, 8, 10 and 13 act, every
  // other byte is its code page 437 glyph), drawn in the attribute, with
  // the visible cursor placed after them.
  void (*show)(uint8_t attribute, const uint8_t* bytes, int count);
  // Every cell blank in the attribute, the cursor at the top left.
  void (*clear)(uint8_t attribute);
  void (*discard_typed_keys)();
  // Hands over all that is still to be shown, then puts the screen's modes
  // and pen back as they were; safe to call again.
  void (*restore)();
  // The break key sets *pending. Everything else that would end the run
  // ends it at once with the break status, the screen restored first.
  void (*install_break_keys)(volatile std::sig_atomic_t* pending);
  // Later break keys are ignored.
  void (*remove_break_key)();
  // Sets the terminal back as a process starts with it. A run never calls
  // it; a test process that runs the console inside itself does, between
  // runs.
  void (*reset)();
};

// The console draws on the terminal installed last; a program installs one
// before the console starts.
void InstallTerminal(const Terminal& terminal);
const Terminal& InstalledTerminal();

namespace platform {

// The terminal of the platform the program is built for: the calls of
// terminal-posix.cc or terminal-win32.cc, in the table's order.
extern const Terminal kTerminal;

void OpenTerminal();
uint8_t StartUpAttribute();
void ShowOnTerminal(uint8_t attribute, const uint8_t* bytes, int count);
void ClearTerminal(uint8_t attribute);
void DiscardTypedKeys();
void RestoreTerminal();
void InstallBreakKeys(volatile std::sig_atomic_t* pending);
void RemoveBreakKey();
void ResetTerminal();

}  // namespace platform

namespace memory {
// The tests' terminal, which is none (terminal-memory.cc).
extern const Terminal kTerminal;
}  // namespace memory

}  // namespace console

#endif  // CONSOLE_TERMINAL_H_
