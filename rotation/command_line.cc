// Answers --version and --help (and the system's own help word); every
// other command line posts a quote.
#include "rotation/command_line.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "host/failure_codes.h"
#include "host/process.h"
#include "rotation/command_texts.h"

namespace rotation {
namespace {

int Answer(std::string_view text) {
  uint16_t code = host::WriteToStandardOutput(text.data(), text.size());
  if (code == host::kNoFailure) return 0;
  char report[sizeof "dictumbox: write error on standard output: code 000\r\n"];
  int length = std::snprintf(report, sizeof report,
                             "dictumbox: write error on standard output: "
                             "code %03u%s",
                             code % 1000u, kTextLineEnd.data());
  host::WriteToStandardError(report, static_cast<size_t>(length));
  return code;
}

}  // namespace

int AnswerCommandLine(int count, const char* const* words) {
  // Exactly one argument: a board's timed event that passes several, or
  // anything else, still gets its quote.
  if (count != 2) return kNotAnswered;
  if (std::strcmp(words[1], "--version") == 0) return Answer(kVersionText);
  if (std::strcmp(words[1], "--help") == 0) return Answer(kUsageText);
  if (!kSystemHelpWord.empty() && words[1] == kSystemHelpWord)
    return Answer(kUsageText);
  return kNotAnswered;
}

}  // namespace rotation
