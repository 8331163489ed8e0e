// Bytes the terminal receives per glyph while a quote of 10,000 bytes is
// shown on a pseudo-terminal: the same run with a one-byte quote is taken
// away, so the banner, notices and summary do not count.
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

void Write(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Everything the program sends to an 80 by 25 terminal for this quote.
size_t ReceivedFor(const std::string& dir, const std::string& quote) {
  Write(dir + "/quotes.bbs", quote + "\r\n*\r\n");
  Write(dir + "/pointer.ndx", "1\r\n");
  Write(dir + "/dix.cfg", "Header\r\n3\r\n");
  winsize size = {};
  size.ws_col = 80;
  size.ws_row = 25;
  int master = -1;
  pid_t child = forkpty(&master, nullptr, nullptr, &size);
  if (child == 0) {
    if (chdir(dir.c_str()) != 0) _exit(120);
    execl(DICTUMBOX_BINARY, DICTUMBOX_BINARY, static_cast<char*>(nullptr));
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
      quote += column % 10 == 0 ? '\xC4' : static_cast<char>('a' + (line + column) % 26);
  }
  size_t glyphs = 125 * 80;
  size_t with_quote = ReceivedFor(dir, quote);
  size_t with_one = ReceivedFor(dir, "x");
  std::string cleanup = std::string("rm -rf ") + dir;
  if (std::system(cleanup.c_str()) != 0) return 1;
  double per_glyph = static_cast<double>(with_quote - with_one) / static_cast<double>(glyphs - 1);
  std::printf("terminal bytes per glyph: %.3f (target at most 4)\n", per_glyph);
  return per_glyph <= 4.0 ? 0 : 1;
}
