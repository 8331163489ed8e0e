// The program with a short wait for a board that another run holds, so
// that a test of that bound takes a second, not ten: the same rooms on the
// platform's real host, whose bound alone is shorter. Only the tests run
// it, and it is never installed.
#include "console/terminal.h"
#include "host/host.h"
#include "rotation/command_line.h"
#include "rotation/run_sequence.h"

int main(int count, char** words) {
  host::Host shorter = host::PlatformHost();
  shorter.longest_board_wait = DICTUMBOX_SHORT_LOCK_WAIT_MS;
  host::Install(shorter);
  console::InstallTerminal(console::platform::kTerminal);
  int answered = rotation::AnswerCommandLine(count, words);
  if (answered != rotation::kNotAnswered) return answered;
  rotation::RunSequence();
}
