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

// A program's name is short: the report keeps to one line.
constexpr int kLongestReport = 96;

int Answer(std::string_view text, const char* program) {
  uint16_t code = host::WriteToStandardOutput(text.data(), text.size());
  if (code == host::kNoFailure) return 0;
  char report[kLongestReport];
  int length = std::snprintf(report, sizeof report,
                             "%s: write error on standard output: "
                             "code %03u%s",
                             program, code % 1000u, kTextLineEnd.data());
  if (length >= kLongestReport) length = kLongestReport - 1;
  host::WriteToStandardError(report, static_cast<size_t>(length));
  return code;
}

}  // namespace

int AnswerCommandLine(int count, const char* const* words) {
  return AnswerCommandLine(count, words, kVersionText, kUsageText, "dictumbox");
}

int AnswerCommandLine(int count, const char* const* words,
                      std::string_view version, std::string_view usage,
                      const char* program) {
  // Exactly one argument: a board's timed event that passes several, or
  // anything else, still gets its quote.
  if (count != 2) return kNotAnswered;
  if (std::strcmp(words[1], "--version") == 0) return Answer(version, program);
  if (std::strcmp(words[1], "--help") == 0) return Answer(usage, program);
  if (!kSystemHelpWord.empty() && words[1] == kSystemHelpWord)
    return Answer(usage, program);
  return kNotAnswered;
}

}  // namespace rotation
