// Renders the PC screen's steps into terminal sequences.
#include "console/screen.h"

#include <cstring>
#include <string_view>

#include "console/cp437.h"
#include "console/pc_screen.h"
#include "console/sequences.h"

namespace console {
namespace {

uint8_t* Put(uint8_t* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

uint8_t* PutTwoDigits(uint8_t* out, int value) {
  *out++ = static_cast<uint8_t>('0' + value / 10);
  *out++ = static_cast<uint8_t>('0' + value % 10);
  return out;
}

uint8_t* PutPen(uint8_t attribute, uint8_t* out) {
  out = Put(out, kPenStart);
  out = PutTwoDigits(out, ForegroundCode(attribute & 0x0F));
  *out++ = kPenSeparator;
  out = PutTwoDigits(out, BackgroundCode((attribute >> 4) & 0x07));
  *out++ = kPenEnd;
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
  // A dumb terminal has no index and no way to move right but to draw: a
  // new row starts at its first column, whatever the terminal's own LF
  // setting, and the console catches up with the PC's column with blanks
  // (a mode that kept the column would outlive a run that is killed).
  if (screen.plain) {
    *out++ = kCarriageReturn;
    return Put(out, kPlainLineFeed);
  }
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
constexpr int kLongestByte = kPenLength + 3 + 1 +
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

constexpr int KnownStateLength() {
  int length = 0;
  for (std::string_view part : kKnownState)
    length += static_cast<int>(part.size());
  return length;
}
static_assert(KnownStateLength() + kPenLength + sizeof kClearScreen - 1 +
                      sizeof kCursorHome - 1 <=
                  kRenderedClearCapacity,
              "a clear fits the capacity screen.h promises");

int RenderPen(int pen, uint8_t* out) {
  if (pen == kTerminalsOwnPen)
    return static_cast<int>(Put(out, kTerminalsOwnColours) - out);
  if (pen < 0) return 0;
  return static_cast<int>(PutPen(static_cast<uint8_t>(pen), out) - out);
}

int PenAfter(const uint8_t* rendered, int count, int pen_before, uint8_t* out) {
  // Every pen and the terminal's own colours, and no other sequence the
  // renderer makes, begin with what the two have in common.
  constexpr std::string_view kPenOrOwn = "\x1b[0";
  static_assert(
      std::string_view(kPenStart).starts_with(kPenOrOwn) &&
          std::string_view(kTerminalsOwnColours).starts_with(kPenOrOwn),
      "a pen is found by its start");
  for (int at = count - static_cast<int>(kPenOrOwn.size()); at >= 0; --at) {
    if (std::string_view(reinterpret_cast<const char*>(rendered) + at,
                         kPenOrOwn.size()) != kPenOrOwn)
      continue;
    int end = at + static_cast<int>(kPenOrOwn.size());
    while (end < count && rendered[end] != kPenEnd) ++end;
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
  for (std::string_view part : kKnownState) out = Put(out, part);
  out = SetFillPen(screen, attribute, out);
  out = Put(out, kClearScreen);
  out = Put(out, kCursorHome);
  return static_cast<int>(out - start);
}

}  // namespace console
