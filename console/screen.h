// The console's model of the PC text screen, rendered as terminal bytes:
// a cursor that never disagrees with the terminal's, wrapping, scrolling
// and colour attributes.
#ifndef CONSOLE_SCREEN_H_
#define CONSOLE_SCREEN_H_

#include <cstdint>

#include "console/cp437.h"

namespace console {

constexpr uint8_t kBlinkBit = 0x80;

struct Screen {
  int width = 80;
  int height = 25;
  // The cursor, counted from 1 as on the PC.
  int column = 1;
  int row = 1;
  // The attribute whose colours the terminal's pen holds; -1 for none yet.
  int pen = -1;
  // How each byte is drawn in the terminal's character set.
  const Glyph* glyphs = kUtf8Glyphs.data();
  // Grows with every move to a new row, so that output can be handed to
  // the terminal a row at a time.
  int rows_moved = 0;
};

// The most terminal bytes that rendering count screen bytes can make.
constexpr int RenderedCapacity(int count) { return 32 + 6 * count; }
// The most terminal bytes a clear can make: the known state, a pen and the
// clear itself (screen.cc checks it against those sequences).
constexpr int kRenderedClearCapacity = 48;

// Each returns how many terminal bytes it put into out.
int RenderBytes(Screen& screen, uint8_t attribute, const uint8_t* bytes,
                int count, uint8_t* out);
int RenderClear(Screen& screen, uint8_t attribute, uint8_t* out);

}  // namespace console

#endif  // CONSOLE_SCREEN_H_
