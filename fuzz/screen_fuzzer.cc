// Fuzzes the console renderer over arbitrary byte runs in every character
// set: the cursor stays in the window, the terminal receives no control or
// escape sequence but the renderer's own (a dumb terminal none at all), a
// terminal that is not UTF-8 no byte it would take as a C1 control (nor,
// in ASCII, any above 127), and no rendering exceeds its capacity.
#include <cstdint>
#include <cstdlib>

#include "console/screen.h"

namespace {

// Skips one sequence the renderer makes, or aborts on any other.
size_t CheckedSequence(const uint8_t* out, size_t at, size_t length) {
  if (at + 1 >= length) std::abort();
  if (out[at + 1] == 'D') return at + 2;
  if (out[at + 1] == '(') {
    if (at + 2 >= length || out[at + 2] != 'B') std::abort();
    return at + 3;
  }
  if (out[at + 1] != '[') std::abort();
  size_t p = at + 2;
  if (p < length && out[p] == '?') ++p;
  while (p < length && ((out[p] >= '0' && out[p] <= '9') || out[p] == ';')) ++p;
  if (p >= length) std::abort();
  switch (out[p]) {
    case 'm':
    case 'J':
    case 'H':
    case 'r':
    case 'l':
    case 'h':
      return p + 1;
    default:
      std::abort();
  }
}

// The known state at a clear shifts G0 back in.
constexpr uint8_t kShiftIn = 0x0F;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  console::Screen screen;
  screen.width = (data[0] & 0x7F) + 1;
  screen.plain = (data[0] & 0x80) != 0;
  screen.height = data[1] % 60 + 1;
  uint8_t attribute = data[2];
  auto charset = static_cast<console::Charset>((data[1] >> 5) % 5);
  screen.glyphs = console::GlyphsFor(charset);
  static uint8_t out[console::RenderedCapacity(4096)];
  size_t at = 3;
  while (at < size) {
    size_t count = size - at < 128 ? size - at : 128;
    bool clear = count == 1 && data[at] == 0xFF;
    int length = clear ? console::RenderClear(screen, attribute, out)
                       : console::RenderBytes(screen, attribute, data + at,
                                              static_cast<int>(count), out);
    if (length > (clear ? console::kRenderedClearCapacity
                        : console::RenderedCapacity(static_cast<int>(count))))
      std::abort();
    for (size_t i = 0; i < static_cast<size_t>(length);) {
      uint8_t byte = out[i];
      if (byte == 0x1b) {
        if (screen.plain) std::abort();
        i = CheckedSequence(out, i, static_cast<size_t>(length));
        continue;
      }
      bool own_control = byte == '\r' || byte == 7 || byte == 8 ||
                         (screen.plain ? byte == '\n' : byte == kShiftIn);
      if (byte < 0x20 && !own_control) std::abort();
      if (charset != console::Charset::kUtf8 && byte >= 0x80 && byte <= 0x9F)
        std::abort();
      if (charset == console::Charset::kAscii && byte > 0x7F) std::abort();
      ++i;
    }
    if (screen.column < 1 || screen.column > screen.width || screen.row < 1 ||
        screen.row > screen.height)
      std::abort();
    at += count;
    attribute = static_cast<uint8_t>(attribute * 7 + 1);
  }
  return 0;
}
