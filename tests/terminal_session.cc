// A pseudo-terminal and libvterm behind TerminalSession.
#include "tests/terminal_session.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

#include "console/sequences.h"
#include "host/retrying-posix.h"
#include "tests/test_support.h"

namespace testing_support {
namespace {

// A run still going after this long is killed, so that a hang fails the
// test rather than stalling the suite.
constexpr auto kLongestRun = std::chrono::seconds(30);
// How long a look for output waits while the program runs: a raw reader
// takes what comes at once, as a terminal that costs nothing would.
constexpr int kLookMilliseconds = 50;
constexpr int kRawLookMilliseconds = 1;
// How long a test waits at most for the program to come to a point of its
// run.
constexpr auto kLongestWaitForAPoint = std::chrono::seconds(5);
// What Linux's line discipline holds for the reader of a pseudo-terminal
// in raw mode: its 4096-byte queue less the byte it keeps free. Once that
// is full, the kernel moves nothing more towards the reader, so the room
// the program sees is all the room there will be.
constexpr int kReadersQueueBytes = 4095;

// Runs a program on a pseudo-terminal and, unless raw reading is set, feeds its output to a
// libvterm screen that tests can query. Environment, command and held calls are stored first and
// take effect when Run forks; its loop then passes output through Take until the program ends or
// 30 seconds are over. To hold system calls, the child installs a seccomp filter and sends its
// listener over a socket, and ServeHeldCall drains the output before the test's callback runs. Run
// keeps the slave side open throughout, so the modes can be read afterwards.
void AppendUtf8(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// The PC's number of the colour a cell shows; -1 for the terminal's own
// default, -2 for a colour the PC has not.
int PcColour(const VTermColor& colour, bool foreground) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour)
                 : VTERM_COLOR_IS_DEFAULT_BG(&colour))
    return -1;
  if (!VTERM_COLOR_IS_INDEXED(&colour)) return -2;
  int index = colour.indexed.idx;
  if (index >= 16) return -2;
  return console::TerminalColour(index);
}

// A filter that hands each of the numbered calls to a listener and lets
// every other call through.
std::vector<sock_filter> HoldingFilter(const std::vector<long>& numbers) {
  std::vector<sock_filter> filter;
  filter.push_back(
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
  for (long number : numbers) {
    // When the number matches, the next instruction hands the call over; otherwise the jump skips
    // that one instruction and goes on to the next number.
    filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K,
                              static_cast<uint32_t>(number), 0, 1));
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF));
  }
  filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  return filter;
}

// In the child: the filter's listener, or -1 where the system refuses one
// (an old kernel, an emulator, a container's own filter).
int InstallHoldingFilter(std::vector<sock_filter>& filter) {
#ifdef SECCOMP_USER_NOTIF_FLAG_CONTINUE
  sock_fprog program = {static_cast<unsigned short>(filter.size()),
                        filter.data()};
  // The kernel lets a process without privileges install a filter only after this.
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return -1;
  return static_cast<int>(syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER,
                                  SECCOMP_FILTER_FLAG_NEW_LISTENER, &program));
#else
  (void)filter;
  return -1;
#endif
}

// One byte on a socket, with room for a descriptor beside it.
struct DescriptorMessage {
  // The one byte is needed because a stream socket does not carry a descriptor without any data.
  DescriptorMessage() {
    header.msg_iov = &data;
    header.msg_iovlen = 1;
    header.msg_control = space;
    header.msg_controllen = sizeof space;
  }
  // The header points into its own object, so a copy would still refer to the buffers of the
  // original.
  DescriptorMessage(const DescriptorMessage&) = delete;
  DescriptorMessage& operator=(const DescriptorMessage&) = delete;

  char byte = 0;
  iovec data = {&byte, 1};
  // Aligned as a cmsghdr because the CMSG macros read and write this space as one.
  alignas(cmsghdr) char space[CMSG_SPACE(sizeof(int))] = {};
  msghdr header = {};
};

// A descriptor of -1 goes as the byte alone.
void SendDescriptor(int socket, int descriptor) {
  DescriptorMessage message;
  if (descriptor >= 0) {
    cmsghdr* part = CMSG_FIRSTHDR(&message.header);
    part->cmsg_level = SOL_SOCKET;
    part->cmsg_type = SCM_RIGHTS;
    part->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(part), &descriptor, sizeof(int));
  } else {
    message.header.msg_control = nullptr;
    message.header.msg_controllen = 0;
  }
  host::Retrying([&] { return sendmsg(socket, &message.header, 0); });
}

int ReceiveDescriptor(int socket) {
  DescriptorMessage message;
  ssize_t got = host::Retrying(
      [&] { return recvmsg(socket, &message.header, MSG_CMSG_CLOEXEC); });
  cmsghdr* part = got > 0 ? CMSG_FIRSTHDR(&message.header) : nullptr;
  if (part == nullptr || part->cmsg_type != SCM_RIGHTS) return -1;
  int descriptor;
  std::memcpy(&descriptor, CMSG_DATA(part), sizeof(int));
  return descriptor;
}

// In the child: the pseudo-terminal as its controlling terminal and its
// standard handles, standard output on a file where the test names one.
void TakeTerminal(int slave, const std::string& standard_output) {
  setsid();
  ioctl(slave, TIOCSCTTY, 0);
  dup2(slave, STDIN_FILENO);
  dup2(slave, STDOUT_FILENO);
  dup2(slave, STDERR_FILENO);
  if (slave > STDERR_FILENO) close(slave);
  if (standard_output.empty()) return;
  int file = open(standard_output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  dup2(file, STDOUT_FILENO);
  close(file);
}

// In the child: each variable set, or removed where its value is "".
void SetVariables(
    const std::vector<std::pair<std::string, std::string>>& variables) {
  for (const auto& variable : variables) {
    if (variable.second.empty()) {
      unsetenv(variable.first.c_str());
    } else {
      setenv(variable.first.c_str(), variable.second.c_str(), 1);
    }
  }
}

// Whether the process has signal_number held off now.
bool HoldsOff(int process, int signal_number) {
  std::string status = ReadFile("/proc/" + std::to_string(process) + "/status");
  constexpr char kHeld[] = "\nSigBlk:";
  size_t line = status.find(kHeld);
  if (line == std::string::npos) return false;
  uint64_t held =
      std::strtoull(status.c_str() + line + sizeof kHeld - 1, nullptr, 16);
  return (held >> (signal_number - 1) & 1) != 0;
}

// The descriptor the child sent back, or -1 where it holds no calls.
int ListenerFrom(int hold_socket[2]) {
  if (hold_socket[0] < 0) return -1;
  close(hold_socket[1]);
  int listener = ReceiveDescriptor(hold_socket[0]);
  close(hold_socket[0]);
  return listener;
}

}  // namespace

TerminalSession::TerminalSession(int columns, int rows)
    : columns_(columns), rows_(rows) {
  terminal_ = vterm_new(rows, columns);
  vterm_set_utf8(terminal_, 1);
  screen_ = vterm_obtain_screen(terminal_);
  // Static because libvterm keeps the pointer and not a copy. The table is the same for all
  // sessions; the user pointer passed with it tells them apart.
  static VTermScreenCallbacks callbacks = {};
  callbacks.bell = &TerminalSession::OnBell;
  callbacks.settermprop = [](VTermProp property, VTermValue* value,
                             void* user) {
    return OnProperty(property, value, user);
  };
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  // Comes after the callbacks are set, so that the properties the reset puts in place already
  // reach OnProperty.
  vterm_screen_reset(screen_, 1);
}

TerminalSession::~TerminalSession() {
  if (master_ >= 0) close(master_);
  vterm_free(terminal_);
}

int TerminalSession::OnBell(void* user) {
  ++static_cast<TerminalSession*>(user)->bells_;
  return 1;
}

// A title change is remembered for good, while reverse video and cursor visibility follow the
// latest value.
int TerminalSession::OnProperty(int property, void* value, void* user) {
  auto* session = static_cast<TerminalSession*>(user);
  if (property == VTERM_PROP_TITLE || property == VTERM_PROP_ICONNAME)
    session->title_changed_ = true;
  if (property == VTERM_PROP_REVERSE)
    session->reversed_ = static_cast<VTermValue*>(value)->boolean != 0;
  if (property == VTERM_PROP_CURSORVISIBLE)
    session->cursor_visible_ = static_cast<VTermValue*>(value)->boolean != 0;
  return 1;
}

// A name set twice keeps the later value. An empty value makes Run remove the variable from the
// program's environment.
void TerminalSession::SetEnvironment(const std::string& name,
                                     const std::string& value) {
  for (auto& variable : environment_) {
    if (variable.first == name) {
      variable.second = value;
      return;
    }
  }
  environment_.emplace_back(name, value);
}

void TerminalSession::DecodeEightBit() { eight_bit_ = true; }

void TerminalSession::ReadRaw() { raw_ = true; }

void TerminalSession::SetUtf8Flag() { utf8_flag_ = true; }

void TerminalSession::Feed(const std::string& bytes) {
  vterm_input_write(terminal_, bytes.data(), bytes.size());
}

void TerminalSession::SetCommand(const std::vector<std::string>& command) {
  command_ = command;
}

// Asked through the master, which on Linux reports the modes of the slave side, the ones the
// program sets.
termios TerminalSession::CurrentModes() const {
  termios modes = {};
  tcgetattr(master_, &modes);
  return modes;
}

int TerminalSession::ForegroundGroup() const { return tcgetpgrp(master_); }

// Must come before Run, which builds the filter from these numbers before it forks. An empty list
// means no filter at all.
void TerminalSession::HoldSystemCalls(const std::vector<long>& numbers,
                                      const HeldCall& on_call) {
  held_calls_ = numbers;
  on_held_call_ = on_call;
}

void TerminalSession::WaitUntilKeysTaken() const {
  // Keys go to the terminal by way of a kernel worker; asking whether any
  // wait to be read first lets that worker finish with them.
  pollfd typed = {slave_, POLLIN, 0};
  poll(&typed, 1, 0);
}

// A poll that finds no room to write returns 0 at once. This means something only during Run: poll
// skips a negative descriptor and also returns 0.
bool TerminalSession::OutputStopped() const {
  pollfd room = {slave_, POLLOUT, 0};
  return poll(&room, 1, 0) == 0;
}

bool TerminalSession::WaitUntilHandlerWaits(int signal_number) const {
  auto deadline = std::chrono::steady_clock::now() + kLongestWaitForAPoint;
  for (; std::chrono::steady_clock::now() < deadline && !Ended(pid_);
       std::this_thread::sleep_for(std::chrono::milliseconds(1))) {
    // A handler runs with its signal held off and never returns to the
    // run: held off first, then a wait, is the handler's own wait.
    if (HoldsOff(pid_, signal_number) && WaitsForRoom(pid_)) return true;
  }
  return false;
}

bool TerminalSession::WaitUntilFull() {
  auto deadline = std::chrono::steady_clock::now() + kLongestWaitForAPoint;
  for (; std::chrono::steady_clock::now() < deadline;
       std::this_thread::sleep_for(std::chrono::milliseconds(1))) {
    if (!WaitsForRoom(pid_)) continue;  // still writing
    // Counted first: once the reader's queue is full the kernel moves
    // nothing more towards it, so a terminal without room then stays so.
    int queued = 0;
    ioctl(master_, FIONREAD, &queued);
    if (!OutputStopped()) {
      // The kernel moved output on towards the reader after the program
      // went to sleep, and wakes a writer only when its reader reads:
      // stopping the output and starting it again, as Ctrl-S and Ctrl-Q
      // do, wakes the program to fill the room.
      tcflow(slave_, TCOOFF);
      tcflow(slave_, TCOON);
    } else if (queued >= kReadersQueueBytes) {
      return true;
    }
  }
  return false;
}

void TerminalSession::Take(const char* chunk, size_t count,
                           const OnOutput& on_output) {
  received_.append(chunk, count);
  if (raw_) return;
  std::string decoded(chunk, count);
  // libvterm takes single bytes above 0x9F as ASCII again, not as Latin-1
  // like an 8-bit xterm: each is handed over as its UTF-8.
  if (eight_bit_) {
    decoded.clear();
    for (size_t i = 0; i < count; ++i)
      AppendUtf8(decoded, static_cast<unsigned char>(chunk[i]));
  }
  vterm_input_write(terminal_, decoded.data(), decoded.size());
  if (on_output) on_output(received_);
}

// A read that would wait first moves what the kernel still holds for the
// terminal into it, so this takes all that the program has written.
void TerminalSession::TakeAllWaiting(const OnOutput& on_output) {
  int flags = fcntl(master_, F_GETFL);
  fcntl(master_, F_SETFL, flags | O_NONBLOCK);
  char chunk[4096];
  ssize_t got;
  while ((got = read(master_, chunk, sizeof chunk)) > 0)
    Take(chunk, static_cast<size_t>(got), on_output);
  fcntl(master_, F_SETFL, flags);
}

void TerminalSession::ServeHeldCall(int listener, const OnOutput& on_output) {
#ifdef SECCOMP_USER_NOTIF_FLAG_CONTINUE
  seccomp_notif call = {};
  if (ioctl(listener, SECCOMP_IOCTL_NOTIF_RECV, &call) != 0) return;
  TakeAllWaiting(on_output);
  bool released = false;
  auto release = [&] {
    if (released) return;
    released = true;
    seccomp_notif_resp answer = {};
    answer.id = call.id;
    answer.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
    // A kernel that holds calls but cannot let one go on as it was (before
    // Linux 5.5) would hold the program for ever: the run is given up.
    if (ioctl(listener, SECCOMP_IOCTL_NOTIF_SEND, &answer) != 0 &&
        errno == EINVAL) {
      calls_held_ = false;
      kill(pid_, SIGKILL);
    }
  };
  on_held_call_(call.data.nr, release);
  release();
#else
  (void)listener;
  (void)on_output;
#endif
}

void TerminalSession::Run(const std::string& dir,
                          const std::string& standard_output,
                          const OnOutput& on_output) {
  OpenPseudoTerminal();
  // Made before the fork: the child only installs it.
  std::vector<sock_filter> filter = HoldingFilter(held_calls_);
  int hold_socket[2] = {-1, -1};
  if (!held_calls_.empty() &&
      socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, hold_socket) != 0)
    throw std::runtime_error("socketpair");
  pid_ = fork();
  if (pid_ == 0) StartInChild(dir, standard_output, filter, hold_socket[1]);
  listener_ = ListenerFrom(hold_socket);
  calls_held_ = listener_ >= 0;
  int status = FollowToTheEnd(on_output);
  CloseListener();
  tcgetattr(slave_, &after_);
  close(slave_);
  slave_ = -1;
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

void TerminalSession::OpenPseudoTerminal() {
  winsize size = {};
  size.ws_col = static_cast<unsigned short>(columns_);
  size.ws_row = static_cast<unsigned short>(rows_);
  if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0)
    throw std::runtime_error("openpty");
  if (utf8_flag_) {
    termios modes;
    tcgetattr(slave_, &modes);
    modes.c_iflag |= IUTF8;
    tcsetattr(slave_, TCSANOW, &modes);
  }
  tcgetattr(slave_, &before_);
}

void TerminalSession::StartInChild(const std::string& dir,
                                   const std::string& standard_output,
                                   std::vector<sock_filter>& filter,
                                   int hold_socket) {
  close(master_);
  TakeTerminal(slave_, standard_output);
  if (chdir(dir.c_str()) != 0) _exit(120);
  ResetSignals();
  SetVariables(environment_);
  std::vector<std::string> command = command_;
  if (command.empty()) command.push_back(DICTUMBOX_BINARY);
  std::vector<char*> argv;
  for (std::string& word : command) argv.push_back(word.data());
  argv.push_back(nullptr);
  // Last before the program: the child's own calls are not held.
  if (hold_socket >= 0) {
    int listener = InstallHoldingFilter(filter);
    SendDescriptor(hold_socket, listener);
    if (listener >= 0) close(listener);
    close(hold_socket);
  }
  execvp(argv[0], argv.data());
  _exit(122);
}

int TerminalSession::FollowToTheEnd(const OnOutput& on_output) {
  auto deadline = std::chrono::steady_clock::now() + kLongestRun;
  bool ended = false;
  int status = 0;
  for (;;) {
    if (std::chrono::steady_clock::now() > deadline) GiveUp();
    pollfd ready[2] = {{master_, POLLIN, 0}, {listener_, POLLIN, 0}};
    // Once the program has ended, all it wrote is waiting: nothing more to
    // wait for.
    int wait = ended ? 0 : raw_ ? kRawLookMilliseconds : kLookMilliseconds;
    int polled = poll(ready, listener_ >= 0 ? 2 : 1, wait);
    if (listener_ >= 0 && ready[1].revents != 0) {
      ServeOrCloseListener(ready[1].revents, on_output);
      continue;
    }
    if (polled > 0 && (ready[0].revents & POLLIN) && TakeChunk(on_output))
      continue;
    // The test keeps the slave open, so the modes survive the program; the
    // end is seen by waiting, once nothing more is left to read.
    if (!ended && waitpid(pid_, &status, WNOHANG) == pid_) ended = true;
    if (ended && polled == 0) return status;
  }
}

bool TerminalSession::TakeChunk(const OnOutput& on_output) {
  char chunk[4096];
  ssize_t got = read(master_, chunk, sizeof chunk);
  if (got <= 0) return false;
  Take(chunk, static_cast<size_t>(got), on_output);
  return true;
}

void TerminalSession::ServeOrCloseListener(short events,
                                           const OnOutput& on_output) {
  if (events & POLLIN) {
    ServeHeldCall(listener_, on_output);
  } else {
    CloseListener();  // the program has ended
  }
}

void TerminalSession::CloseListener() {
  if (listener_ >= 0) close(listener_);
  listener_ = -1;
}

void TerminalSession::GiveUp() {
  int status = 0;
  kill(pid_, SIGKILL);
  waitpid(pid_, &status, 0);
  CloseListener();
  close(slave_);
  slave_ = -1;
  throw std::runtime_error("the program did not end");
}

// Bytes written to the master arrive as typed input, so the terminal's modes apply to them: an
// interrupt character, for example, can raise a signal and never be read.
void TerminalSession::SendKeys(const std::string& keys) {
  ssize_t sent = write(master_, keys.data(), keys.size());
  (void)sent;
}

// Rows and columns count from 1, libvterm's from 0, so CellAt(1, 1) is the top left corner. The
// glyph holds the base character and any combining ones after it.
Cell TerminalSession::CellAt(int row, int column) const {
  VTermScreenCell cell;
  VTermPos position = {row - 1, column - 1};
  vterm_screen_get_cell(screen_, position, &cell);
  Cell result;
  // A cell never written holds no character: it shows as a blank.
  if (cell.chars[0] == 0) result.glyph.push_back(' ');
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i)
    AppendUtf8(result.glyph, cell.chars[i]);
  result.foreground = PcColour(cell.fg, true);
  result.background = PcColour(cell.bg, false);
  return result;
}

// Blanks at the end are cut, so spaces the program wrote there cannot be told from cells it never
// touched.
std::string TerminalSession::RowText(int row) const {
  std::string text;
  for (int column = 1; column <= columns_; ++column)
    text += CellAt(row, column).glyph;
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

int TerminalSession::CursorRow() const {
  VTermPos position;
  vterm_state_get_cursorpos(vterm_obtain_state(terminal_), &position);
  return position.row + 1;
}

int TerminalSession::CursorColumn() const {
  VTermPos position;
  vterm_state_get_cursorpos(vterm_obtain_state(terminal_), &position);
  return position.col + 1;
}

// Compares the flag words and control characters by name; line speeds and any padding in the
// structure do not count.
bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag &&
         a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

bool Ended(int process) {
  siginfo_t info = {};
  return waitid(P_PID, static_cast<id_t>(process), &info,
                WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == process;
}

bool WaitsForRoom(int process) {
  std::string call = ReadFile("/proc/" + std::to_string(process) + "/syscall");
  if (call.empty() || call.rfind("running", 0) == 0) return false;
  long number = std::atol(call.c_str());
#ifdef SYS_poll
  if (number == SYS_poll) return true;
#endif
  return number == SYS_ppoll;
}

}  // namespace testing_support
