// How each trap is mended: the platform's own tools where they differ, the
// same words everywhere else.
#include <cstddef>

#include "check/words.h"

namespace check {

const Mend& MendFor(Kind kind) {
  for (int i = 0; i < kPlatformMendCount; ++i) {
    if (kPlatformMends[i].kind == kind) return kPlatformMends[i].mend;
  }
  static const Mend kNone = {nullptr, nullptr};
  static const Mend kMends[] = {
      /* kMissing */ kNone,
      /* kLfAlone */ kNone,
      /* kCrAlone */ kNone,
      /* kUtf8 */ kNone,
      /* kControl */
      {"Write what the byte stands for (spaces for a tab), or remove it.",
       nullptr},
      /* kWide */
      {"Break the line in two, or shorten it.", nullptr},
      /* kEmptyLine */
      {"Remove the empty line, or put a space on it: a line of one space "
       "shows as an empty line.",
       nullptr},
      /* kStarEnd */
      {"End the line with another character, or put a space behind the *.",
       nullptr},
      /* kEndMark */ kNone,
      /* kPrefix */
      {"Put the prefix code at the start of line 2, behind the CR LF that "
       "ends line 1.",
       nullptr},
      /* kNoQuotes */
      {"Write quotes into it, each closed by a line that starts with *.",
       nullptr},
      /* kEmptyQuote */
      {"Remove the separator line that has no quote above it.", nullptr},
      /* kNoSeparator */
      {"Close the last quote with a line holding * alone.", nullptr},
      /* kRotationStops */
      {"Remove the byte 26 at the start of that line.", nullptr},
      /* kBeyondLimit */
      {"Remove quotes, or move some into a board of their own.", nullptr},
      /* kPointerNumber */ kNone,
      /* kPointerPlace */ kNone,
      /* kSharedWrite */ kNone,
  };
  static_assert(sizeof kMends / sizeof kMends[0] ==
                static_cast<std::size_t>(Kind::kCount));
  return kMends[static_cast<int>(kind)];
}

}  // namespace check
