// The two questions a SysOp may ask of the program before trusting it with
// a board: its version and how it is used.
#ifndef ROTATION_COMMAND_LINE_H_
#define ROTATION_COMMAND_LINE_H_

namespace rotation {

// "--version" or "--help" given alone: prints the answer on standard output
// and returns true; the run must then end with status 0 and touch no file.
// Any other command line is ignored, as the run takes no arguments.
bool AnswerCommandLine(int count, const char* const* words);

}  // namespace rotation

#endif  // ROTATION_COMMAND_LINE_H_
