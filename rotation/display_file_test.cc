// The display file's header, prefix code and layout, from whole runs.
#include <gtest/gtest.h>

#include <string>

#include "tests/in_process_run.h"

namespace rotation {
namespace {

using testing_support::Board;
using testing_support::ReadFile;
using testing_support::RunRotation;
using testing_support::ScopedTempDir;
using testing_support::WriteBoard;

// Runs whole boards through the rotation and compares auto.asc byte for byte. Each test case fills
// a Board; DisplayFor writes it to a folder of its own, makes one run there and hands back the
// display before the folder goes. The status check is not fatal, so a failed run still yields its
// display for the comparison. One table varies the configuration under a fixed quote, the other
// varies quotes and pointer under a fixed header.
std::string DisplayFor(const Board& board) {
  ScopedTempDir dir;
  WriteBoard(dir, board);
  EXPECT_EQ(RunRotation(dir.path()).status, 0);
  return ReadFile(dir.File("auto.asc"));
}

TEST(DisplayFileTest, HeaderLineAndPrefixCodeForEveryShapeOfConfiguration) {
  const struct {
    const char* name;
    // A literal is split after \x1a where a hex digit follows, since the escape would swallow it.
    // The raw-bytes row gives its length, as a plain literal would stop at the leading NUL.
    std::string config;
    std::string header;
    char prefix;
  } kConfigs[] = {
      {"digit on line 2", "Head\r\n3\r\n", "Head", '3'},
      {"two digits and a third line", "Head\r\n35\r\nthird\r\n", "Head", '3'},
      {"a space", "Head\r\n \r\n", "Head", ' '},
      {"empty line 2", "Head\r\n\r\n", "Head", '\r'},
      {"CR alone after line 1", "Head\rX", "Head", 'X'},
      {"a further LF", "Head\r\n\nX", "Head", '\n'},
      {"one line with its end", "Head\r\n", "Head", '\x1a'},
      {"one line without an end", "Head", "Head", '\x1a'},
      {"empty file", "", "", '\x1a'},
      {"empty line 1", "\r\n7\r\n", "", '7'},
      {"mark ends line 1",
       "He\x1a"
       "ad\r\n3\r\n",
       "He", '\x1a'},
      {"LF line ends only", "Head\n3\n", "Head\n3\n", '\x1a'},
      {"raw bytes pass", std::string("\0\t\x1b[31m\xff\n", 10) + "\r\n\x01",
       std::string("\0\t\x1b[31m\xff\n", 10), '\x01'},
      {"200-byte header", std::string(200, 'h') + "\r\n9",
       std::string(200, 'h'), '9'},
  };
  for (const auto& c : kConfigs) {
    SCOPED_TRACE(c.name);
    Board board;
    board.config = c.config;
    board.quotes = "q1\r\nq2\r\n*\r\n";
    std::string prefix = std::string("^") + c.prefix;
    EXPECT_EQ(DisplayFor(board), c.header + "\r\n  \r\n" + prefix + "q1\r\n" +
                                     prefix + "q2\r\n  \r\n");
  }
}

// The header, its spacer, each quote line behind the caret and the prefix
// code, and the closing spacer; the fallback quote goes in without either.
TEST(DisplayFileTest, WholeDisplayForEachShapeOfQuote) {
  const struct {
    const char* name;
    std::string quotes;
    std::string pointer;
    // A pointer on a separator copies no line, which leaves the header's spacer and the closing
    // one back to back.
    std::string display;
  } kRuns[] = {
      {"end-of-file branch", "", "1",
       "Quote of the day\r\n  \r\nThe SysOp always has the last laugh!\r\n"
       "  \r\n"},
      {"pointer on a separator", "a\r\n*\r\n", "2",
       "Quote of the day\r\n  \r\n  \r\n"},
      {"one line", "abc\r\n*\r\n", "1",
       "Quote of the day\r\n  \r\n^!abc\r\n  \r\n"},
      {"three lines", "a\r\nbb\r\nccc\r\n*\r\n", "1",
       "Quote of the day\r\n  \r\n^!a\r\n^!bb\r\n^!ccc\r\n  \r\n"},
  };
  for (const auto& c : kRuns) {
    SCOPED_TRACE(c.name);
    Board board;
    board.config = "Quote of the day\r\n!\r\n";
    board.quotes = c.quotes;
    board.pointer = c.pointer;
    EXPECT_EQ(DisplayFor(board), c.display);
  }
}

}  // namespace
}  // namespace rotation
