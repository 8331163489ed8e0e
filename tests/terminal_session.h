// Runs the built program on a pseudo-terminal of a chosen size and feeds
// all it writes into a terminal emulator, so tests see the real screen.
#ifndef TESTS_TERMINAL_SESSION_H_
#define TESTS_TERMINAL_SESSION_H_

#include <termios.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

struct VTerm;
struct VTermScreen;
struct sock_filter;

namespace testing_support {

struct Cell {
  std::string glyph;  // UTF-8; a blank cell is " "
  int foreground;     // PC palette number 0-15, -1 for the terminal default
  int background;     // PC palette number 0-7, -1 for the terminal default
};

class TerminalSession {
 public:
  TerminalSession(int columns, int rows);
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Runs the program in dir to its end. With a standard output file, fd 1
  // goes there instead of the terminal. on_output is called with all that
  // the terminal has received so far, and may send keys; while it runs,
  // nothing is read, so a program with much to show blocks on the terminal.
  using OnOutput = std::function<void(const std::string&)>;
  void Run(const std::string& dir, const std::string& standard_output = "",
           const OnOutput& on_output = {});
  void SendKeys(const std::string& keys);
  // Returns once the terminal has acted on all keys sent so far (a Ctrl-S
  // has stopped it), without reading any.
  void WaitUntilKeysTaken() const;

  // Before Run. The program sees LANG=C.UTF-8, no other locale variable
  // and TERM=xterm unless a test sets them; a variable set to "" is
  // removed.
  void SetEnvironment(const std::string& name, const std::string& value);
  // The terminal decodes single bytes as Latin-1 (0x80 to 0x9F as C1
  // controls) instead of UTF-8.
  void DecodeEightBit();
  // The pseudo-terminal's own word that it decodes UTF-8.
  void SetUtf8Flag();
  // What the program writes is read as fast as it comes and not emulated,
  // as by a terminal that costs nothing: for timing the program itself.
  void ReadRaw();
  // Bytes that an earlier program left in the terminal, fed to the emulator
  // before the run.
  void Feed(const std::string& bytes);
  // Another program on the terminal in place of Dictumbox (a shell).
  void SetCommand(const std::vector<std::string>& command);
  // Before Run: each time the program makes one of these system calls it
  // is held there, and on_call runs with all that the program wrote before
  // the call received; the call goes on once on_call returns or calls the
  // release it is given. This puts a test between two steps of the run
  // however busy the machine is.
  using HeldCall =
      std::function<void(long number, const std::function<void()>& release)>;
  void HoldSystemCalls(const std::vector<long>& numbers,
                       const HeldCall& on_call);
  // After Run: false where this system cannot hold a program's calls; the
  // run then went on unheld, or was given up if it could not go on.
  bool calls_held() const { return calls_held_; }
  // The terminal takes nothing now (Ctrl-S has stopped it, or it is full).
  bool OutputStopped() const;
  // Inside on_output, which reads nothing: returns once the program waits
  // for room on a terminal that takes nothing more until it is read, a few
  // seconds at most; false where it never came to that.
  bool WaitUntilFull();
  // Inside on_output, once the program has been sent signal_number:
  // returns once its handler of it waits for room, a few seconds at most;
  // false where the program ended first or never came to that.
  bool WaitUntilHandlerWaits(int signal_number) const;
  // The terminal's modes now, while the session runs.
  termios CurrentModes() const;
  // The process group in the terminal's foreground now (a shell's job).
  int ForegroundGroup() const;

  int status() const { return status_; }
  int pid() const { return pid_; }
  const std::string& received() const { return received_; }
  int bells() const { return bells_; }
  bool title_changed() const { return title_changed_; }
  // The whole screen shown in reverse video (DECSCNM), and the cursor shown.
  bool reversed() const { return reversed_; }
  bool cursor_visible() const { return cursor_visible_; }
  // The terminal's modes when the program started and after it ended.
  const termios& modes_before() const { return before_; }
  const termios& modes_after() const { return after_; }

  // Rows and columns counted from 1, as on the PC screen.
  Cell CellAt(int row, int column) const;
  std::string RowText(int row) const;  // trailing blanks dropped
  int CursorRow() const;
  int CursorColumn() const;

  int columns() const { return columns_; }
  int rows() const { return rows_; }

 private:
  static int OnBell(void* user);
  // Run's steps: the terminal, the program started on it in a child of
  // its own, and all it writes taken until it has ended.
  void OpenPseudoTerminal();
  [[noreturn]] void StartInChild(const std::string& dir,
                                 const std::string& standard_output,
                                 std::vector<sock_filter>& filter,
                                 int hold_socket);
  // Returns the program's wait status.
  int FollowToTheEnd(const OnOutput& on_output);
  // False where nothing was there to read.
  bool TakeChunk(const OnOutput& on_output);
  void ServeOrCloseListener(short events, const OnOutput& on_output);
  void CloseListener();
  // Kills a program that would not end, and fails the test.
  [[noreturn]] void GiveUp();
  void Take(const char* chunk, size_t count, const OnOutput& on_output);
  void TakeAllWaiting(const OnOutput& on_output);
  void ServeHeldCall(int listener, const OnOutput& on_output);
  static int OnProperty(int property, void* value, void* user);

  int columns_;
  int rows_;
  VTerm* terminal_;
  VTermScreen* screen_;
  int master_ = -1;
  int slave_ = -1;
  // Where the held calls are served; -1 when none are held.
  int listener_ = -1;
  int pid_ = -1;
  int status_ = -1;
  int bells_ = 0;
  bool title_changed_ = false;
  bool reversed_ = false;
  bool cursor_visible_ = true;
  std::string received_;
  std::vector<std::pair<std::string, std::string>> environment_ = {
      {"LANG", "C.UTF-8"}, {"LC_ALL", ""}, {"LC_CTYPE", ""}, {"TERM", "xterm"}};
  std::vector<std::string> command_;
  bool utf8_flag_ = false;
  bool eight_bit_ = false;
  bool raw_ = false;
  std::vector<long> held_calls_;
  HeldCall on_held_call_;
  bool calls_held_ = false;
  termios before_ = {};
  termios after_ = {};
};

// The same modes, bit for bit where a program could change them.
bool SameModes(const termios& a, const termios& b);

// Whether the process has ended, without taking its status from the one
// who waits for it.
bool Ended(int process);
// Whether the process sits in a wait for its terminal to take output.
bool WaitsForRoom(int process);

}  // namespace testing_support

#endif  // TESTS_TERMINAL_SESSION_H_
