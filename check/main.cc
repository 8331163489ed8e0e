// dictumbox-check: tells the SysOp what the next run of the board in the
// current folder will post, and every trap in its files, writing nothing.
#include "check/board_check.h"
#include "check/words.h"
#include "host/host.h"
#include "rotation/command_line.h"

int main(int count, char** words) {
  host::Install(host::PlatformHost());
  int answered = rotation::AnswerCommandLine(
      count, words, check::kVersionText, check::kUsageText, "dictumbox-check");
  if (answered != rotation::kNotAnswered) return answered;
  check::CheckBoard();
}
