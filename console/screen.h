// The PC text screen rendered as a terminal's bytes: a cursor that never
// disagrees with the terminal's, and the attributes as its colours.
#ifndef CONSOLE_SCREEN_H_
#define CONSOLE_SCREEN_H_

#include <cstdint>

#include "console/cp437.h"
#include "console/pc_screen.h"
#include "console/sequences.h"

namespace console {

constexpr int kNoPen = -1;
constexpr int kTerminalsOwnPen = -2;

// The PC screen with what the terminal holds of it.
struct Screen : PcScreen {
  // The attribute whose colours the terminal's pen holds; kNoPen for none
  // yet, kTerminalsOwnPen for the terminal's own default colours.
  int pen = kNoPen;
  // Cells cleared or scrolled in in this attribute keep the terminal's own
  // colours, which are what stands under its cursor at start-up.
  uint8_t start_up_attribute = kStartUpFallback;
  // A terminal that takes no sequence at all (TERM=dumb): the glyphs and
  // line ends alone, a line feed a new row (CR LF) after which the console
  // catches up with the column itself.
  bool plain = false;
  // How each byte is drawn in the terminal's character set.
  const Glyph* glyphs = kUtf8Glyphs.data();
};

// The most terminal bytes that rendering count screen bytes can make: a
// glyph in the last cell of the bottom row can cost a pen, itself, the
// wrap and a scroll in the terminal's own colours (screen.cc checks it).
constexpr int RenderedCapacity(int count) { return 32 + 22 * count; }
// The most terminal bytes a clear can make: the known state, a pen and the
// clear itself (screen.cc checks it against those sequences).
constexpr int kRenderedClearCapacity = 48;

// Each returns how many terminal bytes it put into out.
int RenderBytes(Screen& screen, uint8_t attribute, const uint8_t* bytes,
                int count, uint8_t* out);
int RenderClear(Screen& screen, uint8_t attribute, uint8_t* out);
// The pen's own sequence (none for kNoPen, at most kPenLength bytes),
// without changing the screen: what sets a terminal's colours back to a
// pen it held before.
int RenderPen(int pen, uint8_t* out);
// The pen in force after rendered bytes: the last one they set (its
// sequence copied into out), else pen_before. Returns the sequence's
// length; safe in a signal handler.
int PenAfter(const uint8_t* rendered, int count, int pen_before, uint8_t* out);

}  // namespace console

#endif  // CONSOLE_SCREEN_H_
