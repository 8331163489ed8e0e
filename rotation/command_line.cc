// Answers --version and --help; every other command line posts a quote.
#include "rotation/command_line.h"

#include <cstring>

#include "streams/host_process.h"

namespace rotation {
namespace {

constexpr char kVersionText[] = "Dictumbox " DICTUMBOX_VERSION "\n";
constexpr char kUsageText[] =
    "Usage: dictumbox\n"
    "Shows and posts the next quote of the board in the current folder: reads\n"
    "quotes.bbs, pointer.ndx and dix.cfg, writes auto.asc, and moves\n"
    "pointer.ndx on to the next quote. It asks nothing and takes no options;\n"
    "every call but these two, given alone, posts a quote:\n"
    "  dictumbox --help     prints this text\n"
    "  dictumbox --version  prints the version\n"
    "See dictumbox(1) for the files, the exit statuses and the messages.\n";

bool Answer(const char* text, size_t length) {
  streams::WriteToStandardOutput(text, length);
  return true;
}

}  // namespace

bool AnswerCommandLine(int count, const char* const* words) {
  // Exactly one argument: a board's timed event that passes several, or
  // anything else, still gets its quote.
  if (count != 2) return false;
  if (std::strcmp(words[1], "--version") == 0)
    return Answer(kVersionText, sizeof kVersionText - 1);
  if (std::strcmp(words[1], "--help") == 0)
    return Answer(kUsageText, sizeof kUsageText - 1);
  return false;
}

}  // namespace rotation
