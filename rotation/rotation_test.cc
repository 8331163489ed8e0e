// The quotes rotating from run to run, and the shapes of quote file that
// test where a quote starts and ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/in_process_run.h"

namespace rotation {
namespace {

using testing_support::Board;
using testing_support::ReadFile;
using testing_support::RunResult;
using testing_support::RunRotation;
using testing_support::ScopedTempDir;
using testing_support::WriteBoard;
using testing_support::WriteFile;

// Follows the pointer from run to run and checks the lines shown between the spacers and the
// number written back. ExpectRotation sets up one folder and makes one run per Step there, so the
// pointer file carries the state from step to step. Tests with several steps follow a rotation
// round; the tables use a single step for each shape of quote file. The fallback quote has no
// caret or prefix code, so it stands apart from the "^3" lines.
constexpr char kFallback[] = "The SysOp always has the last laugh!\r\n";

struct Step {
  // Left empty, it skips the check. It is compared with the file's raw bytes, so "1" matches a
  // first pointer given without a line end, while a number written by a run would need its CR LF.
  std::string pointer_read;
  std::string quote_lines;  // what stands between the two spacer lines
  // Without the line end, which ExpectRotation adds.
  std::string pointer_written;
};

// Runs the steps in order in one folder; each run reads the pointer the
// run before it wrote.
void ExpectRotation(const std::string& quotes, const std::vector<Step>& steps,
                    const std::string& first_pointer) {
  ScopedTempDir dir;
  Board board;
  // Prefix code 3, hence the "^3" before each expected line.
  board.config = "H\r\n3\r\n";
  board.quotes = quotes;
  board.pointer = first_pointer;
  WriteBoard(dir, board);
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE("run " + std::to_string(i + 1));
    const Step& step = steps[i];
    if (!step.pointer_read.empty()) {
      EXPECT_EQ(ReadFile(dir.File("pointer.ndx")), step.pointer_read);
    }
    RunResult run = RunRotation(dir.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(ReadFile(dir.File("auto.asc")),
              "H\r\n  \r\n" + step.quote_lines + "  \r\n");
    EXPECT_EQ(ReadFile(dir.File("pointer.ndx")), step.pointer_written + "\r\n");
  }
}

// From 1, two lines and the separator lead to 4; B1 and its separator lead to 6. The CR LF after
// the last asterisk still counts as something to read, so the pointer does not go back yet, and
// the next run skips five lines, finds the end and resets to 1.
TEST(RotationTest, LastSeparatorWithItsLineEndGivesAFallbackRun) {
  ExpectRotation("A1\r\nA2\r\n*\r\nB1\r\n*\r\n",
                 {{"1", "^3A1\r\n^3A2\r\n", "4"},
                  {"", "^3B1\r\n", "6"},
                  {"", kFallback, "1"},
                  {"", "^3A1\r\n^3A2\r\n", "4"}},
                 "1");
}

// With nothing or a mark right after the last asterisk, the end is seen in the same run, so B1 is
// followed by 1 and no fallback run comes between. Bytes after the mark make no difference.
TEST(RotationTest, LastSeparatorAtTheVeryEndGoesStraightBack) {
  for (const char* tail : {"*", "*\x1a", "*\x1a\r\n"}) {
    SCOPED_TRACE(tail);
    ExpectRotation(std::string("A1\r\nA2\r\n*\r\nB1\r\n") + tail,
                   {{"", "^3A1\r\n^3A2\r\n", "4"},
                    {"", "^3B1\r\n", "1"},
                    {"", "^3A1\r\n^3A2\r\n", "4"}},
                   "1");
  }
}

// Zero skips nothing but counts from 0: two lines and one more give 3, the separator's own line.
// The next run copies nothing there and moves on to 4, where B1 starts.
TEST(RotationTest, PointerOfZeroFallsIntoStepAfterAnEmptyQuote) {
  ExpectRotation(
      "A1\r\nA2\r\n*\r\nB1\r\n*\r\n",
      {{"", "^3A1\r\n^3A2\r\n", "3"}, {"", "", "4"}, {"", "^3B1\r\n", "6"}},
      "0");
}

TEST(RotationTest, ShapesOfQuoteFile) {
  const struct {
    const char* name;
    std::string quotes;
    std::string pointer;
    std::string quote_lines;
    // The count goes on from the number read, even a negative one: -5 with one line copied and the
    // separator passed gives -3.
    std::string pointer_written;
  } kShapes[] = {
      {"pointer in the middle of a quote", "A1\r\nA2\r\nA3\r\n*\r\n", "2",
       "^3A2\r\n^3A3\r\n", "5"},
      {"pointer on a separator", "A1\r\n*\r\nB1\r\n*\r\n", "2", "", "3"},
      {"pointer on the last separator, at the end", "A1\r\n*", "2", "", "1"},
      {"negative pointer copies from the start", "A1\r\n*\r\nB\r\n*\r\n", "-5",
       "^3A1\r\n", "-3"},
      {"pointer past the end", "A1\r\n*\r\n", "9", kFallback, "1"},
      {"empty quote file", "", "7", kFallback, "1"},
      {"quote file holding only a mark", "\x1a", "1", kFallback, "1"},
      {"line ending in an asterisk ends the quote and passes a line",
       "A1\r\nA2*\r\nA3\r\n*\r\nB1\r\n*\r\n", "1", "^3A1\r\n^3A2*\r\n", "4"},
      {"line ending in an asterisk at the file's end", "A1*\r\n", "1",
       "^3A1*\r\n", "1"},
      {"empty line inside a quote joins the next", "A1\r\n\r\nA3\r\n*\r\n", "1",
       "^3A1\r\n^3\r\nA3\r\n", "4"},
      {"empty line before a lone asterisk", "A1\r\n\r\n*\r\nB1\r\nB2\r\n*\r\n",
       "1", "^3A1\r\n^3\r\n*\r\n", "4"},
      {"empty line before a longer separator", "A1\r\n\r\n*--\r\nB1\r\n*\r\n",
       "1", "^3A1\r\n^3\r\n*--\r\n^3B1\r\n", "5"},
      {"a mark inside a line splits it",
       "A\x1a"
       "B\r\n*\r\n",
       "1",
       "^3A\r\n^3\x1a"
       "B\r\n",
       "4"},
      {"pointer on the second half of a split line",
       "A\x1a"
       "B\r\n*\r\n",
       "2", kFallback, "1"},
      {"separator's rest is never read", "A1\r\n*A2\x1a\r\nB\r\n*\r\n", "1",
       "^3A1\r\n", "3"},
      {"control bytes and high bytes pass",
       "\x01\x7f\x9b\xff\t\x1b[2J\r\n*\r\n", "1",
       "^3\x01\x7f\x9b\xff\t\x1b[2J\r\n", "3"},
      {"CR alone ends a line", "A1\rA2\r*\r", "1", "^3A1\r\n^3A2\r\n", "4"},
  };
  for (const auto& c : kShapes) {
    SCOPED_TRACE(c.name);
    ExpectRotation(c.quotes, {{"", c.quote_lines, c.pointer_written}},
                   c.pointer + "\r\n");
  }
}

// The quote file ends before an asterisk ends the quote: the copy keeps
// what the file holds, invents nothing and starts again at line 1.
TEST(RotationTest, QuoteFileThatEndsInsideAQuote) {
  // The mark row differs from a start on a mark, which gives the fallback: between lines the copy
  // tests for the physical end, so the mark is read as the first byte of another line. With LF
  // alone the whole file is one line, and its asterisk, being neither first nor last in it, ends
  // nothing.
  const struct {
    const char* name;
    std::string quotes;
    std::string quote_lines;
  } kShapes[] = {
      {"last quote without its separator", "A1\r\nA2\r\n", "^3A1\r\n^3A2\r\n"},
      {"last line without its line end", "A1\r\nA2", "^3A1\r\n^3A2\r\n"},
      {"lines ending in LF alone", "A1\nA2\n*\n", "^3A1\nA2\n*\n\r\n"},
      {"empty line at the very end", "A1\r\n\r\n", "^3A1\r\n^3\r\n\r\n"},
      {"mark at the very end", "A1\r\n\x1a", "^3A1\r\n^3\x1a\r\n"},
  };
  for (const auto& c : kShapes) {
    SCOPED_TRACE(c.name);
    ExpectRotation(c.quotes, {{"", c.quote_lines, "1"}}, "1\r\n");
  }
}

TEST(RotationTest, LineNumberWrapsInSixteenBits) {
  // 32766 one-line quotes' worth of counted lines, then a quote.
  std::string filler;
  for (int i = 0; i < 32766; ++i) filler += "x\r\n";
  const struct {
    const char* name;
    // Pointer -32768 less one wraps to 32767 skipped lines, which is why its filler has an extra
    // line; Q and the separator then bring the number to -32766.
    std::string pointer;
    std::string quotes;
    std::string quote_lines;
    std::string pointer_written;
  } kCases[] = {
      {"separator on line 32767", "32766",
       filler.substr(0, 32765 * 3) + "Q\r\n*\r\nZ\r\n*\r\n", "^3Q\r\n",
       "-32768"},
      {"pointer -32768 skips 32767 lines", "-32768", filler + "x\r\nQ\r\n*\r\n",
       "^3Q\r\n", "-32766"},
      {"32768 reads as -32768", "32768", filler + "x\r\nQ\r\n*\r\n", "^3Q\r\n",
       "-32766"},
      {"32767 starts at line 32767", "32767", filler + "Q\r\n*\r\n", "^3Q\r\n",
       "-32767"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ExpectRotation(c.quotes, {{"", c.quote_lines, c.pointer_written}},
                   c.pointer + "\r\n");
  }
}

TEST(RotationTest, CompleteRunsLeaveExactlyOneNumberAndLineEnd) {
  // The blank pointers read as 0 and "$10" as 16. The last is ten bytes long, while a 16-bit
  // number with its line end takes at most eight, so old bytes left behind would show.
  for (const char* pointer : {"", "  \t", "+0007", "$10", "99999\r\n123"}) {
    SCOPED_TRACE(pointer);
    ScopedTempDir dir;
    Board board;
    board.pointer = pointer;
    WriteBoard(dir, board);
    EXPECT_EQ(RunRotation(dir.path()).status, 0);
    std::string written = ReadFile(dir.File("pointer.ndx"));
    // Fatal, since the size less 2 below would wrap round on a shorter file.
    ASSERT_GE(written.size(), 3u);
    EXPECT_EQ(written.substr(written.size() - 2), "\r\n");
    // The first byte that is no digit or minus must be the closing CR, which rules out blanks or a
    // second line.
    EXPECT_EQ(written.find_first_not_of("-0123456789"), written.size() - 2);
  }
}

}  // namespace
}  // namespace rotation
