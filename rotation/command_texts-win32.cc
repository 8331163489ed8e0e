// The answers on Windows: CR LF line ends as its own programs print them,
// "/?" as its own programs take it, and the zip's guide for the details.
#include "rotation/command_texts.h"

namespace rotation {

constexpr std::string_view kTextLineEnd = "\r\n";
constexpr std::string_view kVersionText = DICTUMBOX_VERSION_TEXT("\r\n");
constexpr std::string_view kUsageText =
    "Usage: dictumbox.exe\r\n"
    "Run it in the board's folder: it shows and posts the next quote of the\r\n"
    "board in the current folder. It reads QUOTES.BBS, POINTER.NDX and\r\n"
    "DIX.CFG, writes AUTO.ASC, and moves POINTER.NDX on to the next quote.\r\n"
    "It asks nothing and takes no options; every call but these, given\r\n"
    "alone, posts a quote:\r\n"
    "  dictumbox.exe /?         prints this text (so does --help)\r\n"
    "  dictumbox.exe --version  prints the version\r\n"
    "See dictumbox.txt for the files, the exit statuses and the messages.\r\n";
constexpr std::string_view kSystemHelpWord = "/?";

}  // namespace rotation
