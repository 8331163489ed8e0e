// dictumbox-check: tells the SysOp what the next run of the board in the
// current folder will post, and every trap in its files, writing nothing.
#include <string_view>

#include "check/board_check.h"
#include "rotation/command_line.h"

namespace {

constexpr std::string_view kVersionText =
    "dictumbox-check (Dictumbox) " DICTUMBOX_VERSION "\n";
constexpr std::string_view kUsageText =
    "Usage: dictumbox-check\n"
    "Checks the board in the current folder before the next run: reads\n"
    "dix.cfg, quotes.bbs and pointer.ndx as a run reads them, says what the\n"
    "next run will post into auto.asc and where the pointer goes, and names\n"
    "every trap with its line. It writes no file.\n"
    "Exit status: 0 for a board with no trap, 1 when it found one, or the\n"
    "run's own code (2, 5, ...) for a file a run could not open.\n"
    "  dictumbox-check --help     prints this text\n"
    "  dictumbox-check --version  prints the version\n"
    "See dictumbox-check(1).\n";

}  // namespace

int main(int count, char** words) {
  int answered = rotation::AnswerCommandLine(count, words, kVersionText,
                                             kUsageText, "dictumbox-check");
  if (answered != rotation::kNotAnswered) return answered;
  check::CheckBoard();
}
