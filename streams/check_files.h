// The numbers that name the program's files in a fatal stop's message, in
// one table, so that no two files share a number. A number stays with its
// file from release to release, so that a SysOp's report names the file
// whatever has been added since (the README lists them); a new file takes
// the next number.
#ifndef STREAMS_CHECK_FILES_H_
#define STREAMS_CHECK_FILES_H_

#include "streams/run_end.h"

namespace streams {

constexpr CheckFile kRunSequenceFile{0x0001};
constexpr CheckFile kDisplayFileFile{0x0002};
constexpr CheckFile kQuoteCopyFile{0x0003};
constexpr CheckFile kPointerAdvanceFile{0x0004};
constexpr CheckFile kBannerFile{0x0005};
constexpr CheckFile kConsoleFile{0x0006};

}  // namespace streams

#endif  // STREAMS_CHECK_FILES_H_
