// The PC text screen's rules, which every terminal follows: where a glyph
// lands, what the control bytes do, the wrap at the last column, the scroll
// at the bottom row and the colours that cells take.
#ifndef CONSOLE_PC_SCREEN_H_
#define CONSOLE_PC_SCREEN_H_

#include <cstdint>

#include "console/cp437.h"

namespace console {

// Neither terminal blinks: a cell shows the attribute's colours alone.
constexpr uint8_t kBlinkBit = 0x80;
constexpr uint8_t ShownColours(uint8_t attribute) {
  return static_cast<uint8_t>(attribute & ~kBlinkBit);
}

// The colours that stand for those under the cursor at start-up where the
// screen cannot tell: light grey on black.
constexpr uint8_t kStartUpFallback = 7;

struct PcScreen {
  int width = 80;
  int height = 25;
  // The cursor, counted from 1 as on the PC; it never leaves the screen.
  int column = 1;
  int row = 1;
  // Grows with every move to a new row, so that output can be handed to
  // the terminal a row at a time.
  int rows_moved = 0;
};

// The four bytes that act instead of showing a glyph.
constexpr bool ActsOnScreen(uint8_t byte) {
  return byte == kBell || byte == kBackspace || byte == kLineFeed ||
         byte == kCarriageReturn;
}

enum class ScreenAction : uint8_t {
  // Glyphs drawn from the cursor along its row, in the attribute in force.
  kGlyphs,
  // The bell (7), the backspace (8), the carriage return (13), the line
  // feed (10), and a backspace at the first column.
  kRingBell,
  kCursorBack,
  kCursorToRowStart,
  kCursorDown,
  kCursorStays,
};

// What the screen does with the next bytes, the cursor already moved past
// it. A line feed, or glyphs that fill the row's last cell, move the cursor
// a row down (the PC moves on at once after the last column, and keeps the
// column at a line feed); at the bottom row the screen scrolls up instead,
// and the row scrolled in is blank in the attribute in force.
struct ScreenStep {
  ScreenAction action;
  // How many bytes it takes: the glyphs', or the control's one.
  int count;
  // Where the cursor stood before it: the first glyph's cell.
  int column;
  int row;
  // The glyphs filled the row: the cursor is at the next row's start.
  bool wraps;
  bool scrolls;
};

// The next step of showing count bytes (at least one): 7, 8, 10 and 13
// act, every other byte is its glyph.
ScreenStep NextStep(PcScreen& screen, const uint8_t* bytes, int count);
// A clear blanks every cell in the attribute in force and homes the cursor.
void HomeCursor(PcScreen& screen);

}  // namespace console

#endif  // CONSOLE_PC_SCREEN_H_
