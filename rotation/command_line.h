// The two questions a SysOp may ask of the program before trusting it with
// a board: its version and how it is used.
#ifndef ROTATION_COMMAND_LINE_H_
#define ROTATION_COMMAND_LINE_H_

#include <string_view>

namespace rotation {

constexpr int kNotAnswered = -1;

// "--version" or "--help" given alone: prints the answer on standard output
// and returns the status the run must then end with, touching no file: 0,
// or the failure code of a write that failed (101 for a full device),
// reported on standard error, so that a script never takes a lost answer
// for one given. Any other command line is ignored, as the run takes no
// arguments: kNotAnswered.
int AnswerCommandLine(int count, const char* const* words);

// The same answers for another program of the package (the board's
// check), in its own words; program names it in a report of a failed
// write.
int AnswerCommandLine(int count, const char* const* words,
                      std::string_view version, std::string_view usage,
                      const char* program);

}  // namespace rotation

#endif  // ROTATION_COMMAND_LINE_H_
