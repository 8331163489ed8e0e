// The terminal of a run inside a test process: none, as under cron, so the
// run draws nothing and leaves the test's own terminal and signals alone.
#include "console/pc_screen.h"
#include "console/terminal.h"

namespace console::memory {
namespace {

void Open() {}

uint8_t StartUpAttribute() { return kStartUpFallback; }

void Show(uint8_t, const uint8_t*, int) {}

void Clear(uint8_t) {}

void DiscardTypedKeys() {}

void Restore() {}

void InstallBreakKeys(volatile std::sig_atomic_t*) {}

void RemoveBreakKey() {}

// A terminal that is none keeps nothing.
void Reset() {}

}  // namespace

const Terminal kTerminal = {
    .open = Open,
    .start_up_attribute = StartUpAttribute,
    .show = Show,
    .clear = Clear,
    .discard_typed_keys = DiscardTypedKeys,
    .restore = Restore,
    .install_break_keys = InstallBreakKeys,
    .remove_break_key = RemoveBreakKey,
    .reset = Reset,
};

}  // namespace console::memory
