// What the tests expect of a run that failed, on every host.
#ifndef TESTS_RUN_EXPECTATIONS_H_
#define TESTS_RUN_EXPECTATIONS_H_

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>

#include "streams/run_end.h"
#include "tests/test_support.h"

namespace testing_support {

// "Runtime error NNN at XXXX:YYYY." and CR LF, nothing else; XXXX is the
// number of the file whose check found the failure.
inline void ExpectFatalMessage(const RunResult& run, const char* code,
                               streams::CheckFile file) {
  char file_number[5];
  std::snprintf(file_number, sizeof file_number, "%04X", file.number);
  std::smatch match;
  std::regex form("Runtime error (\\d{3}) at ([0-9A-F]{4}):[0-9A-F]{4}\\.\r\n");
  ASSERT_TRUE(std::regex_match(run.standard_output, match, form))
      << run.standard_output;
  EXPECT_EQ(match[1], code);
  EXPECT_EQ(match[2], file_number);
}

// The "XXXX:YYYY" place a fatal message names, or "" for none.
inline std::string FatalLocation(const RunResult& run) {
  std::smatch match;
  std::regex form("Runtime error \\d{3} at ([0-9A-F]{4}:[0-9A-F]{4})\\.\r\n");
  return std::regex_match(run.standard_output, match, form) ? match[1].str()
                                                            : "";
}

// A check point as a fatal message names it, "XXXX:YYYY".
inline std::string LocationOf(streams::CheckPoint point) {
  char location[sizeof "0000:0000"];
  std::snprintf(location, sizeof location, "%04X:%04X", point.file.number,
                point.check);
  return location;
}

}  // namespace testing_support

#endif  // TESTS_RUN_EXPECTATIONS_H_
