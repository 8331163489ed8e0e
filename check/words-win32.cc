// The check's words on Windows: code page 437 output, as the console shows
// it, CR LF line ends, and the editors a Windows SysOp mends a board with.
#include "check/words.h"
#include "console/cp437.h"

namespace check {

// Defines what words.h declares, for output in code page 437, where a character is one byte.
// GlyphOf and LetterOf therefore write exactly one byte and return 1, and every byte begins a
// column.
const char kLineEnd[] = "\r\n";

const std::string_view kVersionText =
    "dictumbox-check (Dictumbox) " DICTUMBOX_RELEASE "\r\n";
const std::string_view kUsageText =
    "Usage: dictumbox-check.exe\r\n"
    "Checks the board in the current folder before the next run: reads\r\n"
    "DIX.CFG, QUOTES.BBS and POINTER.NDX as a run reads them, says what the\r\n"
    "next run will post into AUTO.ASC and where the pointer goes, and names\r\n"
    "every trap with its line. It writes no file.\r\n"
    "Exit status: 0 for a board with no trap, 1 when it found one, or the\r\n"
    "run's own code (2, 5, ...) for a file a run could not open.\r\n"
    "  dictumbox-check.exe --help     prints this text\r\n"
    "  dictumbox-check.exe --version  prints the version\r\n"
    "See dictumbox.txt beside the program.\r\n";

int GlyphOf(uint8_t byte, char* out) {
  // The console takes the PC's own bytes; its controls would act.
  bool own = (byte >= 0x20 && byte != 0x7F && byte != 0xFF);
  *out = own ? static_cast<char>(byte) : console::kAsciiStandIn[byte];
  return 1;
}

int LetterOf(const uint8_t* utf8, int count, char* out) {
  // The mask drops the length bits of the lead byte, and each later byte adds six bits. For C3 A9,
  // count is 2: C3 & 1F = 3, then (3 << 6) | 29 hex = E9.
  char32_t code = utf8[0] & (0x7F >> count);
  for (int i = 1; i < count; ++i) code = (code << 6) | (utf8[i] & 0x3F);
  *out = '?';
  // The '?' stands unless the table holds the letter; E9 is found at byte 0x82. The search starts
  // at 0x80 because UTF-8 spends two or more bytes only on letters beyond ASCII.
  for (int byte = 0x80; byte < 0xFF; ++byte) {
    if (console::kCodePage437[byte] == code) *out = static_cast<char>(byte);
  }
  return 1;
}

bool StartsColumn(char) { return true; }

constexpr char kLineEnds[] =
    "Give it CR LF line ends: in Notepad++, Edit > EOL Conversion > Windows "
    "(CR LF), then save it.";

// Null commands mean that the words say it all and there is nothing to type. The parentheses
// around echo 1 are needed: in "echo 1>name" cmd takes the 1 for the output handle's number, and
// it would not reach the file.
const PlatformMend kPlatformMends[] = {
    {Kind::kLfAlone, {kLineEnds, nullptr}},
    {Kind::kCrAlone, {kLineEnds, nullptr}},
    {Kind::kUtf8,
     {"Save it in code page 437: in Notepad++, select all and copy, choose "
      "Encoding > Character sets > Western European > OEM-US, paste and "
      "save.",
      nullptr}},
    {Kind::kEndMark,
     {"Remove the byte 26 (Notepad++ shows it as SUB).", nullptr}},
    {Kind::kPointerNumber,
     {"Write a number into it; 1 starts again at the first quote:",
      "(echo 1)>%s"}},
};
const int kPlatformMendCount = sizeof kPlatformMends / sizeof kPlatformMends[0];

}  // namespace check
