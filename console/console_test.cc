// The program on a pseudo-terminal: what the SysOp really sees, cell by
// cell and colour by colour, and the terminal as the program leaves it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <regex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "console/sequences.h"
#include "host/lock.h"
#include "tests/own_sequences.h"
#include "tests/terminal_session.h"
#include "tests/test_support.h"

namespace console {
namespace {

using testing_support::Board;
using testing_support::Cell;
using testing_support::HoldBoard;
using testing_support::ReadFile;
using testing_support::SameModes;
using testing_support::ScopedTempDir;
using testing_support::TerminalSession;
using testing_support::WriteBoard;
using testing_support::WriteFile;

// SGR 0: the terminal's own colours.
constexpr std::string_view kTerminalsOwnPen = kTerminalsOwnColours;

const char* const kBanner[] = {
    "",
    "                        ┌─────────────────────────────┐",
    "                        │                             │",
    "                        │    Dictumbox version " DICTUMBOX_VERSION "    │",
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
    {4, 30, "Dictumbox version " DICTUMBOX_VERSION, 9},
    {5, 29, "Written by ", 14},
    {5, 40, "Penhallowick", 10},
    {7, 30, "For more info, call:", 11},
    {8, 31, "Ravenfieldhold BBS", 13},
    {9, 33, "(555) 010-0437", 10},
    {10, 32, "SysOp: ", 14},
    {10, 39, "Tallowcap", 12},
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
  EXPECT_EQ(screen.RowText(first_row + 4),
            "Thanks for using Dictumbox v" DICTUMBOX_VERSION "!");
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
                 static_cast<int>(std::string(piece.text).size()),
                 piece.colour);
  // Cleared in the terminal's own colours, as the PC keeps what stood on
  // its screen; what the program writes stands on black.
  EXPECT_EQ(screen.CellAt(1, 1).background, -1);
  EXPECT_EQ(screen.CellAt(2, 79).background, -1);
  EXPECT_EQ(screen.CellAt(2, 25).background, 0);

  EXPECT_EQ(screen.RowText(14),
            "Quote starts at line #1 and goes like this...");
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
  EXPECT_EQ(screen.RowText(14),
            "Quote starts at line #-12 and goes like this...");
  ExpectColour(screen, 14, 23, 3, 12);
  EXPECT_EQ(screen.RowText(16),
            "Pointer was at End-Of-File.  Now resetting to 1.");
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
  board.quotes = std::string(
      "a\tb\x08"
      "c\x07\x1a"
      "d\r\nx\ny\r\n*\r\n");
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
    if (byte != '\r' && byte != 26 && byte != '*')
      every += static_cast<char>(byte);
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

// Each quote byte reaches the screen just before the display file, so when
// the display file's disk fills, the screen holds exactly the bytes up to
// the end of the block that could not be written.
TEST(ConsoleTest, DisplayFileThatFillsUpStopsTheScreenOnTheSameByte) {
  ScopedTempDir dir;
  Board board;
  std::string line;
  for (int i = 0; i < 1500; ++i) line += static_cast<char>('a' + i % 26);
  board.quotes = line + "\r\n*\r\n";
  WriteBoard(dir, board);
  TerminalSession screen(80, 25);
  // A limit of one 512-byte block; SIGXFSZ ignored, so the write that
  // passes it fails instead of killing the run.
  screen.SetCommand(
      {"sh", "-c", "trap '' XFSZ; ulimit -f 1; exec \"$0\"", DICTUMBOX_BINARY});
  screen.Run(dir.path(), dir.File("stdout"));
  EXPECT_EQ(screen.status(), 101);
  EXPECT_EQ(ReadFile(dir.File("stdout")).rfind("Runtime error 101 at ", 0), 0u);
  ASSERT_EQ(ReadFile(dir.File("auto.asc")).size(), 512u);
  // The block that failed ends at byte 640 of the display file, which
  // begins with the header, its spacer and the quote line's caret and code.
  const size_t shown = 640 - std::string("Header\r\n  \r\n^3").size();
  std::string on_screen;
  for (int row = 16; row <= 25; ++row) on_screen += screen.RowText(row);
  EXPECT_EQ(on_screen, line.substr(0, shown));
}

// A quote long enough to fill the terminal's buffer many times over.
void WriteLongQuoteBoard(const ScopedTempDir& dir) {
  Board board;
  std::string quote;
  for (int i = 0; i < 20000; ++i) quote += "line " + std::to_string(i) + "\r\n";
  board.quotes = quote + "*\r\n";
  WriteBoard(dir, board);
}

// Runs the long quote and interrupts it once, when its fifth line is in.
void RunInterrupted(TerminalSession& screen, const ScopedTempDir& dir,
                    const std::function<void()>& interrupt) {
  WriteLongQuoteBoard(dir);
  bool sent = false;
  screen.Run(dir.path(), "", [&](const std::string& received) {
    if (sent || received.find("line 5") == std::string::npos) return;
    interrupt();
    sent = true;
  });
}

TEST(ConsoleTest, BreakDuringALongQuoteShowsCtrlCAndEndsWith255) {
  ScopedTempDir dir;
  TerminalSession screen(80, 25);
  RunInterrupted(screen, dir, [&] {
    // Not reading for a moment lets the program block on the terminal in
    // the middle of the quote.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    screen.SendKeys("\x03");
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
  EXPECT_EQ(ReadFile(dir.File("pointer.ndx")), "1\r\n")
      << "stopped before the pointer moved";
  EXPECT_TRUE(SameModes(screen.modes_before(), screen.modes_after()));
  const std::string& received = screen.received();
  size_t shown_break = received.find("^C");
  ASSERT_NE(shown_break, std::string::npos);
  EXPECT_EQ(received.find("^C", shown_break + 1), std::string::npos)
      << "\"^C\" once";
  // The display file keeps every byte copied before the break, the block
  // still in its buffer included: the last line shown stands in it whole.
  std::string display = ReadFile(dir.File("auto.asc"));
  std::string full = "Header\r\n  \r\n";
  for (int i = 0; i < 20000; ++i)
    full += "^3line " + std::to_string(i) + "\r\n";
  EXPECT_EQ(full.compare(0, display.size(), display), 0);
  std::string last_line = last_row.substr(0, last_row.size() - 2);
  if (last_line.empty()) last_line = screen.RowText(screen.CursorRow() - 2);
  ASSERT_FALSE(last_line.empty());
  EXPECT_NE(display.find("^3" + last_line), std::string::npos) << last_line;
}

// The banner is on the terminal while the run waits for the board, and a
// break there ends the wait at once, with no file touched.
TEST(ConsoleTest, BannerShowsAndBreakWorksWhileTheBoardIsHeld) {
  const struct {
    const char* name;
    bool break_key;  // else the holder lets go once the banner is seen
    int status;
    const char* pointer;
  } kCases[] = {
      {"let go", false, 0, "4\r\n"},
      {"Ctrl-C", true, 255, "1\r\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    WriteBoard(dir, Board{});
    WriteFile(dir.File("auto.asc"), "old");
    int holder = HoldBoard(dir.path());
    TerminalSession screen(80, 25);
    bool seen_while_held = false;
    auto started = std::chrono::steady_clock::now();
    screen.Run(dir.path(), "", [&](const std::string& received) {
      if (seen_while_held || received.find("Tallowcap") == std::string::npos)
        return;
      seen_while_held = true;
      if (c.break_key) {
        screen.SendKeys("\x03");
      } else {
        close(holder);
        holder = -1;
      }
    });
    if (holder >= 0) close(holder);
    EXPECT_TRUE(seen_while_held);
    EXPECT_EQ(screen.status(), c.status);
    EXPECT_EQ(ReadFile(dir.File("pointer.ndx")), c.pointer);
    if (c.break_key) {
      EXPECT_EQ(ReadFile(dir.File("auto.asc")), "old");
      // At once, not when the wait for the board would have run out.
      EXPECT_LT(
          std::chrono::steady_clock::now() - started,
          std::chrono::milliseconds(host::kLongestLockWaitMilliseconds / 2));
    }
  }
}

// A shell with job control on the terminal, prompting "$ ". dash puts back
// no modes of its own, so what a run leaves is what the shell and the next
// command get; bash names a job as "[1]+ ... &" when it goes on with bg.
void UseDash(TerminalSession& screen) {
  screen.SetCommand({"dash", "-i"});
  screen.SetEnvironment("PS1", "$ ");
  screen.SetEnvironment("ENV", "");
}

void UseBash(TerminalSession& screen) {
  screen.SetCommand({"bash", "--norc", "--noprofile", "--noediting", "-i"});
  screen.SetEnvironment("PS1", "$ ");
}

// Started in the background of a shell with job control, a run neither
// stops on the terminal nor draws over the foreground: it does its files
// and ends by itself.
TEST(ConsoleTest, RunInTheBackgroundDrawsNothingAndEndsByItself) {
  ScopedTempDir dir;
  WriteBoard(dir, Board{});
  TerminalSession screen(80, 25);
  UseDash(screen);
  bool sent = false, ended = false;
  screen.Run(dir.path(), "", [&](const std::string& received) {
    if (!sent && received.find("$ ") != std::string::npos) {
      screen.SendKeys(std::string(DICTUMBOX_BINARY) +
                      " & wait $!; echo status=$?; exit\n");
      sent = true;
    }
    ended = received.find("status=") != std::string::npos;
  });
  EXPECT_TRUE(ended);
  EXPECT_NE(screen.received().find("status=0"), std::string::npos);
  EXPECT_EQ(screen.received().find("Tallowcap"), std::string::npos);
  EXPECT_EQ(screen.received().find(kClearScreen), std::string::npos);
  EXPECT_EQ(ReadFile(dir.File("pointer.ndx")), "4\r\n");
}

// What a terminal showed as text, the console's sequences and the
// renderer's line moves taken out.
std::string TextShown(const std::string& received) {
  std::string text;
  std::string_view rest = received;
  while (!rest.empty()) {
    size_t own = testing_support::OwnSequenceLength(rest, false);
    if (own == 0 && rest[0] != '\r' && rest[0] != '\n') text += rest[0];
    rest.remove_prefix(own > 0 ? own : 1);
  }
  return text;
}

// Every signal that would end the run ends it at once with 255, the
// terminal restored and its own pen put back, also while output waits on a
// terminal that Ctrl-S (XOFF) has stopped: the run restarts the output, as
// the kernel does for a break key, so that after Ctrl-Q the prompt is in
// the terminal's own colours.
TEST(ConsoleTest, EndingSignalsRestoreTheTerminalAndEndWith255) {
  const struct {
    int signal_number;
    bool flow_stopped;
    bool by_key = false;  // Ctrl-\ typed rather than the signal sent
    bool dumb = false;    // TERM=dumb, which takes no sequence at all
    // The terminal full when the signal comes, and read again only once
    // the run waits for it: the rest of the row and the reset wait for
    // room.
    bool slow_reader = false;
  } kCases[] = {
      {SIGTERM, false},
      {SIGHUP, false},
      {SIGQUIT, false},
      {SIGUSR1, false},
      {SIGALRM, false},
      {SIGRTMAX, false},
      {SIGTERM, true},
      {SIGHUP, true},
      {SIGQUIT, true},
      {SIGQUIT, true, true},
      {SIGTERM, false, false, true},
      {SIGTERM, false, false, false, true},
      {SIGHUP, false, false, false, true},
      {SIGUSR1, false, false, false, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(strsignal(c.signal_number)) +
                 (c.flow_stopped ? ", after Ctrl-S" : "") +
                 (c.by_key ? ", by its key" : "") +
                 (c.dumb ? ", TERM=dumb" : "") +
                 (c.slow_reader ? ", read slowly" : ""));
    ScopedTempDir dir;
    TerminalSession screen(80, 25);
    if (c.dumb) screen.SetEnvironment("TERM", "dumb");
    bool ended = false, full = true;
    WriteLongQuoteBoard(dir);
    // No Ctrl-Q follows: a run that leaves the output held leaves its last
    // bytes unread, and the terminal would show them only after Ctrl-Q.
    screen.Run(dir.path(), "", [&](const std::string& received) {
      if (ended || received.find("line 5") == std::string::npos) return;
      if (c.flow_stopped) {
        screen.SendKeys("\x13");
        screen.WaitUntilKeysTaken();
      }
      if (c.slow_reader) full = screen.WaitUntilFull();
      if (c.by_key) {
        screen.SendKeys("\x1c");
      } else {
        kill(screen.pid(), c.signal_number);
      }
      if (c.slow_reader) screen.WaitUntilHandlerWaits(c.signal_number);
      ended = true;
    });
    ASSERT_TRUE(full) << "the terminal never filled";
    EXPECT_EQ(screen.status(), 255);
    const std::string& received = screen.received();
    EXPECT_EQ(received.find("^C"), std::string::npos);
    EXPECT_TRUE(SameModes(screen.modes_before(), screen.modes_after()));
    EXPECT_EQ(ReadFile(dir.File("pointer.ndx")), "1\r\n");
    if (c.dumb) {
      EXPECT_EQ(received.find('\x1b'), std::string::npos);
      continue;
    }
    size_t reset = received.rfind(kTerminalsOwnPen);
    ASSERT_NE(reset, std::string::npos) << "no pen reset";
    EXPECT_GT(reset, received.rfind(kPenStart)) << "the quote's pen is left";
    EXPECT_GT(reset, received.rfind("line ")) << "glyphs after the reset";
  }
}

// SIGTERM or SIGHUP at any point of a long quote: the screen is never
// behind the display file, the bytes the console had gathered for the
// terminal included.
TEST(ConsoleTest, EndingSignalNeverLeavesTheDisplayFileAheadOfTheScreen) {
  for (int point = 1; point <= 40; ++point) {
    int signal_number = point % 2 != 0 ? SIGTERM : SIGHUP;
    SCOPED_TRACE("signal " + std::to_string(signal_number) + " after read " +
                 std::to_string(point));
    ScopedTempDir dir;
    WriteLongQuoteBoard(dir);
    TerminalSession screen(80, 25);
    int reads = 0;
    bool sent = false;
    screen.Run(dir.path(), "", [&](const std::string& received) {
      if (sent || received.find("goes like this") == std::string::npos) return;
      if (++reads < point) return;
      kill(screen.pid(), signal_number);
      sent = true;
    });
    ASSERT_EQ(screen.status(), 255);
    std::string display = ReadFile(dir.File("auto.asc"));
    size_t quote = display.find("^3");
    if (quote == std::string::npos) continue;  // before the quote's first byte
    // The quote's lines without the caret and code before each (a caret
    // may end the file, its code not yet there).
    std::string copied = TextShown(
        std::regex_replace(display.substr(quote), std::regex("\\^3?"), ""));
    EXPECT_NE(TextShown(screen.received()).find(copied), std::string::npos)
        << copied.size() << " quote bytes in the display file";
  }
}

// The summary's last row shown, the cursor on the row below its blank one.
bool WholeSummaryShown(const TerminalSession& screen) {
  for (int row = 1; row <= screen.rows(); ++row) {
    if (screen.RowText(row).rfind("Thanks for using", 0) == 0)
      return screen.CursorRow() == row + 2;
  }
  return false;
}

// Ctrl-S once the whole summary is out, then a signal while the final pen
// reset waits for the stopped terminal: the modes are still put back. Or
// Ctrl-Q in place of the signal: the reset waited and goes out. Either way
// the board is free while the run waits: its next run need not. The run is
// held at its files' sync, which comes between the summary and the reset,
// until the stop has taken effect; and the signal is sent only once the
// run waits for room. So the signal finds the reset waiting however busy
// the machine is, which a race of Ctrl-S against the run's end could not
// promise.
TEST(ConsoleTest, SignalWhileTheFinalResetWaitsOnCtrlSRestoresTheModes) {
  std::vector<long> held = {SYS_fdatasync, SYS_ppoll};
#ifdef SYS_poll
  held.push_back(SYS_poll);
#endif
  constexpr int kCtrlQ = 0;
  for (int signal_number : {SIGTERM, SIGHUP, SIGQUIT, kCtrlQ}) {
    SCOPED_TRACE(signal_number == kCtrlQ ? "Ctrl-Q" : strsignal(signal_number));
    ScopedTempDir dir;
    WriteBoard(dir, Board{});
    TerminalSession screen(80, 25);
    bool stopped = false;
    bool signalled = false;
    bool board_free = false;
    screen.HoldSystemCalls(
        held, [&](long number, const std::function<void()>& release) {
          if (number == SYS_fdatasync) {
            if (stopped || !WholeSummaryShown(screen)) return;
            screen.SendKeys("\x13");
            screen.WaitUntilKeysTaken();
            stopped = screen.OutputStopped();
            return;
          }
          // The first wait for room after the stop: nothing but the reset is
          // left to send.
          if (!stopped || signalled) return;
          try {
            close(HoldBoard(dir.path()));
            board_free = true;
          } catch (const std::runtime_error&) {
          }
          release();
          if (signal_number == kCtrlQ) {
            screen.SendKeys("\x11");
          } else {
            kill(screen.pid(), signal_number);
          }
          signalled = true;
        });
    screen.Run(dir.path());
    if (!screen.calls_held())
      GTEST_SKIP() << "this system cannot hold a program's calls";
    ASSERT_TRUE(stopped) << "Ctrl-S never stopped the terminal after the "
                            "summary and before the run's end";
    ASSERT_TRUE(signalled) << "the run never waited on the stopped terminal";
    EXPECT_TRUE(board_free) << "the board was held while the run waited";
    EXPECT_EQ(screen.status(), signal_number == kCtrlQ ? 0 : 255);
    EXPECT_TRUE(SameModes(screen.modes_before(), screen.modes_after()));
    const std::string& received = screen.received();
    size_t reset = received.rfind(kTerminalsOwnPen);
    ASSERT_NE(reset, std::string::npos) << "no pen reset";
    EXPECT_GT(reset, received.rfind("Thanks for using"));
  }
}

// A quote with every byte but the three that end its line or the quote, and
// a header line that tries escape sequences of its own.
Board EveryByteBoard() {
  Board board;
  std::string every;
  for (int byte = 0; byte < 256; ++byte)
    if (byte != '\r' && byte != 26 && byte != '*')
      every += static_cast<char>(byte);
  board.quotes = "\x82\xab\xc9\r\n" + every + "\r\n*\r\n";  // é ½ ╔ first
  board.config = "\x1b]0;owned\x07\x1b[?1049h\r\n\x1b";
  return board;
}

// What the program sent to a terminal of single bytes holds no control
// but the console's own sequences, the bell, backspace and CR; and no byte
// above highest.
void ExpectOnlyOwnControls(const std::string& received, unsigned highest) {
  testing_support::Receiver receiver;
  receiver.single_bytes = true;
  receiver.highest = static_cast<uint8_t>(highest);
  size_t strange = testing_support::FirstStrangeByte(received, receiver);
  EXPECT_EQ(strange, std::string::npos)
      << "byte " << int(static_cast<unsigned char>(received[strange]))
      << " before \"" << received.substr(strange + 1, 12) << "\"";
}

// Cell for cell, the same layout and colours: where one screen has a glyph
// the other has one, and the cursor ends in the same place.
// blank_in_b: a glyph that b's terminal shows where a blank stands.
void ExpectSameLayout(const TerminalSession& a, const TerminalSession& b,
                      const std::string& blank_in_b = " ") {
  for (int row = 1; row <= a.rows(); ++row) {
    for (int column = 1; column <= a.columns(); ++column) {
      SCOPED_TRACE("row " + std::to_string(row) + " column " +
                   std::to_string(column));
      Cell x = a.CellAt(row, column), y = b.CellAt(row, column);
      ASSERT_EQ(x.glyph == " ", y.glyph == " " || y.glyph == blank_in_b)
          << x.glyph << " against " << y.glyph;
      ASSERT_EQ(x.foreground, y.foreground);
      ASSERT_EQ(x.background, y.background);
    }
  }
  EXPECT_EQ(a.CursorRow(), b.CursorRow());
  EXPECT_EQ(a.CursorColumn(), b.CursorColumn());
}

TEST(ConsoleTest, EveryCharacterSetGetsItsOwnBytesInTheSameLayout) {
  const struct {
    const char* name;
    const char* lang;
    bool eight_bit;      // the terminal decodes single bytes
    bool utf8_flag;      // the terminal says it decodes UTF-8
    unsigned highest;    // the highest byte it may receive
    const char* corner;  // the box's top left corner as it shows
    const char* e_acute;
    const char* half;
    const char* side;  // the banner's side line, on a terminal of single bytes
    const char* blank = " ";  // how the terminal shows byte 0xFF, a blank
    bool own_bytes = false;   // box lines, blocks and shades as themselves
  } kCases[] = {
      {"C locale", "C", true, false, 0x7F, "+", "e", "%", "|"},
      {"POSIX locale", "POSIX", true, false, 0x7F, "+", "e", "%", "|"},
      {"Latin-1, not installed", "en_US.ISO-8859-1", true, false, 0xFF, "+",
       "é", "½", "|"},
      {"Latin-9, not installed", "fr_FR.ISO-8859-15@euro", true, false, 0xFF,
       "+", "é", "%", "|"},
      {"C locale on a UTF-8 terminal", "C", false, true, 0xFF, "┌", "é", "½",
       nullptr},
      // luit or a GNU screen window in an 8-bit encoding, which copy the
      // outer terminal's UTF-8 flag: the locale's own set wins.
      {"Latin-1 under an inherited UTF-8 flag", "en_US.ISO-8859-1", true, true,
       0xFF, "+", "é", "½", "|"},
      {"KOI8-R under an inherited UTF-8 flag", "ru_RU.KOI8-R", true, true, 0x7F,
       "+", "e", "%", "|"},
      // SyncTERM or PuTTY set to code page 437 gets the board's own bytes,
      // which this terminal of Latin-1 shows as Latin-1: 0xDA the corner,
      // 0xAB the half, 0xB3 the side, 0xFF (a blank on the PC) as ÿ; 0x82
      // keeps its stand-in.
      {"IBM437, not installed", "en_US.IBM437", true, false, 0xFF, "Ú", "e",
       "«", "³", "ÿ", true},
  };
  ScopedTempDir dir;
  WriteBoard(dir, EveryByteBoard());
  // Tall enough that nothing scrolls away.
  TerminalSession utf8(80, 40);
  utf8.Run(dir.path());
  ASSERT_EQ(utf8.status(), 0);
  EXPECT_EQ(utf8.CellAt(2, 25).glyph, "┌");
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    WriteBoard(dir, EveryByteBoard());
    TerminalSession screen(80, 40);
    screen.SetEnvironment("LANG", c.lang);
    if (c.eight_bit) screen.DecodeEightBit();
    if (c.utf8_flag) screen.SetUtf8Flag();
    screen.Run(dir.path());
    EXPECT_EQ(screen.status(), 0);
    if (c.eight_bit) ExpectOnlyOwnControls(screen.received(), c.highest);
    EXPECT_FALSE(screen.title_changed());
    EXPECT_EQ(screen.CellAt(2, 25).glyph, c.corner);
    EXPECT_EQ(screen.RowText(4),
              c.eight_bit ? std::string(24, ' ') + c.side +
                                "    Dictumbox version " DICTUMBOX_VERSION
                                "    " +
                                c.side
                          : kBanner[3]);
    // The quote's second line: é ½ ╔.
    EXPECT_EQ(screen.CellAt(16, 1).glyph, c.e_acute);
    EXPECT_EQ(screen.CellAt(16, 2).glyph, c.half);
    ExpectSameLayout(utf8, screen, c.blank);
    if (c.own_bytes) {
      std::string boxes;
      for (int byte = 0xB0; byte <= 0xDF; ++byte)
        boxes += static_cast<char>(byte);
      EXPECT_NE(screen.received().find(boxes), std::string::npos);
    }
  }
}

// A quote that moves the cursor every way the PC does: a lone line feed
// that keeps the column, a backspace over a glyph, a line of the screen's
// width that wraps, and more rows than an 80 by 25 screen holds.
Board CursorMovingBoard() {
  Board board;
  board.quotes = "ab\ncd\n\nef\bZ\n" + std::string(85, 'w') + "\nx\r\n";
  for (int i = 0; i < 10; ++i) board.quotes += "more\r\n";
  board.quotes += "*\r\n";
  return board;
}

// Shows the cursor-moving board on the usual 80 by 25 terminal, for a run
// on another to match, and writes the board again as that run must find it.
void ShowOnTheUsualTerminal(const ScopedTempDir& dir, TerminalSession& usual) {
  WriteBoard(dir, CursorMovingBoard());
  usual.Run(dir.path());
  WriteBoard(dir, CursorMovingBoard());
}

// A dumb terminal (an editor's shell buffer, a console logged to a file)
// gets the same text in the same cells, and not one escape sequence: a
// lone line feed keeps the column there too, a line of the screen's width
// wraps, and a quote longer than the screen scrolls.
TEST(ConsoleTest, DumbTerminalGetsPlainTextInTheSameCells) {
  ScopedTempDir dir;
  TerminalSession usual(80, 25);
  ShowOnTheUsualTerminal(dir, usual);
  TerminalSession screen(80, 25);
  screen.SetEnvironment("TERM", "dumb");
  screen.Run(dir.path());
  EXPECT_EQ(screen.status(), 0);
  EXPECT_EQ(screen.received().find('\x1b'), std::string::npos);
  for (int row = 1; row <= 25; ++row)
    EXPECT_EQ(screen.RowText(row), usual.RowText(row)) << "row " << row;
  EXPECT_EQ(screen.CursorRow(), usual.CursorRow());
  EXPECT_EQ(screen.CursorColumn(), usual.CursorColumn());
  EXPECT_TRUE(SameModes(screen.modes_before(), screen.modes_after()));
}

// A locale that is installed is asked for its set, whatever its name says.
TEST(ConsoleTest, InstalledLatin1LocaleIsAskedForItsCharacterSet) {
  ScopedTempDir locales;
  std::string made = "localedef -i en_US -f ISO-8859-1 " +
                     locales.File("sysop") + " >/dev/null 2>&1";
  if (std::system(made.c_str()) != 0)
    GTEST_SKIP() << "localedef cannot make a Latin-1 locale here";
  ScopedTempDir dir;
  WriteBoard(dir, EveryByteBoard());
  TerminalSession screen(80, 40);
  screen.SetEnvironment("LOCPATH", locales.path());
  screen.SetEnvironment("LANG", "sysop");  // no set in the name
  screen.DecodeEightBit();
  screen.Run(dir.path());
  EXPECT_EQ(screen.status(), 0);
  ExpectOnlyOwnControls(screen.received(), 0xFF);
  EXPECT_EQ(screen.CellAt(16, 1).glyph, "é");
}

// What an earlier program left in the terminal changes nothing: a scroll
// region, and the line-drawing set shifted into G0.
TEST(ConsoleTest, StateLeftByAnEarlierProgramIsReset) {
  ScopedTempDir dir;
  WriteBoard(dir, Board{});
  TerminalSession clean(80, 25);
  clean.Run(dir.path());
  for (const char* left : {"\x1b[3;20r", "\x1b(0", "\x1b[?6h\x1b[5;10r",
                           "\x1b[4h", "\x1b[?5h\x1b[?25l"}) {
    SCOPED_TRACE(left);
    WriteBoard(dir, Board{});
    TerminalSession screen(80, 25);
    screen.Feed(left);
    screen.Run(dir.path());
    EXPECT_EQ(screen.status(), 0);
    EXPECT_FALSE(screen.reversed());
    EXPECT_TRUE(screen.cursor_visible());
    for (int row = 1; row <= 25; ++row)
      EXPECT_EQ(screen.RowText(row), clean.RowText(row));
    ExpectSameLayout(clean, screen);
  }
}

// The last pen the program set before the text at `place` in what the
// terminal received: one of its own, or the terminal's own colours.
std::string LastPenBefore(const std::string& received, size_t place) {
  size_t pen = received.rfind(kPenStart, place);
  size_t own = received.rfind(kTerminalsOwnColours, place);
  if (own != std::string::npos && (pen == std::string::npos || own > pen))
    return kTerminalsOwnColours;
  if (pen == std::string::npos) return "";
  return received.substr(pen, kPenLength);
}

// Ctrl-\ and Ctrl-Z at a shell with job control, as a SysOp has it.
TEST(ConsoleTest, CtrlBackslashAndCtrlZLeaveTheTerminalAsTheyFoundIt) {
  const struct {
    const char* name;
    const char* key;
    const char* then;  // after the shell reports the stop
    int status;
    bool draws_summary;
  } kCases[] = {
      {"Ctrl-\\", "\x1c", "", 255, false},
      // Typed ahead, then the break key: the keys are thrown away, not
      // left for the shell to run.
      {"keys, then Ctrl-C", "echo typed-ahead\n\x03", "", 255, false},
      {"Ctrl-Z, then fg", "\x1a", "fg\n", 0, true},
      {"Ctrl-Z, then bg", "\x1a", "bg\nwait %1\n", 0, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    WriteLongQuoteBoard(dir);
    TerminalSession screen(80, 25);
    UseDash(screen);
    int step = 0;
    size_t key_sent_at = 0;
    bool modes_while_stopped = false;
    screen.Run(dir.path(), "", [&](const std::string& received) {
      if (step == 0 && received.find("$ ") != std::string::npos) {
        screen.SendKeys(std::string(DICTUMBOX_BINARY) + "\n");
        step = 1;
      } else if (step == 1 && received.find("line 5") != std::string::npos) {
        // Not reading for a moment lets the run block on the terminal in
        // the middle of the quote.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        key_sent_at = received.size();
        screen.SendKeys(c.key);
        step = *c.then != '\0' ? 2 : 3;
      } else if (step == 2 &&
                 received.find("Stopped", key_sent_at) != std::string::npos) {
        modes_while_stopped =
            SameModes(screen.CurrentModes(), screen.modes_before());
        screen.SendKeys(c.then);
        step = 3;
      } else if (step == 3 && received.rfind("$ ") > key_sent_at &&
                 received.find("status=") == std::string::npos) {
        screen.SendKeys("echo status=$?; exit\n");
        step = 4;
      }
    });
    const std::string& received = screen.received();
    EXPECT_NE(received.find("status=" + std::to_string(c.status)),
              std::string::npos);
    EXPECT_TRUE(SameModes(screen.modes_before(), screen.modes_after()));
    if (*c.then != '\0') {
      EXPECT_TRUE(modes_while_stopped)
          << "the shell gets its own modes while the run is stopped";
      size_t stopped = received.find("Stopped", key_sent_at);
      ASSERT_NE(stopped, std::string::npos);
      EXPECT_EQ(LastPenBefore(received, stopped), kTerminalsOwnPen);
    }
    EXPECT_EQ(received.rfind(kTerminalsOwnPen) > received.rfind(kPenStart),
              true)
        << "the pen is the terminal's own at the end";
    EXPECT_EQ(received.find("Thanks for using") != std::string::npos,
              c.draws_summary);
    EXPECT_EQ(received.find("typed-ahead"), std::string::npos);
    EXPECT_EQ(ReadFile(dir.File("pointer.ndx")),
              c.status == 0 ? "20002\r\n" : "1\r\n");
  }
}

// Ctrl-Z and fg twice in a long quote that is one line: at each stop the
// shell gets its own modes, while the run goes on echo is off again, and
// after each fg the quote goes on from where the shell left the cursor, in
// its own colour, wrapping at the last column.
TEST(ConsoleTest, CtrlZAndFgTwiceGoOnInTheRightModesColumnAndColour) {
  ScopedTempDir dir;
  Board board;
  board.quotes = std::string(300000, 'q') + "\r\n*\r\n";
  WriteBoard(dir, board);
  // Tall enough that nothing scrolls away.
  TerminalSession screen(80, 4000);
  UseDash(screen);
  int stops = 0;
  size_t waiting_from = 0;
  bool stopped_in_own_modes[2] = {false, false};
  bool echo_off_when_resumed = false;
  enum { kPrompt, kDrawing, kStopped, kEnding, kDone } step = kPrompt;
  size_t qs_at_stop = 0;
  screen.Run(dir.path(), "", [&](const std::string& received) {
    if (step == kPrompt && received.find("$ ") != std::string::npos) {
      screen.SendKeys(std::string(DICTUMBOX_BINARY) + "\n");
      step = kDrawing;
      waiting_from = received.size();
    } else if (step == kDrawing &&
               received.find(std::string(80, 'q'), waiting_from) !=
                   std::string::npos &&
               received.size() > qs_at_stop + 20000) {
      if (stops == 1)
        echo_off_when_resumed = (screen.CurrentModes().c_lflag & ECHO) == 0;
      // Not reading for a moment lets the run block on the terminal in
      // the middle of a row.
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      screen.SendKeys("\x1a");
      waiting_from = received.size();
      step = kStopped;
    } else if (step == kStopped &&
               received.find("Stopped", waiting_from) != std::string::npos) {
      stopped_in_own_modes[stops] =
          SameModes(screen.CurrentModes(), screen.modes_before());
      screen.SendKeys("fg\n");
      qs_at_stop = received.size();
      waiting_from = received.size();
      step = ++stops < 2 ? kDrawing : kEnding;
    } else if (step == kEnding && received.rfind("$ ") > waiting_from) {
      screen.SendKeys("echo status=$?; exit\n");
      step = kDone;
    }
  });
  ASSERT_EQ(stops, 2);
  EXPECT_NE(screen.received().find("status=0"), std::string::npos);
  EXPECT_TRUE(stopped_in_own_modes[0]);
  EXPECT_TRUE(stopped_in_own_modes[1]) << "the second Ctrl-Z as the first";
  EXPECT_TRUE(echo_off_when_resumed);
  EXPECT_TRUE(SameModes(screen.modes_before(), screen.modes_after()));
  EXPECT_EQ(ReadFile(dir.File("pointer.ndx")), "3\r\n");
  int resumed_rows = 0;
  for (int row = 1; row <= screen.rows(); ++row) {
    if (screen.RowText(row) != "$ fg") continue;
    // The shell names the job on the row after its "fg"; the quote goes on
    // below, in full rows up to its last.
    for (int below = row + 2; screen.RowText(below)[0] == 'q'; ++below) {
      SCOPED_TRACE("row " + std::to_string(below));
      if (screen.RowText(below + 1)[0] == 'q') {
        EXPECT_EQ(screen.RowText(below), std::string(80, 'q'));
      }
      ExpectColour(screen, below, 1, 1, 13);
      ++resumed_rows;
    }
  }
  EXPECT_GT(resumed_rows, 2);
}

// Continued in the background with "bg", a run draws nothing more on the
// shell's screen (not a row, not the pen reset), and ends by itself
// without stopping on the terminal: stopped by Ctrl-Z, or by SIGSTOP,
// which leaves it no moment to put the modes back before the shell has
// the terminal.
TEST(ConsoleTest, RunContinuedWithBgDrawsNothingMoreAndEndsByItself) {
  for (bool by_key : {true, false}) {
    SCOPED_TRACE(by_key ? "Ctrl-Z" : "SIGSTOP");
    ScopedTempDir dir;
    WriteLongQuoteBoard(dir);
    TerminalSession screen(80, 25);
    UseBash(screen);
    enum { kPrompt, kDrawing, kStopped, kBackground, kDone } step = kPrompt;
    size_t background_line = std::string::npos;
    size_t waiting_from = 0;
    screen.Run(dir.path(), "", [&](const std::string& received) {
      if (step == kPrompt && received.find("$ ") != std::string::npos) {
        screen.SendKeys(std::string(DICTUMBOX_BINARY) + "\n");
        step = kDrawing;
      } else if (step == kDrawing &&
                 received.find("line 5") != std::string::npos) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        if (by_key) {
          screen.SendKeys("\x1a");
        } else {
          kill(-screen.ForegroundGroup(), SIGSTOP);
        }
        waiting_from = received.size();
        step = kStopped;
      } else if (step == kStopped &&
                 received.find("Stopped", waiting_from) != std::string::npos) {
        screen.SendKeys("bg\n");
        waiting_from = received.size();
        step = kBackground;
      } else if (step == kBackground) {
        size_t job = received.find("[1]+ ", waiting_from);
        size_t end = job == std::string::npos ? job : received.find("&", job);
        if (end == std::string::npos) return;
        background_line = end;
        screen.SendKeys("wait %1; echo status=$?; exit\n");
        step = kDone;
      }
    });
    ASSERT_NE(background_line, std::string::npos);
    std::string after = screen.received().substr(background_line);
    EXPECT_NE(after.find("status=0"), std::string::npos) << after;
    EXPECT_EQ(after.find("line "), std::string::npos) << "a row after bg";
    EXPECT_EQ(after.find('\x1b'), std::string::npos) << "a sequence after bg";
    EXPECT_EQ(after.find("Stopped"), std::string::npos);
    EXPECT_EQ(ReadFile(dir.File("pointer.ndx")), "20002\r\n");
  }
}

// A quote is handed to the terminal a row at a time, not a glyph at a time.
TEST(ConsoleTest, TerminalWritesAreCountedInRowsNotGlyphs) {
  if (std::system("command -v strace >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "strace is not installed";
  ScopedTempDir dir;
  Board board;
  board.quotes = std::string(10000, 'q') + "\r\n*\r\n";  // 125 rows of 80
  WriteBoard(dir, board);
  TerminalSession screen(80, 25);
  std::string trace = dir.File("trace");
  screen.SetCommand({"strace", "-qq", "-e", "trace=openat,write", "-o", trace,
                     DICTUMBOX_BINARY});
  screen.Run(dir.path());
  EXPECT_EQ(screen.status(), 0);
  // The terminal's handle, then the writes to it alone (not auto.asc's).
  std::string calls = ReadFile(trace);
  std::smatch opened;
  ASSERT_TRUE(
      std::regex_search(calls, opened, std::regex("\"/dev/tty\".*= (\\d+)")));
  std::string to_terminal = "write(" + opened[1].str() + ",";
  size_t writes = 0;
  for (size_t at = calls.find(to_terminal); at != std::string::npos;
       at = calls.find(to_terminal, at + 1))
    ++writes;
  // 13 banner rows, 2 of the notice, 125 of the quote and 6 of the summary.
  EXPECT_GT(writes, 0u);
  EXPECT_LE(writes, 13u + 2 + 125 + 6 + 4);
  EXPECT_EQ(screen.RowText(screen.CursorRow() - 8), std::string(80, 'q'));
}

// The modes are put back at once, never after the output has drained: a
// terminal that Ctrl-S has stopped would hold the end until Ctrl-Q. A
// pseudo-terminal has no queue to drain, so the calls themselves are
// watched.
TEST(ConsoleTest, ModesArePutBackAtOnceNotAfterADrain) {
  if (std::system("command -v strace >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "strace is not installed";
  ScopedTempDir dir;
  WriteBoard(dir, Board{});
  TerminalSession screen(80, 25);
  std::string trace = dir.File("trace");
  screen.SetCommand(
      {"strace", "-qq", "-e", "trace=ioctl", "-o", trace, DICTUMBOX_BINARY});
  screen.Run(dir.path());
  EXPECT_EQ(screen.status(), 0);
  std::string calls = ReadFile(trace);
  EXPECT_NE(calls.find("TCSETS,"), std::string::npos) << calls;
  EXPECT_EQ(calls.find("TCSETSW"), std::string::npos) << calls;
  EXPECT_EQ(calls.find("TCSETSF"), std::string::npos) << calls;
}

// The Windows build as wine draws its console on a terminal: the banner,
// the quote and the summary where the PC puts them, and the start-up
// colours (white on blue, set by "color 1F") read from the console rather
// than assumed. scripts/windows.sh names the program.
// The Windows build scripts/windows.sh names, where wine can run it.
const char* WindowsProgram() {
  const char* program = std::getenv("DICTUMBOX_WINDOWS_PROGRAM");
  if (program == nullptr || std::system("command -v wine >/dev/null 2>&1") != 0)
    return nullptr;
  return program;
}

constexpr char kNoWindowsProgram[] =
    "no Windows build to try here (scripts/windows.sh tries one)";

TEST(ConsoleTest, WindowsConsoleUnderWineIsThePcScreen) {
  const char* program = WindowsProgram();
  if (program == nullptr) GTEST_SKIP() << kNoWindowsProgram;
  ScopedTempDir dir;
  WriteBoard(dir, Board{});
  WriteFile(dir.File("dictumbox.exe"), ReadFile(program));
  TerminalSession screen(80, 25);
  screen.SetEnvironment("WINEDEBUG", "-all");
  // The banner's clear homes the cursor that cmd left further down.
  screen.SetCommand(
      {"wine", "cmd", "/c", "color 1F & echo one & echo two & dictumbox.exe"});
  screen.Run(dir.path());
  EXPECT_EQ(ReadFile(dir.File("pointer.ndx")), "4\r\n");
  for (int row = 2; row <= 12; ++row)
    EXPECT_EQ(screen.RowText(row), kBanner[row - 1]) << "row " << row;
  for (const auto& piece : kBannerColours)
    ExpectColour(screen, piece.row, piece.column,
                 static_cast<int>(std::string(piece.text).size()),
                 piece.colour);
  EXPECT_EQ(screen.RowText(14),
            "Quote starts at line #1 and goes like this...");
  EXPECT_EQ(screen.RowText(16), "A1");
  ExpectColour(screen, 16, 1, 2, 13);
  EXPECT_EQ(screen.RowText(20), "Auto.Asc has been created.");
  EXPECT_EQ(screen.RowText(22),
            "Thanks for using Dictumbox v" DICTUMBOX_VERSION "!");
  ExpectColour(screen, 22, 18, 14, 9);
  // Cleared in the colours under the cursor at start-up; written on black.
  EXPECT_EQ(screen.CellAt(1, 1).background, 1);
  EXPECT_EQ(screen.CellAt(2, 60).background, 1);
  EXPECT_EQ(screen.CellAt(2, 25).background, 0);
}

// The Windows console moves its cursor by the terminal's rules, and the
// rows that scrolling brings in are blank in the quote's black.
TEST(ConsoleTest, WindowsConsoleUnderWineWrapsAndScrollsAsTheTerminal) {
  const char* program = WindowsProgram();
  if (program == nullptr) GTEST_SKIP() << kNoWindowsProgram;
  ScopedTempDir dir;
  TerminalSession usual(80, 25);
  ShowOnTheUsualTerminal(dir, usual);
  WriteFile(dir.File("dictumbox.exe"), ReadFile(program));
  TerminalSession screen(80, 25);
  screen.SetEnvironment("WINEDEBUG", "-all");
  screen.SetCommand({"wine", "cmd", "/c", "color 1F & dictumbox.exe"});
  screen.Run(dir.path());
  EXPECT_EQ(ReadFile(dir.File("pointer.ndx")), "13\r\n");
  for (int row = 1; row <= 25; ++row)
    EXPECT_EQ(screen.RowText(row), usual.RowText(row)) << "row " << row;
  EXPECT_EQ(screen.CellAt(25, 60).background, 0);
}

// A run waits for a key only on a visible console window of its own (a
// double-click). Wine gives a program started on a terminal a console of
// its own whose window is hidden, as a hidden scheduled task has it, and
// one started from cmd shares cmd's: neither waits. (No wine here shows a
// console window, so the wait itself is tried on Windows only.)
TEST(ConsoleTest, WindowsConsoleUnderWineNeverWaitsWithoutAVisibleWindow) {
  const char* program = WindowsProgram();
  if (program == nullptr) GTEST_SKIP() << kNoWindowsProgram;
  const struct {
    const char* name;
    std::vector<std::string> command;
  } kCases[] = {
      {"a hidden console of its own", {"wine", "dictumbox.exe"}},
      {"from cmd", {"wine", "cmd", "/c", "dictumbox.exe"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    WriteBoard(dir, Board{});
    WriteFile(dir.File("dictumbox.exe"), ReadFile(program));
    TerminalSession screen(80, 25);
    screen.SetEnvironment("WINEDEBUG", "-all");
    screen.SetCommand(c.command);
    bool asked = false;
    screen.Run(dir.path(), "", [&](const std::string& received) {
      // A run that waits is let go at once, so that the test fails quickly.
      if (asked || received.find("Press a key") == std::string::npos) return;
      asked = true;
      screen.SendKeys("x");
    });
    EXPECT_FALSE(asked);
    EXPECT_EQ(ReadFile(dir.File("pointer.ndx")), "4\r\n");
  }
}

}  // namespace
}  // namespace console
