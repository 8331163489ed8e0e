// Moves the PC screen's cursor by its rules, a step at a time.
#include "console/pc_screen.h"

#include "console/cp437.h"

namespace console {
namespace {

// At the bottom row the screen moves up under the cursor, which stays.
void MoveToNextRow(PcScreen& screen, ScreenStep& step) {
  // Counts at the bottom row too, where row itself stays at height.
  ++screen.rows_moved;
  step.scrolls = screen.row == screen.height;
  if (!step.scrolls) ++screen.row;
}

ScreenStep ControlStep(PcScreen& screen, uint8_t byte) {
  // Column and row are copied here, before the switch moves the cursor, so the step keeps where it
  // stood.
  ScreenStep step = {
      ScreenAction::kCursorStays, 1, screen.column, screen.row, false, false};
  switch (byte) {
    case kBell:
      step.action = ScreenAction::kRingBell;
      break;
    case kBackspace:
      if (screen.column > 1) {
        --screen.column;
        step.action = ScreenAction::kCursorBack;
      }
      break;
    case kLineFeed:
      step.action = ScreenAction::kCursorDown;
      MoveToNextRow(screen, step);
      break;
    // Only the carriage return gets here, as NextStep sends just the bytes ActsOnScreen accepts; a
    // byte added there needs its own case.
    default:
      step.action = ScreenAction::kCursorToRowStart;
      screen.column = 1;
  }
  return step;
}

}  // namespace

ScreenStep NextStep(PcScreen& screen, const uint8_t* bytes, int count) {
  if (ActsOnScreen(bytes[0])) return ControlStep(screen, bytes[0]);
  // Counts the cursor's own cell: at column 78 of 80, room is 3, so five glyphs yield a step of 3
  // that wraps, and the next call takes the other 2.
  int room = screen.width - screen.column + 1;
  int limit = count < room ? count : room;
  int glyphs = 1;
  while (glyphs < limit && !ActsOnScreen(bytes[glyphs])) ++glyphs;
  ScreenStep step = {
      ScreenAction::kGlyphs, glyphs, screen.column, screen.row, false, false};
  screen.column += glyphs;
  step.wraps = glyphs == room;
  if (step.wraps) {
    screen.column = 1;
    MoveToNextRow(screen, step);
  }
  return step;
}

// Leaves rows_moved alone, so the count never drops.
void HomeCursor(PcScreen& screen) {
  screen.column = 1;
  screen.row = 1;
}

}  // namespace console
