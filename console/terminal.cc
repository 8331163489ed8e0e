// The terminal installed, which the console draws on, and the platform's.
#include "console/terminal.h"

namespace console {
namespace {

const Terminal* installed = nullptr;

}  // namespace

void InstallTerminal(const Terminal& terminal) { installed = &terminal; }

const Terminal& InstalledTerminal() { return *installed; }

namespace platform {

const Terminal kTerminal = {
    .open = OpenTerminal,
    .start_up_attribute = StartUpAttribute,
    .show = ShowOnTerminal,
    .clear = ClearTerminal,
    .discard_typed_keys = DiscardTypedKeys,
    .restore = RestoreTerminal,
    .install_break_keys = InstallBreakKeys,
    .remove_break_key = RemoveBreakKey,
    .reset = ResetTerminal,
};

}  // namespace platform

}  // namespace console
