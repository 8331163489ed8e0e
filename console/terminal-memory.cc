// The terminal of a run inside a test process: none, as under cron, so the
// run draws nothing and leaves the test's own terminal and signals alone.
#include "console/pc_screen.h"
#include "console/terminal.h"

namespace console {

void OpenTerminal() {}

uint8_t StartUpAttribute() { return kStartUpFallback; }

void ShowOnTerminal(uint8_t, const uint8_t*, int) {}

void ClearTerminal(uint8_t) {}

void DiscardTypedKeys() {}

void RestoreTerminal() {}

void InstallBreakKeys(volatile std::sig_atomic_t*) {}

void RemoveBreakKey() {}

// A terminal that is none keeps nothing.
void ResetTerminal() {}

}  // namespace console
