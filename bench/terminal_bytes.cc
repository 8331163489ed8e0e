// Bytes the terminal receives per glyph while a quote of 10,000 bytes is
// shown on a pseudo-terminal: the same run with a one-byte quote is taken
// away, so the banner, notices and summary do not count. Then the time the
// whole run takes on that terminal, against cat of the same text on one:
// through a terminal emulator, and on a raw pseudo-terminal read as fast
// as it comes.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/terminal_session.h"
#include "tests/test_support.h"

namespace {

using testing_support::Board;
using testing_support::ScopedTempDir;
using testing_support::TerminalSession;

constexpr int kRounds = 31;

// Everything a run sends to an 80 by 25 terminal for this quote, and how
// long the run took to show it.
size_t ReceivedFor(const ScopedTempDir& dir, const std::string& quote,
                   double* seconds,
                   const std::vector<std::string>& command = {},
                   bool raw = false) {
  Board board;
  board.quotes = quote + "\r\n*\r\n";
  testing_support::WriteBoard(dir, board);
  TerminalSession screen(80, 25);
  if (!command.empty()) screen.SetCommand(command);
  if (raw) screen.ReadRaw();
  auto start = std::chrono::steady_clock::now();
  screen.Run(dir.path());
  *seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
          .count();
  return screen.received().size();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main() {
  ScopedTempDir dir;
  // 10,000 glyph bytes: 125 lines of 80 with box characters among the
  // letters, so that wrapping, line ends and three-byte glyphs all count.
  std::string quote, text;
  for (int line = 0; line < 125; ++line) {
    if (line > 0) {
      quote += "\r\n";
      text += "\r\n";
    }
    for (int column = 0; column < 80; ++column) {
      bool box = column % 10 == 0;
      quote += box ? '\xC4' : static_cast<char>('a' + (line + column) % 26);
      text += box ? std::string("\u2500") : std::string(1, quote.back());
    }
  }
  testing_support::WriteFile(dir.File("text"), text + "\r\n");
  size_t glyphs = 125 * 80;
  double ignored;
  size_t with_quote = ReceivedFor(dir, quote, &ignored);
  size_t with_one = ReceivedFor(dir, "x", &ignored);
  // The program and cat in turns, so that both meet the same machine.
  std::vector<double> program_seconds, cat_seconds, raw_program_seconds,
      raw_cat_seconds;
  for (int round = 0; round < kRounds; ++round) {
    double seconds;
    ReceivedFor(dir, quote, &seconds);
    program_seconds.push_back(seconds);
    ReceivedFor(dir, quote, &seconds, {"/bin/cat", "text"});
    cat_seconds.push_back(seconds);
    ReceivedFor(dir, quote, &seconds, {}, true);
    raw_program_seconds.push_back(seconds);
    ReceivedFor(dir, quote, &seconds, {"/bin/cat", "text"}, true);
    raw_cat_seconds.push_back(seconds);
  }
  double per_glyph = static_cast<double>(with_quote - with_one) /
                     static_cast<double>(glyphs - 1);
  std::printf("terminal bytes per glyph: %.3f (target at most 4)\n", per_glyph);
  std::printf(
      "terminal time: a whole run showing the quote %.2f x cat of its text "
      "(target at most 2)\n",
      Median(program_seconds) / Median(cat_seconds));
  std::printf(
      "terminal time, raw pseudo-terminal: a whole run showing the quote "
      "%.2f x cat of its text (target at most 2)\n",
      Median(raw_program_seconds) / Median(raw_cat_seconds));
  return per_glyph <= 4.0 ? 0 : 1;
}
