// Renders the PC screen's steps into terminal sequences.
#include "console/screen.h"

#include <cstring>

#include "console/cp437.h"
#include "console/pc_screen.h"

namespace console {
namespace {

// PC colour numbers in terminal colour order: the PC counts blue as 1 and
// red as 4, terminals the other way round.
constexpr uint8_t kTerminalColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr int kBrightBit = 8;
constexpr int kForegroundBase = 30;
constexpr int kBrightForegroundBase = 90;
constexpr int kBackgroundBase = 40;

// Index (ESC D) moves down a row in the same column and scrolls at the
// bottom, unlike LF, which the tty may turn into CR LF.
constexpr char kIndex[] = "\033D";
constexpr char kClearAndHome[] = "\x1b[2J\x1b[H";
// A dumb terminal has no index and no way to move right but to draw: a
// new row starts at its first column, CR LF whatever the terminal's own
// LF setting, and the console catches up with the PC's column with blanks
// (a mode that kept the column would outlive a run that is killed).
constexpr char kPlainNewRow[] = "\r\n";
// What an earlier program may have left that changes where or how text
// lands or shows: a scroll region (the whole screen again), origin mode and
// insert mode (off), another character set in G0 or shifted in (ASCII, SI),
// a reversed screen (off) and a hidden cursor (shown, as the PC's is).
constexpr char kKnownState[] =
    "\x1b[r\x1b[?6l\x1b[4l\x1b(B\x0f\x1b[?5l\x1b[?25h";

uint8_t* Put(uint8_t* out, const char* text) {
  size_t length = std::strlen(text);
  std::memcpy(out, text, length);
  return out + length;
}

uint8_t* PutTwoDigits(uint8_t* out, int value) {
  *out++ = static_cast<uint8_t>('0' + value / 10);
  *out++ = static_cast<uint8_t>('0' + value % 10);
  return out;
}

uint8_t* PutPen(uint8_t attribute, uint8_t* out) {
  int foreground = attribute & 0x0F;
  int background = (attribute >> 4) & 0x07;
  int foreground_code =
      (foreground & kBrightBit ? kBrightForegroundBase : kForegroundBase) +
      kTerminalColour[foreground & 0x07];
  out = Put(out, "\x1b[0;");
  out = PutTwoDigits(out, foreground_code);
  *out++ = ';';
  out = PutTwoDigits(out, kBackgroundBase + kTerminalColour[background]);
  *out++ = 'm';
  return out;
}

// Drawing fills with the pen's colours, so the pen follows the attribute
// before anything is drawn.
uint8_t* SetPen(Screen& screen, uint8_t attribute, uint8_t* out) {
  attribute = ShownColours(attribute);
  if (screen.plain || screen.pen == attribute) return out;
  screen.pen = attribute;
  return PutPen(attribute, out);
}

// Clearing and scrolling fill with the pen's background: the terminal's own
// where the start-up attribute is in force, as the PC keeps what was on
// its screen, and the attribute's colours otherwise.
uint8_t* SetFillPen(Screen& screen, uint8_t attribute, uint8_t* out) {
  attribute = ShownColours(attribute);
  if (attribute != screen.start_up_attribute)
    return SetPen(screen, attribute, out);
  if (screen.plain || screen.pen == kTerminalsOwnPen) return out;
  screen.pen = kTerminalsOwnPen;
  return Put(out, kTerminalsOwnColours);
}

uint8_t* LineFeed(Screen& screen, uint8_t attribute, bool scrolls,
                  uint8_t* out) {
  if (screen.plain) return Put(out, kPlainNewRow);
  if (scrolls) out = SetFillPen(screen, attribute, out);
  return Put(out, kIndex);
}

uint8_t* Draw(Screen& screen, uint8_t attribute, const ScreenStep& step,
              const uint8_t* bytes, uint8_t* out) {
  out = SetPen(screen, attribute, out);
  for (int i = 0; i < step.count; ++i) {
    const Glyph& glyph = screen.glyphs[bytes[i]];
    std::memcpy(out, glyph.bytes, glyph.length);
    out += glyph.length;
  }
  if (!step.wraps) return out;
  // A terminal holds a wrap pending after the last column; the PC moves on
  // at once, so the console moves the cursor itself.
  if (!screen.plain) *out++ = kCarriageReturn;
  return LineFeed(screen, attribute, step.scrolls, out);
}

// The longest a screen byte renders: a glyph in the bottom row's last cell.
constexpr int kLongestByte = kLongestPen + 3 + 1 +
                             static_cast<int>(sizeof kTerminalsOwnColours - 1) +
                             static_cast<int>(sizeof kIndex - 1);
static_assert(kLongestByte <= RenderedCapacity(1) - RenderedCapacity(0),
              "every byte fits the capacity screen.h promises");

uint8_t* RenderStep(Screen& screen, uint8_t attribute, const ScreenStep& step,
                    const uint8_t* bytes, uint8_t* out) {
  switch (step.action) {
    case ScreenAction::kGlyphs:
      return Draw(screen, attribute, step, bytes, out);
    case ScreenAction::kRingBell:
      *out++ = kBell;
      break;
    case ScreenAction::kCursorBack:
      *out++ = kBackspace;
      break;
    case ScreenAction::kCursorToRowStart:
      *out++ = kCarriageReturn;
      break;
    case ScreenAction::kCursorDown:
      return LineFeed(screen, attribute, step.scrolls, out);
    case ScreenAction::kCursorStays:
      break;
  }
  return out;
}

}  // namespace

int RenderBytes(Screen& screen, uint8_t attribute, const uint8_t* bytes,
                int count, uint8_t* out) {
  uint8_t* start = out;
  while (count > 0) {
    ScreenStep step = NextStep(screen, bytes, count);
    out = RenderStep(screen, attribute, step, bytes, out);
    bytes += step.count;
    count -= step.count;
  }
  return static_cast<int>(out - start);
}

static_assert(sizeof kKnownState - 1 + kLongestPen + sizeof kClearAndHome - 1 <=
                  kRenderedClearCapacity,
              "a clear fits the capacity screen.h promises");

int RenderPen(int pen, uint8_t* out) {
  if (pen == kTerminalsOwnPen)
    return static_cast<int>(Put(out, kTerminalsOwnColours) - out);
  if (pen < 0) return 0;
  return static_cast<int>(PutPen(static_cast<uint8_t>(pen), out) - out);
}

int PenAfter(const uint8_t* rendered, int count, int pen_before, uint8_t* out) {
  // Every pen, the terminal's own colours included, and no other sequence
  // the renderer makes, begins with "ESC[0".
  for (int at = count - 3; at >= 0; --at) {
    if (rendered[at] != 0x1b || rendered[at + 1] != '[' ||
        rendered[at + 2] != '0')
      continue;
    int end = at + 3;
    while (end < count && rendered[end] != 'm') ++end;
    if (end == count) continue;
    int length = end - at + 1;
    std::memcpy(out, rendered + at, static_cast<size_t>(length));
    return length;
  }
  return RenderPen(pen_before, out);
}

int RenderClear(Screen& screen, uint8_t attribute, uint8_t* out) {
  uint8_t* start = out;
  HomeCursor(screen);
  // A dumb terminal has no screen to clear: the text goes on from where
  // it stands.
  if (screen.plain) return 0;
  out = Put(out, kKnownState);
  out = SetFillPen(screen, attribute, out);
  out = Put(out, kClearAndHome);
  return static_cast<int>(out - start);
}

}  // namespace console
