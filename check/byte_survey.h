// The survey of a board file's bytes line by line, as an editor numbers
// its lines: line ends, UTF-8, control bytes, widths, empty lines, lines
// ending in *, and the end-of-file mark, each a trap with its line.
#ifndef CHECK_BYTE_SURVEY_H_
#define CHECK_BYTE_SURVEY_H_

#include <cstdint>

#include "check/findings.h"

namespace check {

// A quote file is surveyed whole; a configuration file only as far as
// its header line, the one line that is shown.
enum class Scope : uint8_t { kQuotes, kHeader };

void BeginSurvey(BoardFile file, Scope scope);
void SurveyByte(uint8_t byte);
// The line the next byte stands on; a CR LF, a CR or an LF ends a line.
int32_t SurveyLine();
// True once a header's line has ended.
bool SurveyDone();
void EndSurvey();

}  // namespace check

#endif  // CHECK_BYTE_SURVEY_H_
