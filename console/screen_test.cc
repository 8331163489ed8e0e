// The screen model rendered into a terminal emulator: what a terminal shows
// for each byte, and that its cursor never leaves the model's.
#include "console/screen.h"

#include <gtest/gtest.h>
#include <vterm.h>

#include <random>
#include <string>
#include <utility>

#include "console/cp437.h"
#include "tests/own_sequences.h"

namespace console {
namespace {

struct Rgb {
  int red;
  int green;
  int blue;
  bool operator==(const Rgb&) const = default;
  // The PC's colour bits it shows, each lit above three quarters of its
  // range: blue 1, green 2, red 4.
  int LitBits() const {
    constexpr int kLit = 3 * 255 / 4;
    return (blue > kLit ? 1 : 0) | (green > kLit ? 2 : 0) |
           (red > kLit ? 4 : 0);
  }
  int Brightness() const { return red + green + blue; }
};

class ScreenTest : public ::testing::Test {
 protected:
  void Open(int width, int height) {
    if (terminal_ != nullptr) vterm_free(terminal_);
    terminal_ = vterm_new(height, width);
    vterm_set_utf8(terminal_, 1);
    vt_screen_ = vterm_obtain_screen(terminal_);
    // libvterm keeps the pointer to this table, not a copy, so the table must outlive the call.
    static VTermScreenCallbacks callbacks = {};
    callbacks.bell = [](void* user) {
      ++static_cast<ScreenTest*>(user)->bells_;
      return 1;
    };
    vterm_screen_set_callbacks(vt_screen_, &callbacks, this);
    vterm_screen_reset(vt_screen_, 1);
    // A fresh model has no pen yet, so the first glyph drawn sends one; attribute_ stays as the
    // test set it.
    model_ = Screen{};
    model_.width = width;
    model_.height = height;
  }
  void TearDown() override {
    if (terminal_ != nullptr) vterm_free(terminal_);
  }

  void Feed(const std::string& text) {
    // The buffer starts at the full capacity RenderBytes may need and is then cut to what it
    // wrote, so last_ holds exactly the latest Feed's terminal bytes.
    last_.assign(RenderedCapacity(static_cast<int>(text.size())), 0);
    int length = RenderBytes(model_, attribute_,
                             reinterpret_cast<const uint8_t*>(text.data()),
                             static_cast<int>(text.size()),
                             reinterpret_cast<uint8_t*>(last_.data()));
    last_.resize(static_cast<size_t>(length));
    vterm_input_write(terminal_, last_.data(), last_.size());
  }
  void Clear() {
    std::string out(kRenderedClearCapacity, 0);
    int length =
        RenderClear(model_, attribute_, reinterpret_cast<uint8_t*>(out.data()));
    vterm_input_write(terminal_, out.data(), static_cast<size_t>(length));
  }

  VTermScreenCell Cell(int row, int column) const {
    VTermScreenCell cell;
    vterm_screen_get_cell(vt_screen_, {row - 1, column - 1}, &cell);
    return cell;
  }
  uint32_t Glyph(int row, int column) const {
    uint32_t glyph = Cell(row, column).chars[0];
    return glyph == 0 ? ' ' : glyph;
  }
  int Background(int row, int column) const {
    VTermColor colour = Cell(row, column).bg;
    return VTERM_COLOR_IS_INDEXED(&colour) ? colour.indexed.idx : -1;
  }
  int Foreground(int row, int column) const {
    VTermColor colour = Cell(row, column).fg;
    return VTERM_COLOR_IS_INDEXED(&colour) ? colour.indexed.idx : -1;
  }
  // The colours of an x drawn in the attribute, as the terminal shows them.
  std::pair<Rgb, Rgb> Shown(uint8_t attribute) {
    attribute_ = attribute;
    Feed("\rx");
    VTermScreenCell cell = Cell(1, 1);
    return {ToRgb(cell.fg), ToRgb(cell.bg)};
  }
  Rgb ToRgb(VTermColor colour) const {
    vterm_screen_convert_color_to_rgb(vt_screen_, &colour);
    return {colour.rgb.red, colour.rgb.green, colour.rgb.blue};
  }
  void ExpectCursorAgrees() const {
    VTermPos position;
    vterm_state_get_cursorpos(vterm_obtain_state(terminal_), &position);
    EXPECT_EQ(position.row + 1, model_.row);
    EXPECT_EQ(position.col + 1, model_.column);
  }

  VTerm* terminal_ = nullptr;
  VTermScreen* vt_screen_ = nullptr;
  Screen model_;
  // Equal to the model's start-up attribute, so a test that leaves it clears and scrolls in the
  // terminal's own colours.
  uint8_t attribute_ = 7;
  std::string last_;
  int bells_ = 0;
};

TEST_F(ScreenTest, LineOfExactlyTheWidthLeavesAnEmptyRow) {
  Open(20, 5);
  Clear();
  // The 20th glyph already moves the cursor to row 2, and the CR LF then moves it on to row 3.
  Feed(std::string(20, 'w') + "\r\nnext");
  EXPECT_EQ(Glyph(1, 20), 'w');
  EXPECT_EQ(Glyph(2, 1), ' ');
  EXPECT_EQ(Glyph(3, 1), 'n');
  ExpectCursorAgrees();
}

TEST_F(ScreenTest, GlyphInTheLastCellScrollsAtOnce) {
  Open(10, 3);
  Clear();
  // The b's start in row 3, so the tenth scrolls at once and the filled row ends up as row 2.
  Feed("top\r\n\r\n" + std::string(10, 'b'));
  EXPECT_EQ(Glyph(1, 1), ' ') << "row 1 scrolled away";
  EXPECT_EQ(Glyph(2, 1), 'b');
  EXPECT_EQ(model_.row, 3);
  EXPECT_EQ(model_.column, 1);
  ExpectCursorAgrees();
}

TEST_F(ScreenTest, ControlBytesActAsOnThePc) {
  Open(20, 5);
  Clear();
  Feed("ab\ncd");  // a line feed keeps the column
  EXPECT_EQ(Glyph(2, 3), 'c');
  Feed("\rX");
  EXPECT_EQ(Glyph(2, 1), 'X');
  Feed("\x08Y");  // back over the X, which Y replaces
  EXPECT_EQ(Glyph(2, 1), 'Y');
  Feed("\r\x08Z");  // nothing happens in column 1
  EXPECT_EQ(Glyph(2, 1), 'Z');
  Feed("\x07");
  EXPECT_EQ(bells_, 1);
  // The bell came with the cursor in column 2, so a glyph drawn for it would show there.
  EXPECT_EQ(Glyph(2, 2), ' ') << "the bell draws nothing";
  EXPECT_EQ(Glyph(2, 4), 'd');
  ExpectCursorAgrees();
}

TEST_F(ScreenTest, EveryOtherByteIsItsCodePage437Glyph) {
  const struct {
    uint8_t byte;
    uint32_t glyph;
  } kGlyphsSeen[] = {{9, 0x25CB},   {26, 0x2192}, {27, 0x2190},   {12, 0x2640},
                     {127, 0x2302}, {0, ' '},     {255, ' '},     {179, 0x2502},
                     {218, 0x250C}, {1, 0x263A},  {0x9B, 0x00A2}, {'A', 'A'}};
  Open(40, 5);
  Clear();
  for (const auto& c : kGlyphsSeen) {
    SCOPED_TRACE(c.byte);
    // The CR brings each glyph back over the one before; the counted string keeps byte 0, which
    // would end a C string.
    Feed("\r" + std::string(1, static_cast<char>(c.byte)));
    EXPECT_EQ(Glyph(1, 1), c.glyph);
    EXPECT_EQ(model_.column, 2) << "one column, no tab stop";
  }
  ExpectCursorAgrees();
}

TEST_F(ScreenTest, NoByteReachesTheTerminalAsAControl) {
  Open(80, 25);
  std::string every;
  for (int byte = 0; byte < 256; ++byte) {
    if (byte != 7 && byte != 8 && byte != 10 && byte != 13)
      every += static_cast<char>(byte);
  }
  Feed(every);
  // Only the pen, the index and the wrap's CR are the renderer's own: no
  // bell rings, and no backspace or stray CR moves the cursor off the
  // model's.
  size_t strange = testing_support::FirstStrangeByte(last_, {});
  EXPECT_EQ(strange, std::string::npos)
      << "control " << int(static_cast<uint8_t>(last_[strange]));
  EXPECT_EQ(bells_, 0);
  ExpectCursorAgrees();
}

// Each of the PC's colours shows as its bits name it (blue 1, green 2, red
// 4), the bright eight brighter than the eight they brighten, and a
// background as the foreground of its number.
TEST_F(ScreenTest, ColoursShowAsThePcNamesThem) {
  Open(20, 3);
  Rgb foreground[16];
  for (int colour = 0; colour < 16; ++colour) {
    SCOPED_TRACE(colour);
    foreground[colour] = Shown(static_cast<uint8_t>(colour)).first;
    EXPECT_EQ(foreground[colour].LitBits(), colour & 7);
  }
  for (int colour = 0; colour < 8; ++colour)
    EXPECT_GT(foreground[colour + 8].Brightness(),
              foreground[colour].Brightness())
        << colour;
  for (int attribute = 0; attribute < 128; ++attribute) {
    SCOPED_TRACE(attribute);
    auto [shown_foreground, shown_background] =
        Shown(static_cast<uint8_t>(attribute));
    EXPECT_EQ(shown_foreground, foreground[attribute & 15]);
    EXPECT_EQ(shown_background, foreground[attribute >> 4]);
    EXPECT_FALSE(Cell(1, 1).attrs.bold)
        << "bright colours are colours, not bold";
  }
}

TEST_F(ScreenTest, ClearingAndScrollingFillInTheAttributeInForce) {
  Open(10, 3);
  attribute_ = 0x1F;  // white on blue
  Clear();
  EXPECT_EQ(Background(3, 10), 4);
  attribute_ = 0x0D;
  // The line feed in row 3 scrolls: b and c end up in rows 1 and 2, and the new row takes the
  // black of 0x0D.
  Feed("a\r\nb\r\nc\r\n");  // scrolls once
  EXPECT_EQ(Background(3, 5), 0) << "the row brought in is black";
  EXPECT_EQ(Background(2, 5), 4) << "cells never written keep the blue";
  EXPECT_EQ(Background(1, 1), 0);
}

TEST_F(ScreenTest, StartUpAttributeClearsAndScrollsInTheTerminalsOwnColours) {
  Open(10, 3);
  Clear();
  EXPECT_EQ(Background(3, 10), -1);
  EXPECT_EQ(Foreground(3, 10), -1);
  Feed("a\r\nb\r\nc\r\n");  // scrolls once
  EXPECT_EQ(Background(1, 1), 0) << "written in light grey on black";
  EXPECT_EQ(Foreground(1, 1), 7);
  EXPECT_EQ(Background(1, 5), -1) << "cells never written keep the terminal's";
  EXPECT_EQ(Background(3, 5), -1) << "the row brought in is the terminal's";
  attribute_ = 0x1F;
  Feed("\r\n");
  EXPECT_EQ(Background(3, 5), 4) << "another attribute scrolls in its own";
  attribute_ = 7;
  Feed("d");
  // A drawn glyph takes explicit colours even in the start-up attribute; only fills keep the
  // terminal's own.
  EXPECT_EQ(Background(3, 1), 0);
  ExpectCursorAgrees();
}

// The PC's blink shows on neither terminal: an attribute with it is drawn,
// cleared and scrolled in as the same attribute without it.
TEST_F(ScreenTest, BlinkBitChangesNoColourAndNoPen) {
  Open(10, 3);
  attribute_ = 0x87;  // blinking light grey, the start-up attribute's colours
  Clear();
  EXPECT_EQ(Background(3, 10), -1);
  attribute_ = 0x9F;  // blinking white on blue
  Feed("x");
  EXPECT_EQ(Background(1, 1), 4) << "blue, not bright blue";
  attribute_ = 0x1F;
  Feed("y");
  // Both attributes come to 0x1F without bit 7, so no second pen is sent.
  EXPECT_EQ(last_, "y") << "already the pen";
}

TEST_F(ScreenTest, PenIsSentOnlyWhenTheAttributeChanges) {
  Open(80, 25);
  Feed("first");
  Feed("second");
  EXPECT_EQ(last_, "second");
  attribute_ = 12;  // light red on black
  Feed("third");
  // 12 is the bright bit plus 4: 4 becomes 1 in terminal order and 90 + 1 gives 91; the background
  // 0 gives 40.
  EXPECT_EQ(last_, "\x1b[0;91;40mthird");
}

TEST_F(ScreenTest, CursorNeverLeavesTheModelOnRandomBytes) {
  std::mt19937 random(437);
  const uint8_t kControls[] = {7, 8, 10, 13, 'x', 0xC4, 9};
  // At width 1 each glyph fills its row, so it wraps at once, and in the last of the 4 rows it
  // also scrolls.
  for (int width : {1, 2, 40, 80}) {
    Open(width, 4);
    Clear();
    for (int round = 0; round < 200; ++round) {
      std::string bytes;
      int count = std::uniform_int_distribution<int>(0, 40)(random);
      for (int i = 0; i < count; ++i) {
        int pick = std::uniform_int_distribution<int>(0, 13)(random);
        // Picks 0 to 6 take the table, whose first four are the control bytes; 7 to 13 give the
        // letters h to n.
        bytes += static_cast<char>(pick < 7 ? kControls[pick] : 'a' + pick);
      }
      Feed(bytes);
      ASSERT_GE(model_.column, 1);
      ASSERT_LE(model_.column, width);
      ASSERT_GE(model_.row, 1);
      ASSERT_LE(model_.row, 4);
      ExpectCursorAgrees();
    }
  }
}

}  // namespace
}  // namespace console
