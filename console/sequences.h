// The bytes the console sends a terminal besides glyphs and the PC's own
// control bytes: every sequence written once, and the PC's colours as a
// terminal numbers them. The renderer builds its output from these alone,
// and the tests and the fuzzer hold what a terminal receives to this list.
#ifndef CONSOLE_SEQUENCES_H_
#define CONSOLE_SEQUENCES_H_

#include <cstdint>
#include <string_view>

namespace console {

// Index (ESC D) moves down a row in the same column and scrolls at the
// bottom, unlike LF, which the tty may turn into CR LF.
constexpr char kIndex[] =
    "\x1b"
    "D";
// A dumb terminal has no index: a CR and a plain LF start its next row,
// whatever its own LF-to-CR-LF setting.
constexpr char kPlainLineFeed[] = "\n";
constexpr char kClearScreen[] = "\x1b[2J";
constexpr char kCursorHome[] = "\x1b[H";
// The terminal's own default colours (SGR 39 and 49, and no other
// rendition): what a clear or a scroll in the start-up attribute fills
// with, and what the shell prompt gets back at the end.
constexpr char kTerminalsOwnColours[] = "\x1b[0m";

// What an earlier program may have left that changes where or how text
// lands or shows, each put back as a clear begins: a scroll region (the
// whole screen again), origin mode and insert mode (off), another
// character set in G0 or shifted in (ASCII, SI), a reversed screen (off)
// and a hidden cursor (shown, as the PC's is).
constexpr char kWholeScreenScrolls[] = "\x1b[r";
constexpr char kOriginModeOff[] = "\x1b[?6l";
constexpr char kInsertModeOff[] = "\x1b[4l";
constexpr char kAsciiInG0[] = "\x1b(B";
constexpr char kShiftIn[] = "\x0f";
constexpr char kScreenNotReversed[] = "\x1b[?5l";
constexpr char kCursorShown[] = "\x1b[?25h";
constexpr std::string_view kKnownState[] = {
    kWholeScreenScrolls, kOriginModeOff, kInsertModeOff, kAsciiInG0, kShiftIn,
    kScreenNotReversed,  kCursorShown,
};

// Every sequence above but the dumb terminal's line feed: all that a
// terminal taking sequences may receive, the pen (below) aside.
constexpr std::string_view kFixedSequences[] = {
    kIndex,
    kClearScreen,
    kCursorHome,
    kTerminalsOwnColours,
    kWholeScreenScrolls,
    kOriginModeOff,
    kInsertModeOff,
    kAsciiInG0,
    kShiftIn,
    kScreenNotReversed,
    kCursorShown,
};

// The pen: kPenStart, the foreground's two digits, kPenSeparator, the
// background's two digits, kPenEnd. Every other rendition is reset with
// it, so that a bright colour never shows as bold.
constexpr char kPenStart[] = "\x1b[0;";
constexpr char kPenSeparator = ';';
constexpr char kPenEnd = 'm';
constexpr int kPenLength =
    static_cast<int>(sizeof kPenStart - 1) + 2 + 1 + 2 + 1;

// PC colour numbers in terminal colour order: the PC counts blue as 1 and
// red as 4, terminals the other way round. The bright bit is the same on
// both.
constexpr uint8_t kTerminalColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr int kBrightBit = 8;
constexpr int kForegroundBase = 30;
constexpr int kBrightForegroundBase = 90;
constexpr int kBackgroundBase = 40;

// A PC colour (0-15) as the terminal's colour number (0-15). The swap is
// its own inverse, so this also takes a terminal's number back to the PC's.
constexpr int TerminalColour(int pc_colour) {
  return (pc_colour & kBrightBit) + kTerminalColour[pc_colour & 7];
}
constexpr bool SwapIsItsOwnInverse() {
  for (int colour = 0; colour < 16; ++colour)
    if (TerminalColour(TerminalColour(colour)) != colour) return false;
  return true;
}
static_assert(SwapIsItsOwnInverse(), "a terminal's colour reads back");

// The pen's codes of a PC foreground (0-15) and background (0-7) colour.
constexpr int ForegroundCode(int pc_colour) {
  return (pc_colour & kBrightBit ? kBrightForegroundBase : kForegroundBase) +
         kTerminalColour[pc_colour & 7];
}
constexpr int BackgroundCode(int pc_colour) {
  return kBackgroundBase + kTerminalColour[pc_colour & 7];
}

}  // namespace console

#endif  // CONSOLE_SEQUENCES_H_
