// The program on a pseudo-terminal: what the SysOp really sees, cell by
// cell and colour by colour, and the terminal as the program leaves it.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "tests/terminal_session.h"
#include "tests/test_support.h"

namespace console {
namespace {

using testing_support::Board;
using testing_support::ReadFile;
using testing_support::SameModes;
using testing_support::ScopedTempDir;
using testing_support::TerminalSession;
using testing_support::WriteBoard;
using testing_support::WriteFile;

const char* const kBanner[] = {
    "",
    "                        ┌─────────────────────────────┐",
    "                        │                             │",
    "                        │    Dictumbox version 1.1    │",
    "                        │   Written by Penhallowick   │",
    "                        │                             │",
    "                        │    For more info, call:     │",
    "                        │     Ravenfieldhold BBS      │",
    "                        │       (555) 010-0437        │",
    "                        │      SysOp: Tallowcap       │",
    "                        │                             │",
    "                        └─────────────────────────────┘",
    "",
};

// The colour of each piece that is not white: row, first column, text.
const struct {
  int row;
  int column;
  const char* text;
  int colour;
} kBannerColours[] = {
    {4, 30, "Dictumbox version 1.1", 9}, {5, 29, "Written by ", 14},
    {5, 40, "Penhallowick", 10},          {7, 30, "For more info, call:", 11},
    {8, 31, "Ravenfieldhold BBS", 13},    {9, 33, "(555) 010-0437", 10},
    {10, 32, "SysOp: ", 14},              {10, 39, "Tallowcap", 12},
};

void ExpectColour(const TerminalSession& screen, int row, int column,
                  int length, int colour) {
  for (int i = 0; i < length; ++i) {
    SCOPED_TRACE("row " + std::to_string(row) + " column " +
                 std::to_string(column + i));
    EXPECT_EQ(screen.CellAt(row, column + i).foreground, colour);
    EXPECT_EQ(screen.CellAt(row, column + i).background, 0);
  }
}

// The summary's rows from first_row on.
void ExpectSummary(const TerminalSession& screen, int first_row) {
  EXPECT_EQ(screen.RowText(first_row), "");
  EXPECT_EQ(screen.RowText(first_row + 1), "");
  EXPECT_EQ(screen.RowText(first_row + 2), "Auto.Asc has been created.");
  EXPECT_EQ(screen.RowText(first_row + 3), "Pointer.Ndx has been updated.");
  EXPECT_EQ(screen.RowText(first_row + 4), "Thanks for using Dictumbox v1.1!");
  EXPECT_EQ(screen.RowText(first_row + 5), "");
  ExpectColour(screen, first_row + 2, 1, 8, 14);
  ExpectColour(screen, first_row + 2, 9, 18, 15);
  ExpectColour(screen, first_row + 3, 1, 11, 14);
  ExpectColour(screen, first_row + 4, 1, 17, 10);
  ExpectColour(screen, first_row + 4, 18, 14, 9);
  ExpectColour(screen, first_row + 4, 32, 1, 10);
  EXPECT_EQ(screen.CursorRow(), first_row + 6);
  EXPECT_EQ(screen.CursorColumn(), 1);
}

TEST(ConsoleTest, BannerQuoteAndSummaryOnTheClassicScreen) {
  ScopedTempDir dir;
  WriteBoard(dir, Board{});
  TerminalSession screen(80, 25);
  screen.Run(dir.path());
  EXPECT_EQ(screen.status(), 0);
  for (int row = 1; row <= 13; ++row)
    EXPECT_EQ(screen.RowText(row), kBanner[row - 1]) << "row " << row;
  ExpectColour(screen, 2, 1, 55, 15);  // the indent stands on black too
  for (const auto& piece : kBannerColours)
    ExpectColour(screen, piece.row, piece.column,
                 static_cast<int>(std::string(piece.text).size()), piece.colour);
  EXPECT_EQ(screen.CellAt(1, 1).background, 0);

  EXPECT_EQ(screen.RowText(14), "Quote starts at line #1 and goes like this...");
  ExpectColour(screen, 14, 1, 22, 15);
  ExpectColour(screen, 14, 23, 1, 12);
  ExpectColour(screen, 14, 24, 22, 15);
  EXPECT_EQ(screen.RowText(15), "");
  EXPECT_EQ(screen.RowText(16), "A1");
  EXPECT_EQ(screen.RowText(17), "A2");
  ExpectColour(screen, 16, 1, 2, 13);
  ExpectSummary(screen, 18);
  EXPECT_TRUE(SameModes(screen.modes_before(), screen.modes_after()));
}

TEST(ConsoleTest, EndOfFileNoticeAndFallbackQuote) {
  ScopedTempDir dir;
  Board board;
  board.pointer = "-12";
  board.quotes = "";
  WriteBoard(dir, board);
  TerminalSession screen(80, 30);
  screen.Run(dir.path());
  EXPECT_EQ(screen.status(), 0);
  EXPECT_EQ(screen.RowText(14), "Quote starts at line #-12 and goes like this...");
  ExpectColour(screen, 14, 23, 3, 12);
  EXPECT_EQ(screen.RowText(16), "Pointer was at End-Of-File.  Now resetting to 1.");
  ExpectColour(screen, 16, 1, 15, 15);
  ExpectColour(screen, 16, 16, 11, 12);
  ExpectColour(screen, 16, 27, 22, 15);
  EXPECT_EQ(screen.RowText(17), "");
  EXPECT_EQ(screen.RowText(18), "Quote looks like...");
  EXPECT_EQ(screen.RowText(19), "");
  EXPECT_EQ(screen.RowText(20), "The SysOp always has the last laugh!");
  ExpectColour(screen, 20, 1, 36, 13);
  ExpectSummary(screen, 21);
}

TEST(ConsoleTest, QuoteBytesShowAsTheirGlyphs) {
  ScopedTempDir dir;
  Board board;
  // Tab, byte 26 (splitting the line), backspace over "b", the bell.
  board.quotes = std::string("a\tb\x08" "c\x07\x1a" "d\r\nx\ny\r\n*\r\n");
  WriteBoard(dir, board);
  TerminalSession screen(80, 30);
  screen.Run(dir.path());
  EXPECT_EQ(screen.status(), 0);
  EXPECT_EQ(screen.RowText(16), "a○c");
  EXPECT_EQ(screen.RowText(17), "→d");
  EXPECT_EQ(screen.RowText(18), "x");
  EXPECT_EQ(screen.RowText(19), " y") << "a line feed keeps the column";
  EXPECT_EQ(screen.bells(), 1);
}

TEST(ConsoleTest, EveryByteLeavesTheTerminalsModesAndTitleAlone) {
  ScopedTempDir dir;
  Board board;
  std::string every;
  for (int byte = 0; byte < 256; ++byte)
    if (byte != '\r' && byte != 26 && byte != '*') every += static_cast<char>(byte);
  board.quotes = every + "\r\n*\r\n";
  board.config = "\x1b]0;owned\x07\x1b[?1049h\r\n\x1b";
  WriteBoard(dir, board);
  TerminalSession screen(80, 25);
  screen.Run(dir.path());
  EXPECT_EQ(screen.status(), 0);
  EXPECT_FALSE(screen.title_changed());
  EXPECT_TRUE(SameModes(screen.modes_before(), screen.modes_after()));
  EXPECT_EQ(screen.CellAt(1, 1).glyph, " ");
  ExpectSummary(screen, 19);
}

TEST(ConsoleTest, LineOfTheScreensWidthLeavesAnEmptyRowAt40And132Columns) {
  for (int width : {40, 132}) {
    SCOPED_TRACE(width);
    ScopedTempDir dir;
    Board board;
    board.quotes = std::string(width, 'w') + "\r\nz\r\n*\r\n";
    WriteBoard(dir, board);
    TerminalSession screen(width, 60);
    screen.Run(dir.path());
    EXPECT_EQ(screen.status(), 0);
    // On 40 columns each box row and the start notice take two rows.
    int first_quote_row = width == 40 ? 28 : 16;
    EXPECT_EQ(screen.RowText(first_quote_row), std::string(width, 'w'));
    EXPECT_EQ(screen.RowText(first_quote_row + 1), "");
    EXPECT_EQ(screen.RowText(first_quote_row + 2), "z");
    if (width == 40) {
      EXPECT_EQ(screen.RowText(2), std::string(24, ' ') + "┌───────────────");
      EXPECT_EQ(screen.RowText(3), "──────────────┐");
    } else {
      EXPECT_EQ(screen.RowText(2), kBanner[1]);
    }
  }
}

TEST(ConsoleTest, RedirectedStandardOutputTakesNoScreenText) {
  ScopedTempDir dir;
  WriteBoard(dir, Board{});
  TerminalSession screen(80, 25);
  screen.Run(dir.path(), dir.File("stdout"));
  EXPECT_EQ(screen.status(), 0);
  EXPECT_EQ(ReadFile(dir.File("stdout")), "");
  EXPECT_EQ(screen.RowText(4), kBanner[3]);
  ExpectSummary(screen, 18);
}

TEST(ConsoleTest, FatalMessageFollowsTheRedirectionAndNotTheScreen) {
  ScopedTempDir dir;
  WriteBoard(dir, Board{});
  unlink(dir.File("quotes.bbs").c_str());
  TerminalSession screen(80, 25);
  screen.Run(dir.path(), dir.File("stdout"));
  EXPECT_EQ(screen.status(), 2);
  EXPECT_EQ(ReadFile(dir.File("stdout")).rfind("Runtime error 002 at ", 0), 0u);
  EXPECT_EQ(screen.received().find("Runtime"), std::string::npos);
  EXPECT_EQ(screen.RowText(14), "") << "no start notice";
  EXPECT_TRUE(SameModes(screen.modes_before(), screen.modes_after()));
}

// A quote long enough to fill the terminal's buffer many times over.
void WriteLongQuoteBoard(const ScopedTempDir& dir) {
  Board board;
  std::string quote;
  for (int i = 0; i < 20000; ++i) quote += "line " + std::to_string(i) + "\r\n";
  board.quotes = quote + "*\r\n";
  WriteBoard(dir, board);
}

TEST(ConsoleTest, BreakDuringALongQuoteShowsCtrlCAndEndsWith255) {
  ScopedTempDir dir;
  WriteLongQuoteBoard(dir);
  TerminalSession screen(80, 25);
  bool sent = false;
  screen.Run(dir.path(), "", [&](const std::string& received) {
    if (sent || received.find("line 5") == std::string::npos) return;
    // Not reading for a moment lets the program block on the terminal in
    // the middle of the quote.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    screen.SendKeys("\x03");
    sent = true;
  });
  EXPECT_EQ(screen.status(), 255);
  EXPECT_EQ(screen.received().find("Runtime error"), std::string::npos);
  EXPECT_EQ(screen.received().find("Thanks"), std::string::npos);
  // "^C" stands where the last delivery left the cursor.
  std::string last_row = screen.RowText(screen.CursorRow() - 1);
  ASSERT_GE(last_row.size(), 2u);
  EXPECT_EQ(last_row.substr(last_row.size() - 2), "^C");
  EXPECT_EQ(last_row.find("^C"), last_row.size() - 2);
  EXPECT_EQ(screen.CursorColumn(), 1);
  EXPECT_EQ(ReadFile(dir.File("pointer.ndx")), "1\r\n") << "stopped before the pointer moved";
  EXPECT_TRUE(SameModes(screen.modes_before(), screen.modes_after()));
}

TEST(ConsoleTest, TerminationSignalEndsAtOnceWith255AndNoCtrlC) {
  ScopedTempDir dir;
  WriteLongQuoteBoard(dir);
  TerminalSession screen(80, 25);
  bool sent = false;
  screen.Run(dir.path(), "", [&](const std::string& received) {
    if (sent || received.find("line 5") == std::string::npos) return;
    kill(screen.pid(), SIGTERM);
    sent = true;
  });
  EXPECT_EQ(screen.status(), 255);
  EXPECT_EQ(screen.received().find("^C"), std::string::npos);
  EXPECT_TRUE(SameModes(screen.modes_before(), screen.modes_after()));
}

}  // namespace
}  // namespace console
