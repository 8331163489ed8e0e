// The answers on Linux: LF line ends, and the man page for the details.
#include "rotation/command_texts.h"

namespace rotation {

// Each length comes from its text: a line changed can never leave a byte
// out or send the terminating NUL.
constexpr std::string_view kTextLineEnd = "\n";
constexpr std::string_view kVersionText = DICTUMBOX_VERSION_TEXT("\n");
constexpr std::string_view kUsageText =
    "Usage: dictumbox\n"
    "Run it in the board's folder: it shows and posts the next quote of the\n"
    "board in the current folder. It reads quotes.bbs, pointer.ndx and\n"
    "dix.cfg, writes auto.asc, and moves pointer.ndx on to the next quote.\n"
    "It asks nothing and takes no options; every call but these two, given\n"
    "alone, posts a quote:\n"
    "  dictumbox --help     prints this text\n"
    "  dictumbox --version  prints the version\n"
    "See dictumbox(1) for the files, the exit statuses and the messages.\n";
constexpr std::string_view kSystemHelpWord = "";

}  // namespace rotation
