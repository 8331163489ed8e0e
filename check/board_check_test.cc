// The board's check as a SysOp runs it, on every host: each trap said with
// its line and the status it gives, and the next quote it shows the very
// one the next run writes into auto.asc.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "check/words.h"
#include "tests/test_support.h"

namespace check {
namespace {

using testing_support::Board;
using testing_support::ChildLimits;
using testing_support::ReadFile;
using testing_support::RunDictumbox;
using testing_support::RunResult;
using testing_support::ScopedTempDir;
using testing_support::WriteBoard;

// The check goes through the same helper as a run, with only the program exchanged, so both meet a
// board in the same way.
RunResult RunCheck(const std::string& dir,
                   const std::vector<std::string>& arguments = {}) {
  ChildLimits limits;
  limits.program = DICTUMBOX_CHECK_BINARY;
  return RunDictumbox(dir, arguments, limits);
}

// The check's words one paragraph a line: the platform's CR taken out, and
// each row a paragraph wrapped onto joined to the row above it.
std::string Paragraphs(const std::string& output) {
  // The CRs go first, so that the row test below has to know only LF.
  std::string text;
  for (char byte : output) {
    if (byte != '\r') text += byte;
  }
  std::string joined;
  for (size_t at = 0; at < text.size(); ++at) {
    // Exactly two spaces after a line end mark a wrapped row: "a\n  b" becomes "a b". Three or
    // more belong to rows of their own, such as the preview's, and are left as they are.
    if (text.compare(at, 3, "\n  ") == 0 && text.compare(at, 4, "\n   ") != 0) {
      joined += ' ';
      // With the loop's own step this passes the LF and both spaces.
      at += 2;
    } else {
      joined += text[at];
    }
  }
  return joined;
}

// One board and what the check must say of it. The finding is looked for as a part of the joined
// output, so it may stop before the end of a sentence, but it must not hold a line break.
struct TrapCase {
  const char* name;
  Board board;
  // Said in full, with the file's name and line.
  const char* finding;
  // The count the report must give. With 0 the count is not looked for, which also serves the
  // boards with a missing file.
  int traps;
  // 0 for a clean board, 1 where there are traps, and the run's own code, here 2, where a file is
  // missing.
  int status;
  // A file of the board left out.
  const char* missing = nullptr;
};

// Each case alters one file of the default board and leaves the others as they are, so the traps
// counted come from that file.
std::vector<TrapCase> TrapCases() {
  const Board clean;
  auto with_quotes = [&](const std::string& quotes) {
    Board board = clean;
    board.quotes = quotes;
    return board;
  };
  auto with_config = [&](const std::string& config) {
    Board board = clean;
    board.config = config;
    return board;
  };
  auto with_pointer = [&](const std::string& pointer) {
    Board board = clean;
    board.pointer = pointer;
    return board;
  };
  std::string lines_past_the_limit;
  for (int quote = 0; quote < 16400; ++quote)
    lines_past_the_limit += "Q\r\n*\r\n";
  // A case may raise more traps than the one it names: the board with LF line ends counts 2. The
  // literals with \x1A are split in two because a hex escape takes in every hex digit after it,
  // and "\x1A2" would be one escape.
  return {
      {"clean", clean, "No traps found: the board is ready.", 0, 0},
      {"LF line ends", with_quotes("A1\nA2\n*\nB1\n*\n"),
       "quotes.bbs line 1 ends in LF alone, not CR LF", 2, 1},
      {"CR line ends", with_quotes("A1\rA2\r*\rB1\r*\r"),
       "quotes.bbs line 1 ends in CR alone, not CR LF", 1, 1},
      {"UTF-8", with_quotes("A1\r\nCaf\xC3\xA9\r\n*\r\nB1\r\n*\r\n"),
       "quotes.bbs line 2 holds \"", 1, 1},
      {"UTF-8 curly quotes",
       with_quotes("A1\r\n*\r\nB said \xE2\x80\x9CHi\xE2\x80\x9D\r\n*\r\n"),
       "quotes.bbs line 3 holds \"", 1, 1},
      {"tab", with_quotes("A1\r\nA\t2\r\n*\r\nB1\r\n*\r\n"),
       "quotes.bbs line 2 holds a tab (byte 9)", 1, 1},
      {"bell", with_quotes("A1\r\n*\r\nB\a1\r\n*\r\n"),
       "quotes.bbs line 3 holds byte 7, which rings the PC's bell", 1, 1},
      {"wide line",
       with_quotes("A1\r\n*\r\nB1\r\n" + std::string(95, 'x') + "\r\n*\r\n"),
       "quotes.bbs line 4 is 95 columns wide", 1, 1},
      {"byte 26 inside a line",
       with_quotes("A1\r\nA\x1A"
                   "2\r\n*\r\nB1\r\n*\r\n"),
       "quotes.bbs line 2 holds a byte 26, the DOS end-of-file mark", 1, 1},
      {"byte 26 at a quote's start",
       with_quotes("A1\r\n*\r\n\x1A"
                   "B1\r\n*\r\n"),
       "quotes.bbs line 3 begins with a byte 26", 2, 1},
      {"empty quote", with_quotes("A1\r\n*\r\n*\r\nB1\r\n*\r\n"),
       "quotes.bbs line 3 is a separator with no quote above it", 1, 1},
      {"no last separator", with_quotes("A1\r\n*\r\nB1\r\n"),
       "quotes.bbs line 3 begins the last quote, which has no separator", 1, 1},
      {"empty line", with_quotes("A1\r\n\r\nA2\r\n*\r\nB1\r\n*\r\n"),
       "quotes.bbs line 2 is empty: the run joins it to the line after it", 1,
       1},
      {"line ending in *", with_quotes("A1*\r\nA2\r\nA3\r\n*\r\nB1\r\n*\r\n"),
       "quotes.bbs line 1 ends in *: the quote ends there", 1, 1},
      {"no quotes", with_quotes(""), "quotes.bbs is empty", 1, 1},
      {"past the pointer's count", with_quotes(lines_past_the_limit),
       "quotes.bbs line 32769 begins counted line 32769", 1, 1},
      {"dix.cfg with LF line ends", with_config("Header\n3\n"),
       "dix.cfg line 1 ends in LF alone, not CR LF", 2, 1},
      {"dix.cfg of one line", with_config("Header\r\n"),
       "dix.cfg gives the prefix code byte 26", 1, 1},
      {"dix.cfg's line 2 empty", with_config("Header\r\n\r\n3\r\n"),
       "dix.cfg line 2 is empty: the prefix code is a CR", 1, 1},
      {"UTF-8 header", with_config("Caf\xC3\xA9\r\n3\r\n"),
       "dix.cfg line 1 holds \"", 1, 1},
      {"pointer not a number", with_pointer("12abc\r\n"),
       "pointer.ndx does not hold a well-formed number, so every run stops "
       "with Runtime error 106",
       1, 1},
      {"pointer inside a quote", with_pointer("2\r\n"),
       "pointer.ndx holds 2, quotes.bbs line 2, inside quote 1", 1, 1},
      {"pointer 0", with_pointer("0\r\n"),
       "pointer.ndx holds 0: a run starts at the first quote", 1, 1},
      {"missing pointer", clean,
       "pointer.ndx is missing, so every run stops with Runtime error 002", 0,
       2, "pointer.ndx"},
      {"missing dix.cfg", clean,
       "dix.cfg is missing, so every run stops with Runtime error 002", 0, 2,
       "dix.cfg"},
      {"missing quotes", clean,
       "quotes.bbs is missing, so every run stops with Runtime error 002", 0, 2,
       "quotes.bbs"},
  };
}

// The widest row of the report, in columns: an 80-column screen shows
// each whole, with no row wrapped.
size_t WidestRow(const std::string& output) {
  // Only bytes that StartsColumn accepts are counted, so the width is in columns and not in bytes.
  // The widest row is kept up to date at each byte, so a last row without a line end counts too.
  size_t widest = 0, columns = 0;
  for (char byte : output) {
    if (byte == '\r' || byte == '\n') {
      columns = 0;
    } else if (StartsColumn(byte)) {
      widest = std::max(widest, ++columns);
    }
  }
  return widest;
}

TEST(BoardCheckTest, EachTrapIsSaidWithItsLineAndStatus) {
  for (const TrapCase& c : TrapCases()) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    WriteBoard(dir, c.board);
    // WriteBoard has just put the whole board there, so the file has to be taken away afterwards.
    if (c.missing != nullptr) std::filesystem::remove(dir.File(c.missing));
    RunResult check = RunCheck(dir.path());
    std::string said = Paragraphs(check.standard_output);
    EXPECT_EQ(check.status, c.status) << said;
    EXPECT_NE(said.find(c.finding), std::string::npos) << said;
    // 79 and not 80, because a full row of 80 already moves the cursor to the next one.
    EXPECT_LE(WidestRow(check.standard_output), 79u) << check.standard_output;
    // The word is part of the test: "1 trap found", but "2 traps found".
    if (c.traps > 0) {
      std::string count = std::to_string(c.traps) +
                          (c.traps == 1 ? " trap found" : " traps found");
      EXPECT_NE(said.find(count), std::string::npos) << said;
    }
  }
}

// A folder in the place of quotes.bbs is there but cannot be read as a file, so the status is 5,
// access denied, and not the 2 of a missing file.
TEST(BoardCheckTest, AFileARunRefusesGivesTheRunsCode) {
  ScopedTempDir dir;
  WriteBoard(dir, Board{});
  std::filesystem::remove(dir.File("quotes.bbs"));
  std::filesystem::create_directory(dir.File("quotes.bbs"));
  RunResult check = RunCheck(dir.path());
  EXPECT_EQ(check.status, 5);
  EXPECT_NE(Paragraphs(check.standard_output)
                .find("quotes.bbs is refused: it may not be read, or it is a "
                      "folder"),
            std::string::npos)
      << check.standard_output;
}

// No board is written here. A check that went on to read the files would end with 2 for a missing
// one, so status 0 shows that the options are answered first, and the folder must still be empty
// after both.
TEST(BoardCheckTest, HelpAndVersionTouchNothing) {
  ScopedTempDir dir;
  RunResult version = RunCheck(dir.path(), {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(Paragraphs(version.standard_output),
            "dictumbox-check (Dictumbox) " DICTUMBOX_RELEASE "\n");
  RunResult help = RunCheck(dir.path(), {"--help"});
  EXPECT_EQ(help.status, 0);
  // Searching backwards from position 0 can match only at the start, so this asks whether the help
  // begins with these words.
  EXPECT_EQ(help.standard_output.rfind("Usage: dictumbox-check", 0), 0u);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// A report that cannot be written is no report: a script or a unit's
// ExecStartPre= must not read a clean board into a lost one, nor a lost
// report of traps into a pass.
TEST(BoardCheckTest, AReportIntoAFullDeviceEndsWith101AndSaysSo) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  Board with_trap;
  with_trap.quotes = "A quote with its LF alone.\n*\n";
  // Left to themselves these boards would end with 0 and with 1. The lost report must turn both
  // into 101.
  for (const Board& board : {Board{}, with_trap}) {
    ScopedTempDir dir;
    WriteBoard(dir, board);
    ChildLimits limits;
    limits.program = DICTUMBOX_CHECK_BINARY;
    limits.standard_output_file = "/dev/full";
    // Standard output is lost in this test, so the errors go to a file, where their exact words
    // can be compared.
    limits.standard_error_file = dir.File("errors");
    RunResult check = RunDictumbox(dir.path(), {}, limits);
    EXPECT_EQ(check.status, 101);
    EXPECT_EQ(ReadFile(dir.File("errors")),
              "dictumbox-check: write error on standard output: code 101\n");
  }
}

// What the check shows of the next run's display file: its lines, a long
// one over several rows, and how many bytes it left out.
struct Preview {
  // Set by the heading alone, so a display file with no lines still counts as shown.
  bool shown = false;
  std::vector<std::string> lines;
  // The number of bytes as the report prints it, empty when the whole display file was shown.
  std::string left_out;
  std::string next_pointer;
};

// Goes row by row: the heading opens the preview, the row with the next pointer closes it, and the
// rows between are the display file's lines behind a margin of 7 columns. The rows are read as
// they stand, not through Paragraphs, because the margin tells what each one is.
Preview ReadPreview(const std::string& output) {
  Preview preview;
  std::string text;
  for (char byte : output) {
    if (byte != '\r') text += byte;
  }
  size_t at = 0;
  bool in_display = false;
  while (at < text.size()) {
    // A last row without an LF gives npos, and then substr takes what is left and the loop ends.
    size_t end = text.find('\n', at);
    std::string row = text.substr(at, end - at);
    at = end == std::string::npos ? text.size() : end + 1;
    if (row.find("auto.asc will hold:") != std::string::npos) {
      preview.shown = in_display = true;
    } else if (row.rfind("Then pointer.ndx holds ", 0) == 0) {
      in_display = false;
      // The words before the number are 23 characters long, and the number runs up to the colon:
      // "Then pointer.ndx holds 5: ..." gives "5".
      preview.next_pointer = row.substr(23, row.find(':') - 23);
    } else if (in_display && row.rfind("     | ... and ", 0) == 0) {
      // Asked before the plain margin below, which this row begins with as well. The number starts
      // at column 15, behind the margin of 7 and the 8 characters of "... and ".
      preview.left_out = row.substr(15, row.find(' ', 15) - 15);
    } else if (in_display && row.rfind("     | ", 0) == 0) {
      // A blank margin carries on the line above, so the row is joined to it with nothing between.
      // This needs a line already begun by a row of the kind below.
      preview.lines.back() += row.substr(7);
    } else if (in_display) {
      // Something other than blanks in the margin begins a new line of the display file.
      preview.lines.push_back(row.substr(7));
    }
  }
  return preview;
}

// The display file's lines as the check shows bytes: the same glyphs, so
// that bytes the PC shows alike compare alike.
std::vector<std::string> ShownLines(const std::string& display) {
  // Starts with one line to fill, and each CR LF opens the next. "A\r\nB\r\n" gives "A", "B" and
  // an empty line, which is taken off at the end. A CR or LF by itself is no line end here and is
  // kept as its glyph.
  std::vector<std::string> lines(1);
  for (size_t at = 0; at < display.size(); ++at) {
    if (display.compare(at, 2, "\r\n") == 0) {
      lines.emplace_back();
      ++at;
      continue;
    }
    // Appended by its length, so no room is needed for a closing null.
    char glyph[kLongestGlyph];
    int length = GlyphOf(static_cast<uint8_t>(display[at]), glyph);
    lines.back().append(glyph, static_cast<size_t>(length));
  }
  lines.pop_back();
  return lines;
}

// A board as SysOps' editors leave them: stray line ends, UTF-8 and code
// page 437 letters, tabs, byte 26, empty lines and lines ending in *,
// separators with text behind them, a pointer anywhere.
Board GeneratedBoard(std::mt19937& random) {
  // A number from 0 to count - 1. A plain remainder is used because the standard fixes what
  // mt19937 returns for a seed but not what its distributions make of it, so a seed that fails
  // gives the same board on every platform.
  auto pick = [&](int count) {
    return static_cast<int>(random() % static_cast<unsigned>(count));
  };
  // The count is written out again where a piece is picked, pick(12); a piece added here is never
  // chosen until that number grows too.
  const char* kPieces[] = {"word", " ",  "*",  "\xC3\xA9", "\x82",  "\t",
                           "\x1A", "\n", "\r", "\xDB",     "Quote", ","};
  // CR LF stands here three times, so three line ends in five are the right ones.
  const char* kLineEnds[] = {"\r\n", "\r\n", "\r\n", "\n", "\r"};
  Board board;
  board.quotes.clear();
  int quotes = 1 + pick(5);
  for (int quote = 0; quote < quotes; ++quote) {
    for (int line = 1 + pick(3); line > 0; --line) {
      // From none to five pieces; none leaves an empty line.
      for (int piece = pick(6); piece > 0; --piece)
        board.quotes += kPieces[pick(12)];
      board.quotes += kLineEnds[pick(5)];
    }
    // One separator in four has text behind it.
    board.quotes += pick(4) == 0 ? "* and more" : "*";
    // Between quotes there is always a line end. After the last separator it is left out about
    // half the time.
    if (quote + 1 < quotes || pick(2) == 0) board.quotes += kLineEnds[pick(5)];
  }
  const char* kConfigs[] = {"Header\r\n3\r\n", "Top\r\n\r\n", "Head\n7\n",
                            "One line",
                            "H\x1A"
                            "d\r\n5\r\n"};
  board.config = kConfigs[pick(5)];
  // From -2 to 11, so it may fall below the first line, inside a quote, or past the end of a short
  // file.
  int pointer = pick(14) - 2;
  // One board in ten has no number at all, which makes the run fail and puts the ASSERT on the
  // preview to use.
  board.pointer = pick(10) == 0 ? "x\r\n" : std::to_string(pointer) + "\r\n";
  return board;
}

// The check has to go first: it writes nothing, while the run moves the pointer, and a check after
// it would show the quote that follows.
TEST(BoardCheckTest, NextQuoteIsWhatTheNextRunWrites) {
  for (unsigned seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    ScopedTempDir dir;
    WriteBoard(dir, GeneratedBoard(random));
    Preview preview = ReadPreview(RunCheck(dir.path()).standard_output);
    RunResult run = RunDictumbox(dir.path());
    // The check shows a next quote exactly when the run succeeds. Boards the run refuses are done
    // with here.
    ASSERT_EQ(preview.shown, run.status == 0) << run.standard_output;
    if (!preview.shown) continue;
    std::vector<std::string> written =
        ShownLines(ReadFile(dir.File("auto.asc")));
    if (preview.left_out.empty()) {
      EXPECT_EQ(preview.lines, written);
    } else {
      ASSERT_LE(preview.lines.size(), written.size());
      // Where bytes were left out, the last line shown may be cut short, so only the lines before
      // it are compared. Writing line + 1 keeps an empty preview from wrapping below zero.
      for (size_t line = 0; line + 1 < preview.lines.size(); ++line)
        EXPECT_EQ(preview.lines[line], written[line]);
    }
    std::string pointer = ReadFile(dir.File("pointer.ndx"));
    // Compared with the whole file, so digits left over from a longer old number would show up as
    // well.
    EXPECT_EQ(preview.next_pointer + "\r\n", pointer);
  }
}

}  // namespace
}  // namespace check
