// Fuzzes the console renderer over arbitrary byte runs in every character
// set: the cursor stays in the window, the terminal receives no control or
// escape sequence but the renderer's own (a dumb terminal none at all), a
// terminal that is not UTF-8 no byte it would take as a C1 control (nor,
// in ASCII, any above 127), and no rendering exceeds its capacity.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "console/screen.h"
#include "tests/own_sequences.h"

namespace {

// The first three bytes choose the window, the terminal and the first
// attribute; the rest is shown 128 bytes at a time, a lone 0xFF as a clear.
constexpr size_t kSettingBytes = 3;
constexpr size_t kPiece = 128;
constexpr uint8_t kClearMark = 0xFF;

console::Charset ChooseTerminal(const uint8_t* data, console::Screen& screen) {
  screen.width = (data[0] & 0x7F) + 1;
  screen.plain = (data[0] & 0x80) != 0;
  screen.height = data[1] % 60 + 1;
  auto charset = static_cast<console::Charset>((data[1] >> 5) % 5);
  screen.glyphs = console::GlyphsFor(charset);
  return charset;
}

testing_support::Receiver ReceiverOf(const console::Screen& screen,
                                     console::Charset charset) {
  testing_support::Receiver receiver;
  receiver.plain = screen.plain;
  receiver.single_bytes = charset != console::Charset::kUtf8;
  receiver.highest = charset == console::Charset::kAscii ? 0x7F : 0xFF;
  return receiver;
}

// Renders one piece and aborts where the terminal would get more than the
// capacity promised, a byte not the renderer's own, or a cursor off the
// window.
void RenderChecked(console::Screen& screen,
                   const testing_support::Receiver& receiver, uint8_t attribute,
                   const uint8_t* bytes, size_t count) {
  static uint8_t out[console::RenderedCapacity(kPiece)];
  bool clear = count == 1 && bytes[0] == kClearMark;
  int length = clear ? console::RenderClear(screen, attribute, out)
                     : console::RenderBytes(screen, attribute, bytes,
                                            static_cast<int>(count), out);
  int capacity = clear ? console::kRenderedClearCapacity
                       : console::RenderedCapacity(static_cast<int>(count));
  if (length > capacity) std::abort();
  std::string_view sent(reinterpret_cast<const char*>(out),
                        static_cast<size_t>(length));
  if (testing_support::FirstStrangeByte(sent, receiver) !=
      std::string_view::npos)
    std::abort();
  if (screen.column < 1 || screen.column > screen.width || screen.row < 1 ||
      screen.row > screen.height)
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kSettingBytes) return 0;
  console::Screen screen;
  console::Charset charset = ChooseTerminal(data, screen);
  testing_support::Receiver receiver = ReceiverOf(screen, charset);
  uint8_t attribute = data[2];
  for (size_t at = kSettingBytes; at < size; at += kPiece) {
    size_t count = size - at < kPiece ? size - at : kPiece;
    RenderChecked(screen, receiver, attribute, data + at, count);
    attribute = static_cast<uint8_t>(attribute * 7 + 1);
  }
  return 0;
}
