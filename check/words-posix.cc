// The check's words on POSIX: UTF-8 output, LF line ends, and the tools a
// Linux SysOp mends a board with.
#include <cstring>

#include "check/words.h"
#include "console/cp437.h"

namespace check {

// Defines what words.h declares, for output in UTF-8, where one glyph or letter can take several
// bytes. GlyphOf and LetterOf write into the caller's buffer with no closing zero and return the
// count to advance by. StartsColumn tells which of those bytes begin a new column.
const char kLineEnd[] = "\n";

const std::string_view kVersionText =
    "dictumbox-check (Dictumbox) " DICTUMBOX_RELEASE "\n";
const std::string_view kUsageText =
    "Usage: dictumbox-check\n"
    "Checks the board in the current folder before the next run: reads\n"
    "dix.cfg, quotes.bbs and pointer.ndx as a run reads them, says what the\n"
    "next run will post into auto.asc and where the pointer goes, and names\n"
    "every trap with its line. It writes no file.\n"
    "Exit status: 0 for a board with no trap, 1 when it found one, or the\n"
    "run's own code (2, 5, ...) for a file a run could not open.\n"
    "  dictumbox-check --help     prints this text\n"
    "  dictumbox-check --version  prints the version\n"
    "See dictumbox-check(1).\n";

int GlyphOf(uint8_t byte, char* out) {
  const console::Glyph& glyph = console::kUtf8Glyphs[byte];
  std::memcpy(out, glyph.bytes, glyph.length);
  return glyph.length;
}

int LetterOf(const uint8_t* utf8, int count, char* out) {
  std::memcpy(out, utf8, static_cast<size_t>(count));
  return count;
}

bool StartsColumn(char byte) {
  // UTF-8 continuation bytes have the top bits 10, so the mask leaves 0x80 for them alone. The
  // letter C3 A9 gives C0, then 80: one column for two bytes.
  return (static_cast<uint8_t>(byte) & 0xC0) != 0x80;
}

constexpr char kLineEnds[] = "Give it CR LF line ends:";

// Commands that name the file twice write a new file and then rename it, because redirecting onto
// the input would empty it before it was read. The sed pattern needs a character after the CR, so
// a CR that already stands before a line feed is left alone.
const PlatformMend kPlatformMends[] = {
    {Kind::kLfAlone, {kLineEnds, "unix2dos %s"}},
    {Kind::kCrAlone, {kLineEnds, "sed -i 's/\\r\\(.\\)/\\r\\n\\1/g' %s"}},
    {Kind::kUtf8,
     {"Convert it to code page 437, spelling out what code page 437 lacks:",
      "iconv -f UTF-8 -t CP437//TRANSLIT %s > new.437\nmv new.437 %s"}},
    {Kind::kEndMark,
     {"Remove the byte 26 (the quote's own lines stay):",
      "tr -d '\\032' < %s > new.txt\nmv new.txt %s"}},
    {Kind::kPointerNumber,
     {"Write a number into it; 1 starts again at the first quote:",
      "printf '1\\r\\n' > %s"}},
};
const int kPlatformMendCount = sizeof kPlatformMends / sizeof kPlatformMends[0];

}  // namespace check
