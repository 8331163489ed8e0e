// The terminal where a stop, a signal or the line itself does not go as
// a shell at a plain terminal has it: a stop no shell can take, output
// that a multiplexer or a reader holds, a line that drops, a run brought
// to the foreground while it waits.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

#include "tests/terminal_session.h"
#include "tests/test_support.h"

namespace console {
namespace {

using testing_support::Board;
using testing_support::Ended;
using testing_support::HoldBoard;
using testing_support::ReadFile;
using testing_support::ResetSignals;
using testing_support::SameModes;
using testing_support::ScopedTempDir;
using testing_support::TerminalSession;
using testing_support::WaitsForRoom;
using testing_support::WriteBoard;
using testing_support::WriteFile;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// SGR 0, the terminal's own colours, and the start of every pen of a
// colour of the program's.
constexpr char kTerminalsOwnPen[] = "\x1b[0m";
constexpr char kProgramsPen[] = "\x1b[0;";

// A quote of lines "line 0", "line 1", ...
void WriteQuoteOfLines(const ScopedTempDir& dir, int lines) {
  Board board;
  board.quotes.clear();
  for (int i = 0; i < lines; ++i)
    board.quotes += "line " + std::to_string(i) + "\r\n";
  board.quotes += "*\r\n";
  WriteBoard(dir, board);
}

// Whether another run could take the board in dir while the run of
// process still lives: tried until that run ends.
bool BoardFreeWhileRunning(const std::string& dir, int process) {
  auto deadline = Clock::now() + std::chrono::seconds(5);
  while (!Ended(process) && Clock::now() < deadline) {
    try {
      close(HoldBoard(dir));
      return !Ended(process);
    } catch (const std::runtime_error&) {
      std::this_thread::sleep_for(milliseconds(2));
    }
  }
  return false;
}

// Waits until check holds, a few seconds at most.
bool WaitFor(const std::function<bool()>& check) {
  auto deadline = Clock::now() + std::chrono::seconds(5);
  while (!check()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(milliseconds(1));
  }
  return true;
}

// Where the program is the first process of its terminal (xterm -e, ssh
// -t, a login shell's exec), no shell can take a stop: the kernel throws
// Ctrl-Z away. The run then goes on in the quote's colour and its own
// modes, its rows where they were, and ends with the terminal's own pen.
TEST(TerminalStopsTest, CtrlZThatNoShellCanTakeChangesNothing) {
  constexpr int kLines = 20000;
  ScopedTempDir dir;
  WriteQuoteOfLines(dir, kLines);
  TerminalSession screen(80, 25);
  enum { kDrawing, kStopSent, kChecked } step = kDrawing;
  bool echo_off_after_the_stop = false;
  screen.Run(dir.path(), "", [&](const std::string& received) {
    if (step == kDrawing && received.find("line 5\r") != std::string::npos) {
      // Not reading for a moment lets the run block in the middle.
      std::this_thread::sleep_for(milliseconds(200));
      screen.SendKeys("\x1a");
      step = kStopSent;
    } else if (step == kStopSent &&
               received.find("line 15000") != std::string::npos) {
      echo_off_after_the_stop = (screen.CurrentModes().c_lflag & ECHO) == 0;
      step = kChecked;
    }
  });
  ASSERT_EQ(step, kChecked);
  EXPECT_EQ(screen.status(), 0);
  EXPECT_TRUE(echo_off_after_the_stop);
  EXPECT_TRUE(SameModes(screen.modes_before(), screen.modes_after()));
  // The quote's last rows above the summary's six, in their colour.
  constexpr int kQuoteRows = 25 - 1 - 6;
  for (int row = 1; row <= kQuoteRows; ++row) {
    SCOPED_TRACE("row " + std::to_string(row));
    EXPECT_EQ(screen.RowText(row),
              "line " + std::to_string(kLines - kQuoteRows + row - 1));
    EXPECT_EQ(screen.CellAt(row, 1).foreground, 13);
  }
  EXPECT_EQ(screen.RowText(kQuoteRows + 3), "Auto.Asc has been created.");
  EXPECT_EQ(screen.CursorRow(), 25);
  const std::string& received = screen.received();
  EXPECT_GT(received.rfind(kTerminalsOwnPen), received.rfind(kProgramsPen));
  EXPECT_GT(received.rfind(kTerminalsOwnPen), received.rfind("Thanks"));
}

// A signal while the terminal takes no output (its reader has stopped
// reading, the queue is full): the run lets go of the board at once, hands
// the terminal its last row and pen if it takes them within the signal's
// bound, and else ends when that bound runs out, not before and not long
// after; the break key ends that wait at once. Each step waits for the
// run to come to its point, so only the bound itself is timed.
TEST(TerminalStopsTest, EndingSignalOnATerminalThatTakesNoOutput) {
  const struct {
    const char* name;
    bool reader_back;  // reads again once the run waits for it
    bool break_key;    // Ctrl-C typed while the run waits
  } kCases[] = {
      {"the reader back", true, false},
      {"the reader never back", false, false},
      {"Ctrl-C during the wait", false, true},
  };
  // The run's bound on its wait for the terminal, by its clock, which
  // counts whole milliseconds.
  constexpr milliseconds kSignalWait(800);
  constexpr milliseconds kClockGrain(10);
  // Well past the bound, with room for a busy machine; far short of ten
  // times it.
  constexpr milliseconds kLongestEnd(2000);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    WriteQuoteOfLines(dir, 20000);
    TerminalSession screen(80, 25);
    bool sent = false, full = false, let_go = false, ended = false;
    Clock::duration took = {};
    screen.Run(dir.path(), "", [&](const std::string& received) {
      if (sent || received.find("line 5\r") == std::string::npos) return;
      sent = true;
      full = screen.WaitUntilFull();
      // Before the signal: the run's wait cannot begin sooner.
      auto signalled = Clock::now();
      kill(screen.pid(), SIGTERM);
      let_go = BoardFreeWhileRunning(dir.path(), screen.pid());
      screen.WaitUntilHandlerWaits(SIGTERM);
      if (c.break_key) screen.SendKeys("\x03");
      if (c.reader_back) return;
      ended = WaitFor([&] { return Ended(screen.pid()); });
      took = Clock::now() - signalled;
    });
    ASSERT_TRUE(full) << "the terminal never filled";
    EXPECT_EQ(screen.status(), 255);
    EXPECT_TRUE(let_go) << "the board was held while the terminal waited";
    EXPECT_TRUE(SameModes(screen.modes_before(), screen.modes_after()));
    const std::string& received = screen.received();
    EXPECT_EQ(received.find("^C"), std::string::npos);
    if (c.reader_back) {
      size_t reset = received.rfind(kTerminalsOwnPen);
      ASSERT_NE(reset, std::string::npos) << "no pen reset";
      EXPECT_GT(reset, received.rfind(kProgramsPen));
      EXPECT_GT(reset, received.rfind("line "));
      continue;
    }
    ASSERT_TRUE(ended) << "the run never ended";
    if (c.break_key) {
      EXPECT_LT(took, kSignalWait - kClockGrain) << "the wait ran out";
    } else {
      EXPECT_GE(took, kSignalWait - kClockGrain)
          << "gave up on the terminal before the bound";
      EXPECT_LT(took, kLongestEnd);
    }
  }
}

// GNU screen with its default flow control takes Ctrl-S itself and stops
// reading the window: a signal then finds the run's last writes refused.
// Once Ctrl-Q lets the window's output through again within the signal's
// bound, the pen reset is there, and what follows the run is in the
// terminal's own colours. The configuration is the test's own, so that
// the machine's /etc/screenrc decides nothing.
TEST(TerminalStopsTest, GnuScreensFlowControlStillGetsThePenReset) {
  if (std::system("command -v screen >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "GNU screen is not installed";
  ScopedTempDir dir;
  WriteQuoteOfLines(dir, 20000);
  std::string settings = dir.File("screenrc");
  WriteFile(settings,
            "startup_message off\n"
            "defflow auto\n"
            "deflogin off\n"
            "vbell off\n"
            "hardstatus off\n"
            "defscrollback 0\n"
            "altscreen off\n"
            "defutf8 on\n"
            "term screen\n");
  std::string sockets = dir.File("sockets");
  mkdir(sockets.c_str(), 0700);
  TerminalSession outer(80, 25);
  outer.SetEnvironment("SCREENDIR", sockets);
  outer.SetEnvironment("SYSSCREENRC", settings);
  outer.SetEnvironment("SCREENRC", settings);
  outer.SetEnvironment("HOME", dir.path());
  // The run's number for the test, its status for the screen.
  outer.SetCommand({"screen", "-c", settings, "sh", "-c",
                    "\"$0\" & echo $! >run; wait $!; echo \"status=$?\"; "
                    "exec sleep 60",
                    DICTUMBOX_BINARY});
  // Once Ctrl-S holds the window, the screen shows nothing more, so the
  // rest is done beside the session, which reads all the while.
  std::thread beside;
  int run = -1;
  bool waited = false, let_go = false;
  int status_row = 0;
  auto end_of_the_run = [&] {
    waited = WaitFor([&] { return WaitsForRoom(run); });
    kill(run, SIGTERM);
    let_go = BoardFreeWhileRunning(dir.path(), run);
    outer.SendKeys("\x11");
  };
  try {
    outer.Run(dir.path(), "", [&](const std::string& received) {
      if (run < 0 && received.find("line 5") != std::string::npos) {
        run = std::atoi(ReadFile(dir.File("run")).c_str());
        outer.SendKeys("\x13");
        beside = std::thread(end_of_the_run);
        return;
      }
      for (int row = 1; run > 0 && status_row == 0 && row <= outer.rows();
           ++row) {
        if (outer.RowText(row).rfind("status=", 0) != 0) continue;
        status_row = row;
        kill(outer.pid(), SIGTERM);
      }
    });
  } catch (const std::runtime_error& error) {
    ADD_FAILURE() << error.what();
  }
  if (beside.joinable()) beside.join();
  ASSERT_GT(run, 0);
  ASSERT_TRUE(waited) << "the run never waited for the window";
  EXPECT_TRUE(let_go) << "the board was held while the window waited";
  ASSERT_GT(status_row, 0) << "the run's status never showed";
  EXPECT_EQ(outer.RowText(status_row), "status=255");
  // Drawn in the window's pen as the run left it.
  EXPECT_EQ(outer.CellAt(status_row, 1).foreground, -1);
  EXPECT_EQ(outer.CellAt(status_row, 1).background, -1);
}

// A nohup'd run whose line drops while it waits for the board (a modem
// hangs up, an ssh connection dies) goes on without its terminal, and ends
// with its status, never spinning on a terminal that takes nothing. The
// run stands below the session's leader, as under a shell, so no SIGCONT
// tells it of the hang-up: its next write does.
TEST(TerminalStopsTest, LineThatDropsDuringTheWaitLeavesTheRunToItsEnd) {
  ScopedTempDir dir;
  WriteBoard(dir, Board{});
  int holder = HoldBoard(dir.path());
  winsize size = {};
  size.ws_col = 80;
  size.ws_row = 25;
  int master = -1;
  pid_t leader = forkpty(&master, nullptr, nullptr, &size);
  ASSERT_GE(leader, 0);
  if (leader == 0) {
    // Only the test holds the board.
    close(holder);
    ResetSignals();
    signal(SIGHUP, SIG_IGN);
    setenv("TERM", "xterm", 1);
    if (chdir(dir.path().c_str()) != 0) _exit(120);
    pid_t run = fork();
    if (run == 0) {
      execl(DICTUMBOX_BINARY, DICTUMBOX_BINARY, static_cast<char*>(nullptr));
      _exit(122);
    }
    int status = 0;
    waitpid(run, &status, 0);
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 100);
  }
  std::string received;
  auto deadline = Clock::now() + std::chrono::seconds(10);
  while (received.find("Tallowcap") == std::string::npos &&
         Clock::now() < deadline) {
    char chunk[4096];
    ssize_t got = read(master, chunk, sizeof chunk);
    if (got <= 0) break;
    received.append(chunk, static_cast<size_t>(got));
  }
  EXPECT_NE(received.find("Tallowcap"), std::string::npos);
  close(master);
  close(holder);
  int status = 0;
  bool ended = WaitFor([&] { return waitpid(leader, &status, WNOHANG) != 0; });
  if (!ended) {
    kill(-leader, SIGKILL);
    waitpid(leader, &status, 0);
  }
  ASSERT_TRUE(ended) << "the run never ended";
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadFile(dir.File("pointer.ndx")), "4\r\n");
}

// Whether the run of process has pointer.ndx open: it has begun its wait
// for the board.
bool HasThePointerOpen(int process, const std::string& dir) {
  std::string folder = "/proc/" + std::to_string(process) + "/fd";
  std::error_code error;
  std::string pointer =
      (std::filesystem::canonical(dir, error) / "pointer.ndx").string();
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    std::string target = std::filesystem::read_symlink(entry.path(), error);
    if (target == pointer) return true;
  }
  return false;
}

// A job at bash's prompt, taken from its start to the foreground while it
// waits for the board, then let have its turn: each step waits for what
// the shell shows before it types the next keys.
struct ForegroundJob {
  enum Step { kPrompt, kStarted, kStopped, kInBackground, kForeground, kDone };

  // Ctrl-Z, then bg, once the banner is out; else the job is started with
  // "&" and its number shown.
  bool stopped_first;
  TerminalSession& screen;
  const std::string& dir;
  int holder;
  Step step = kPrompt;
  size_t waiting_from = 0;
  size_t fg_at = std::string::npos;

  bool Shown(const std::string& received, const char* text) const {
    return received.find(text, waiting_from) != std::string::npos;
  }
  void Type(const std::string& received, const std::string& keys, Step next) {
    waiting_from = received.size();
    screen.SendKeys(keys);
    step = next;
  }
  // Started with "&": fg once the run has begun its wait.
  bool WaitingInTheBackground(const std::string& received) const {
    size_t at = received.find("\nrun=");
    if (at == std::string::npos) return false;
    int run = std::atoi(received.c_str() + at + 5);
    return run > 0 && WaitFor([&] { return HasThePointerOpen(run, dir); });
  }
  void ToTheForeground(const std::string& received) {
    if (step == kPrompt && Shown(received, "$ ")) {
      Type(received,
           std::string(DICTUMBOX_BINARY) +
               (stopped_first ? "\n" : " & echo \"run=$!\"\n"),
           kStarted);
    } else if (step == kStarted && stopped_first &&
               Shown(received, "Tallowcap")) {
      Type(received, "\x1a", kStopped);
    } else if (step == kStopped && Shown(received, "Stopped")) {
      Type(received, "bg\n", kInBackground);
    } else if ((step == kStarted && !stopped_first &&
                WaitingInTheBackground(received)) ||
               (step == kInBackground && Shown(received, " &"))) {
      Type(received, "fg\n", kForeground);
      fg_at = waiting_from;
    }
  }
  void Advance(const std::string& received) {
    if (step < kForeground) {
      ToTheForeground(received);
    } else if (step == kForeground && WaitFor([&] {
                 return screen.ForegroundGroup() != screen.pid();
               })) {
      // The run has the terminal's foreground: its turn may come.
      close(holder);
      holder = -1;
      step = kDone;
    } else if (step == kDone && received.rfind("$ ") > fg_at &&
               received.find("status=") == std::string::npos) {
      screen.SendKeys("echo status=$?; exit\n");
    }
  }
};

// A run brought to the foreground with "fg" while it waits for the board
// draws from then on what it has still to draw, in its own colours, and
// ends with the terminal's own pen: started with "&", or stopped with
// Ctrl-Z and continued with "bg" first.
TEST(TerminalStopsTest, RunBroughtToTheForegroundDrawsWhatIsLeft) {
  for (bool stopped_first : {false, true}) {
    SCOPED_TRACE(stopped_first ? "Ctrl-Z, bg, then fg" : "started with &");
    ScopedTempDir dir;
    WriteBoard(dir, Board{});
    TerminalSession screen(80, 60);
    screen.SetCommand({"bash", "--norc", "--noprofile", "--noediting", "-i"});
    screen.SetEnvironment("PS1", "$ ");
    ForegroundJob job{stopped_first, screen, dir.path(), HoldBoard(dir.path())};
    screen.Run(dir.path(), "",
               [&](const std::string& received) { job.Advance(received); });
    if (job.holder >= 0) close(job.holder);
    ASSERT_EQ(job.step, ForegroundJob::kDone);
    const std::string& received = screen.received();
    EXPECT_NE(received.find("status=0"), std::string::npos);
    EXPECT_EQ(ReadFile(dir.File("pointer.ndx")), "4\r\n");
    std::string after_fg = received.substr(job.fg_at);
    EXPECT_NE(after_fg.find("Quote starts at line #"), std::string::npos);
    EXPECT_NE(after_fg.find("Thanks for using"), std::string::npos);
    EXPECT_GT(after_fg.rfind(kTerminalsOwnPen), after_fg.rfind("Thanks"));
    int quote_row = 0;
    for (int row = 1; row <= screen.rows(); ++row)
      if (screen.RowText(row) == "A1") quote_row = row;
    ASSERT_GT(quote_row, 0) << "the quote never showed";
    EXPECT_EQ(screen.CellAt(quote_row, 1).foreground, 13);
  }
}

// A dumb terminal keeps a lone line feed's column without a mode of its
// own: a kill, which cannot be caught, leaves the terminal's output
// settings (LF to CR LF) as the shell had them.
TEST(TerminalStopsTest, DumbTerminalKilledMidDrawKeepsItsOutputModes) {
  ScopedTempDir dir;
  WriteQuoteOfLines(dir, 20000);
  TerminalSession screen(80, 25);
  screen.SetEnvironment("TERM", "dumb");
  bool killed = false;
  screen.Run(dir.path(), "", [&](const std::string& received) {
    if (killed || received.find("line 5\r") == std::string::npos) return;
    kill(screen.pid(), SIGKILL);
    killed = true;
  });
  ASSERT_TRUE(killed);
  EXPECT_EQ(screen.status(), 1000 + SIGKILL);
  EXPECT_EQ(screen.modes_after().c_oflag, screen.modes_before().c_oflag);
  EXPECT_NE(screen.modes_after().c_oflag & ONLCR, 0u);
}

}  // namespace
}  // namespace console
