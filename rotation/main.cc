// Dictumbox: shows and posts the next quote of the board's rotation.
#include "console/terminal.h"
#include "host/host.h"
#include "rotation/command_line.h"
#include "rotation/run_sequence.h"

// Every argument but a lone --version or --help is ignored: the run has no
// options.
int main(int count, char** words) {
  host::Install(host::PlatformHost());
  console::InstallTerminal(console::platform::kTerminal);
  int answered = rotation::AnswerCommandLine(count, words);
  if (answered != rotation::kNotAnswered) return answered;
  rotation::RunSequence();
}
