// Bytes the terminal receives per glyph while a quote of 10,000 bytes is
// shown on a pseudo-terminal: the same run with a one-byte quote is taken
// away, so the banner, notices and summary do not count. Then the time the
// whole run takes on that terminal, against cat of the same text on one.
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

void Write(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

void WriteBoard(const std::string& dir, const std::string& quote) {
  Write(dir + "/quotes.bbs", quote + "\r\n*\r\n");
  Write(dir + "/pointer.ndx", "1\r\n");
  Write(dir + "/dix.cfg", "Header\r\n3\r\n");
}

// Everything a program sends to an 80 by 25 terminal, read as it comes.
size_t ReceivedFrom(const std::string& dir, const char* program,
                    const char* argument) {
  winsize size = {};
  size.ws_col = 80;
  size.ws_row = 25;
  int master = -1;
  pid_t child = forkpty(&master, nullptr, nullptr, &size);
  if (child == 0) {
    if (chdir(dir.c_str()) != 0) _exit(120);
    execl(program, program, argument, static_cast<char*>(nullptr));
    _exit(122);
  }
  size_t received = 0;
  char chunk[4096];
  for (;;) {
    ssize_t got = read(master, chunk, sizeof chunk);
    if (got <= 0) break;  // EIO once the program has closed the terminal
    received += static_cast<size_t>(got);
  }
  int status = 0;
  waitpid(child, &status, 0);
  close(master);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();
  return received;
}

size_t ReceivedFor(const std::string& dir, const std::string& quote) {
  WriteBoard(dir, quote);
  return ReceivedFrom(dir, DICTUMBOX_BINARY, nullptr);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Median seconds of a run of the program, and of cat, taken in turns.
double RatioToCat(const std::string& dir, const std::string& quote) {
  std::string text;
  for (char byte : quote)
    text += byte == '\xC4' ? std::string("\u2500") : std::string(1, byte);
  Write(dir + "/text", text + "\r\n");
  std::vector<double> program_seconds, cat_seconds;
  for (int round = 0; round < 31; ++round) {
    WriteBoard(dir, quote);
    auto start = std::chrono::steady_clock::now();
    ReceivedFrom(dir, DICTUMBOX_BINARY, nullptr);
    auto middle = std::chrono::steady_clock::now();
    ReceivedFrom(dir, "/bin/cat", "text");
    auto end = std::chrono::steady_clock::now();
    program_seconds.push_back(
        std::chrono::duration<double>(middle - start).count());
    cat_seconds.push_back(std::chrono::duration<double>(end - middle).count());
  }
  return Median(program_seconds) / Median(cat_seconds);
}

}  // namespace

int main() {
  char dir[] = "/tmp/dictumbox-bytes-XXXXXX";
  if (mkdtemp(dir) == nullptr) return 1;
  // 10,000 glyph bytes: 125 lines of 80 with box characters among the
  // letters, so that wrapping, line ends and three-byte glyphs all count.
  std::string quote;
  for (int line = 0; line < 125; ++line) {
    if (line > 0) quote += "\r\n";
    for (int column = 0; column < 80; ++column)
      quote += column % 10 == 0 ? '\xC4'
                                : static_cast<char>('a' + (line + column) % 26);
  }
  size_t glyphs = 125 * 80;
  size_t with_quote = ReceivedFor(dir, quote);
  size_t with_one = ReceivedFor(dir, "x");
  double against_cat = RatioToCat(dir, quote);
  std::string cleanup = std::string("rm -rf ") + dir;
  if (std::system(cleanup.c_str()) != 0) return 1;
  double per_glyph = static_cast<double>(with_quote - with_one) /
                     static_cast<double>(glyphs - 1);
  std::printf("terminal bytes per glyph: %.3f (target at most 4)\n", per_glyph);
  std::printf(
      "terminal time: a whole run showing the quote %.2f x cat of its text "
      "(target at most 2)\n",
      against_cat);
  return per_glyph <= 4.0 ? 0 : 1;
}
