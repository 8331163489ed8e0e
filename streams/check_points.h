// Every check of the program, each a named location in one table.
//
// A fatal stop names the check that found the failure as "XXXX:YYYY": the
// part's number, then the check's own. Each location stands here once and
// stays from release to release, whatever code moves around its check, so
// that a SysOp's report names the very check (the README, the man page and
// the Windows guide list them all, with the words above each constant). The
// locations are the ones the checks had while a location was still the
// file's number and the check's line. A new check takes a new location:
// its part's number and a second number no check of the part has had.
//
// The format is read by tests/check_points.sh: a part's number, then its
// checks in the order of their locations, each one line of words (what the
// run was doing there) and the constant. Each constant is given to exactly
// one CheckIo; a helper that checks for its callers keeps one.
#ifndef STREAMS_CHECK_POINTS_H_
#define STREAMS_CHECK_POINTS_H_

#include "streams/run_end.h"

namespace streams {

constexpr CheckFile kRunSequenceFile{0x0001};

// waiting for another run of the board
constexpr CheckPoint kTakingBoardTurn{kRunSequenceFile, 0x001A};
// looking for the end of `quotes.bbs` at the pointer's line
constexpr CheckPoint kTestingQuotesLeft{kRunSequenceFile, 0x0029};
// closing `auto.asc` (writing it to disk)
constexpr CheckPoint kClosingDisplay{kRunSequenceFile, 0x0032};
// closing `pointer.ndx` (writing the new pointer to disk)
constexpr CheckPoint kClosingPointer{kRunSequenceFile, 0x0034};
// closing `dix.cfg`
constexpr CheckPoint kClosingConfig{kRunSequenceFile, 0x0036};
// closing `quotes.bbs`
constexpr CheckPoint kClosingQuotes{kRunSequenceFile, 0x0038};

constexpr CheckFile kDisplayFileFile{0x0002};

// creating `auto.asc`
constexpr CheckPoint kCreatingDisplay{kDisplayFileFile, 0x0014};
// opening `dix.cfg`
constexpr CheckPoint kOpeningConfig{kDisplayFileFile, 0x0016};
// reading `dix.cfg`: looking for the end of the header line
constexpr CheckPoint kTestingHeaderEnd{kDisplayFileFile, 0x0019};
// reading `dix.cfg`: a character of the header
constexpr CheckPoint kReadingHeader{kDisplayFileFile, 0x001D};
// writing the header to `auto.asc`
constexpr CheckPoint kWritingHeader{kDisplayFileFile, 0x0020};
// writing the header's line end to `auto.asc`
constexpr CheckPoint kEndingHeader{kDisplayFileFile, 0x0023};
// writing the spacer line below the header to `auto.asc`
constexpr CheckPoint kWritingHeaderSpacer{kDisplayFileFile, 0x0025};
// reading `dix.cfg`: the rest of the header line
constexpr CheckPoint kSkippingHeaderRest{kDisplayFileFile, 0x0027};
// reading `dix.cfg`: the prefix code
constexpr CheckPoint kReadingPrefixCode{kDisplayFileFile, 0x002A};

constexpr CheckFile kQuoteCopyFile{0x0003};

// showing the line the quote starts at
constexpr CheckPoint kShowingStartLine{kQuoteCopyFile, 0x0014};
// reading `quotes.bbs`: the first character of a quote line
constexpr CheckPoint kReadingLineStart{kQuoteCopyFile, 0x001E};
// showing a quote line's last character
constexpr CheckPoint kShowingLastChar{kQuoteCopyFile, 0x0024};
// writing a quote line's last character to `auto.asc`
constexpr CheckPoint kWritingLastChar{kQuoteCopyFile, 0x0027};
// reading `quotes.bbs`: a stretch of a quote line
constexpr CheckPoint kReadingSpan{kQuoteCopyFile, 0x0032};
// showing a stretch of a quote line
constexpr CheckPoint kShowingSpan{kQuoteCopyFile, 0x0036};
// writing a stretch of a quote line to `auto.asc`
constexpr CheckPoint kWritingSpan{kQuoteCopyFile, 0x003A};
// writing a quote line's caret and prefix code to `auto.asc`
constexpr CheckPoint kWritingLinePrefix{kQuoteCopyFile, 0x0043};
// reading `quotes.bbs`: looking for the end of a quote line
constexpr CheckPoint kTestingQuoteLineEnd{kQuoteCopyFile, 0x0046};
// showing a quote line's end
constexpr CheckPoint kShowingQuoteLineEnd{kQuoteCopyFile, 0x004C};
// writing a quote line's end to `auto.asc`
constexpr CheckPoint kWritingQuoteLineEnd{kQuoteCopyFile, 0x004E};
// reading `quotes.bbs`: the rest of a quote line
constexpr CheckPoint kSkippingQuoteLineRest{kQuoteCopyFile, 0x0050};
// reading `quotes.bbs`: looking for its end after a quote line
constexpr CheckPoint kTestingQuotesRanOut{kQuoteCopyFile, 0x0054};
// opening `pointer.ndx`
constexpr CheckPoint kOpeningPointer{kQuoteCopyFile, 0x005C};
// opening `quotes.bbs`
constexpr CheckPoint kOpeningQuotes{kQuoteCopyFile, 0x005E};
// reading the pointer from `pointer.ndx`
constexpr CheckPoint kReadingPointer{kQuoteCopyFile, 0x0061};
// reading `quotes.bbs`: looking whether it is empty
constexpr CheckPoint kTestingQuotesEmpty{kQuoteCopyFile, 0x0065};
// reading `quotes.bbs`: a line before the pointer's
constexpr CheckPoint kSkippingToPointer{kQuoteCopyFile, 0x006B};
// writing the spacer line below the quote to `auto.asc`
constexpr CheckPoint kWritingQuoteSpacer{kQuoteCopyFile, 0x0074};

constexpr CheckFile kPointerAdvanceFile{0x0004};

// writing the fallback quote to `auto.asc`
constexpr CheckPoint kWritingFallbackQuote{kPointerAdvanceFile, 0x0016};
// writing the spacer line below the fallback quote to `auto.asc`
constexpr CheckPoint kWritingFallbackSpacer{kPointerAdvanceFile, 0x0018};
// looking for the end of `quotes.bbs` after the quote
constexpr CheckPoint kTestingQuotesEnd{kPointerAdvanceFile, 0x001D};
// opening `pointer.ndx` to write it anew
constexpr CheckPoint kReplacingPointer{kPointerAdvanceFile, 0x0023};
// writing the pointer
constexpr CheckPoint kWritingPointer{kPointerAdvanceFile, 0x0026};

constexpr CheckFile kBannerFile{0x0005};

// showing a banner row's indent
constexpr CheckPoint kShowingBannerIndent{kBannerFile, 0x0023};
// showing a banner row's left edge
constexpr CheckPoint kShowingBannerEdge{kBannerFile, 0x0033};

constexpr CheckFile kConsoleFile{0x0006};

// showing a piece of a screen line
constexpr CheckPoint kShowingPiece{kConsoleFile, 0x003F};
// showing a screen line's end
constexpr CheckPoint kShowingLineEnd{kConsoleFile, 0x004E};

}  // namespace streams

#endif  // STREAMS_CHECK_POINTS_H_
