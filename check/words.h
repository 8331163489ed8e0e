// What the check says and shows that differs by platform: the output's
// encoding and line end, and how a SysOp mends each trap there.
#ifndef CHECK_WORDS_H_
#define CHECK_WORDS_H_

#include <cstdint>
#include <string_view>

#include "check/findings.h"

namespace check {

// Room for one glyph or one letter in any output encoding.
constexpr int kLongestGlyph = 4;

// The line end of the platform's texts.
extern const char kLineEnd[];
// The answers to --version and --help, in the platform's terms.
extern const std::string_view kVersionText;
extern const std::string_view kUsageText;
// A byte of a board file as the PC shows it, in the output's encoding;
// returns how many bytes went into out.
int GlyphOf(uint8_t byte, char* out);
// A letter an editor wrote in UTF-8 (its two to four bytes), as the
// output can show it.
int LetterOf(const uint8_t* utf8, int count, char* out);
// Whether a byte of the output begins a column of its own.
bool StartsColumn(char byte);

// How a trap is mended: words said as a paragraph, and the lines to type
// (each ended by a newline but the last, or none); "%s" stands for the
// file's name, at most twice.
struct Mend {
  const char* words;
  const char* commands;
};
const Mend& MendFor(Kind kind);

// The platform's own mends, for the kinds whose tools differ; MendFor
// takes every other kind's from the words the same on all platforms.
struct PlatformMend {
  Kind kind;
  Mend mend;
};
extern const PlatformMend kPlatformMends[];
extern const int kPlatformMendCount;

}  // namespace check

#endif  // CHECK_WORDS_H_
