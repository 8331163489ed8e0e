// Generated boards, run through the program and through a model of the
// rotation written another way: as a list of counted lines.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <random>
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

// Checks the program against an independent prediction of its status, display and pointer file.
// Model takes header and prefix code from the configuration, has PointerValue parse the pointer
// and CountedLines cut the quote file into lines, then walks those lines to an Outcome. The test
// draws boards from one seeded generator and runs each board twice in one folder, reading the
// pointer file before each run so that the model starts from the same bytes. Byte 26 serves as the
// end mark throughout.
constexpr char kMark = 26;

// After a malformed pointer, display holds just the header and its spacer, and pointer the board's
// bytes unchanged.
struct Outcome {
  int status;
  std::string display;
  std::string pointer;
};

struct CountedLine {
  size_t start;
  std::string copied;  // what the copy takes: up to the line end, or the end
  size_t next;         // where the following counted line starts
};

// Cuts the file into the units that the pointer counts. "A\x1aB\r\n" gives "A" (start 0, next 1)
// and "\x1aB" (start 1, next 5). Each line takes at least one byte, so the loop ends.
std::vector<CountedLine> CountedLines(const std::string& q) {
  std::vector<CountedLine> lines;
  size_t at = 0;
  while (at < q.size()) {
    // The first byte is taken whatever it is, even a CR or the mark, because the program reads it
    // before it tests for the line end. An empty line therefore joins the next: "\r\nA3\r\n" is
    // one line, "\r\nA3".
    CountedLine line{at, std::string(1, q[at]), 0};
    size_t p = at + 1;
    while (p < q.size() && q[p] != '\r' && q[p] != kMark) line.copied += q[p++];
    // A CR takes one LF with it. A lone LF stays inside the line, and a mark is left to begin the
    // next one.
    if (p < q.size() && q[p] == '\r') {
      ++p;
      if (p < q.size() && q[p] == '\n') ++p;
    }
    line.next = p;
    lines.push_back(line);
    at = p;
  }
  return lines;
}

// The pointer's value, or false for a malformed number.
bool PointerValue(const std::string& bytes, int64_t* value) {
  size_t at = 0;
  // The mark is no blank here: it stops the skip and leaves the token empty, so "\x1a" followed by
  // "5" reads as 0.
  while (at < bytes.size() && static_cast<uint8_t>(bytes[at]) <= 32 &&
         bytes[at] != kMark)
    ++at;
  std::string token;
  while (at < bytes.size() && static_cast<uint8_t>(bytes[at]) > 32)
    token += bytes[at++];
  // Characters past the 32nd are dropped without making the number malformed.
  token = token.substr(0, 32);
  *value = 0;
  if (token.empty()) return true;
  size_t i = 0;
  bool negative = token[0] == '-';
  if (token[0] == '-' || token[0] == '+') ++i;
  bool hex = i < token.size() && token[i] == '$';
  if (hex) ++i;
  // A sign or "$" with no digit after it is malformed.
  if (i == token.size()) return false;
  const std::string digits = hex ? "0123456789abcdef" : "0123456789";
  uint64_t magnitude = 0;
  for (; i < token.size(); ++i) {
    size_t digit = digits.find(
        static_cast<char>(std::tolower(static_cast<unsigned char>(token[i]))));
    if (digit == std::string::npos) return false;
    magnitude = magnitude * (hex ? 16 : 10) + digit;
    // Checked at each digit, before 64 bits could overflow. The limit holds for the magnitude, so
    // decimal -2147483648 is refused too, while hex may fill all 32 bits.
    if (hex ? magnitude > 0xFFFFFFFFull : magnitude > 2147483647ull)
      return false;
  }
  // Hex wraps into the signed range: $FFFFFFFF becomes -1, and -$10 becomes -16.
  uint32_t bits = static_cast<uint32_t>(magnitude);
  if (negative) bits = 0u - bits;
  *value = static_cast<int32_t>(bits);
  return true;
}

// Follows the order of a run: header and spacer are in the display before the pointer is parsed,
// so a malformed number ends with status 106 and that much written.
Outcome Model(const Board& board) {
  const std::string& config = board.config;
  size_t header_end = config.find_first_of(std::string("\r") + kMark);
  if (header_end == std::string::npos) header_end = config.size();
  std::string display = config.substr(0, header_end) + "\r\n  \r\n";
  // When a mark ended the header there is no CR to pass, and the mark itself becomes the prefix
  // code.
  size_t prefix_at = header_end;
  if (prefix_at < config.size() && config[prefix_at] == '\r') {
    ++prefix_at;
    if (prefix_at < config.size() && config[prefix_at] == '\n') ++prefix_at;
  }
  char prefix = prefix_at < config.size() ? config[prefix_at] : kMark;

  int64_t value;
  if (!PointerValue(board.pointer, &value))
    return {106, display, board.pointer};
  // Keeps the low 16 bits: 32768 becomes -32768.
  int16_t line_number = static_cast<int16_t>(value);

  const std::string& q = board.quotes;
  auto at_end = [&q](size_t p) { return p >= q.size() || q[p] == kMark; };
  std::vector<CountedLine> lines = CountedLines(q);
  // Must come before the skip count, which would otherwise use the old number.
  if (at_end(0)) line_number = 1;
  // The subtraction wraps as well: -32768 gives 32767 lines to skip. Zero and other negative
  // numbers skip none.
  int skip = static_cast<int16_t>(line_number - 1);
  size_t first = skip > 0 ? static_cast<size_t>(skip) : 0;
  size_t position = first < lines.size() ? lines[first].start : q.size();

  if (at_end(position)) {
    display += "The SysOp always has the last laugh!\r\n  \r\n";
    line_number = 1;
  } else {
    for (size_t i = first; i < lines.size(); ++i) {
      const CountedLine& line = lines[i];
      // Just the asterisk has been read at this point, so the end test below looks at the byte
      // after it, not at the next line.
      if (line.copied[0] == '*') {
        position = line.start + 1;
        break;
      }
      display += std::string("^") + prefix + line.copied + "\r\n";
      line_number = static_cast<int16_t>(line_number + 1);
      position = line.next;
      // A line that ends in an asterisk closes the quote too, but is copied and counted first.
      if (line.copied.back() == '*') break;
    }
    display += "  \r\n";
    line_number = at_end(position) ? 1 : static_cast<int16_t>(line_number + 1);
  }
  return {0, display, std::to_string(line_number) + "\r\n"};
}

// Here most limits the pieces drawn, not the bytes: a quote-like piece may be a CR LF or a run of
// up to 360 letters.
std::string RandomBytes(std::mt19937& random, size_t most, bool quote_like) {
  // Ten entries to match choice's range of 0 to 9; a repeated entry is drawn twice as often.
  static const char kLikely[] = {'a',  'b',  '*',   '*', '\r',
                                 '\r', '\n', kMark, ' ', '\t'};
  std::uniform_int_distribution<size_t> length(0, most);
  std::uniform_int_distribution<int> choice(0, 9);
  std::uniform_int_distribution<int> any(0, 255);
  std::string bytes;
  size_t n = length(random);
  for (size_t i = 0; i < n; ++i) {
    int pick = choice(random);
    if (!quote_like || pick >= 8) {
      bytes += static_cast<char>(any(random));
    } else if (pick < 2) {
      bytes += "\r\n";
    } else if (pick == 2) {
      bytes += std::string(choice(random) * 40, 'L');  // long runs
    } else {
      bytes += kLikely[choice(random)];
    }
  }
  return bytes;
}

// Half of the draws are small numbers near the start of the file, a quarter come from the listed
// shapes and a quarter are up to six raw bytes.
std::string RandomPointer(std::mt19937& random) {
  static const char* kShapes[] = {"",
                                  "  \r\n",
                                  "+",
                                  "$",
                                  "-0",
                                  "32767",
                                  "-32768",
                                  "$FFFF",
                                  "1e3",
                                  "9x",
                                  "\x1a"
                                  "5",
                                  "2147483648",
                                  "$7fffffff",
                                  "-$10"};
  std::uniform_int_distribution<int> kind(0, 3);
  std::uniform_int_distribution<int> small(-3, 40);
  switch (kind(random)) {
    case 0:
      return kShapes[std::uniform_int_distribution<size_t>(
          0, std::size(kShapes) - 1)(random)];
    case 1:
      return RandomBytes(random, 6, false);
    default: {
      // Built up in steps: GCC 12 warns falsely on " " + std::string.
      std::string pointer(1, ' ');
      pointer += std::to_string(small(random));
      pointer += "\r\n";
      return pointer;
    }
  }
}

TEST(ModelTest, ProgramAgreesWithTheModelOnGeneratedBoards) {
  // A fixed seed repeats the same boards under one standard library; another may map the same
  // draws differently.
  std::mt19937 random(20261222);
  for (int round = 0; round < 600; ++round) {
    Board board;
    board.config = RandomBytes(random, 12, round % 2 == 0);
    board.quotes = RandomBytes(random, 160, round % 5 != 0);
    board.pointer = RandomPointer(random);
    ScopedTempDir dir;
    WriteBoard(dir, board);
    // Two runs in a row: the second starts where the first left the pointer.
    for (int run_number = 0; run_number < 2; ++run_number) {
      Board now = board;
      // Read before the run, which overwrites it.
      now.pointer = ReadFile(dir.File("pointer.ndx"));
      Outcome expected = Model(now);
      RunResult run = RunRotation(dir.path());
      SCOPED_TRACE("round " + std::to_string(round) + " run " +
                   std::to_string(run_number) + " quotes " +
                   testing::PrintToString(now.quotes) + " pointer " +
                   testing::PrintToString(now.pointer));
      // Fatal, so the test stops at the first board that disagrees, with its bytes in the trace.
      ASSERT_EQ(run.status, expected.status);
      ASSERT_EQ(ReadFile(dir.File("auto.asc")), expected.display);
      ASSERT_EQ(ReadFile(dir.File("pointer.ndx")), expected.pointer);
    }
  }
}

}  // namespace
}  // namespace rotation
