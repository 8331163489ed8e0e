// The board's files where other users, other nodes and odd files meet them:
// planted links and files, locks, leases and the standard handles.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "host/files.h"
#include "host/lock.h"
#include "rotation/run_state.h"
#include "tests/run_expectations.h"
#include "tests/test_support.h"

namespace rotation {
namespace {

using testing_support::AsNobody;
using testing_support::Board;
using testing_support::ChildLimits;
using testing_support::ExpectFatalMessage;
using testing_support::FatalLocation;
using testing_support::FileExists;
using testing_support::FinishDictumbox;
using testing_support::HaveNobody;
using testing_support::HoldBoard;
using testing_support::ReadFile;
using testing_support::RunDictumbox;
using testing_support::RunResult;
using testing_support::ScopedTempDir;
using testing_support::StartDictumbox;
using testing_support::StartedRun;
using testing_support::WaitUntilRunHasOpen;
using testing_support::WriteBoard;
using testing_support::WriteFile;

constexpr char kHeaderAndSpacer[] = "Header\r\n  \r\n";
constexpr char kSecret[] = "42\r\nroot's own words\r\n*\r\n";

// An empty board whose auto.asc an earlier run left, and the limits of a
// run that waits only the test build's short turn for it: a run that gives
// up must leave "old" where it was.
ChildLimits ShortWaitOnOldBoard(const ScopedTempDir& dir) {
  WriteBoard(dir, Board{});
  WriteFile(dir.File("auto.asc"), "old");
  ChildLimits limits;
  limits.short_lock_wait = true;
  return limits;
}

// A root run in a folder that others may write: a link another user planted
// under any of the names must not lead the run to a file of root's.
TEST(BoardSafetyTest, OthersLinksAreRefusedWith005AndTheirTargetsKept) {
  if (geteuid() != 0 || !HaveNobody())
    GTEST_SKIP() << "planting another user's link takes root and \"nobody\"";
  const struct {
    const char* name;  // planted by nobody
    bool dangling;     // the target does not exist
  } kCases[] = {
      {"auto.asc", false},    {"auto.asc", true}, {"pointer.ndx", false},
      {"quotes.bbs", false},  {"dix.cfg", false}, {"AUTO.ASC", false},
      {"Pointer.Ndx", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.name) + (c.dangling ? ", dangling" : ""));
    ScopedTempDir dir, outside;
    Board board;
    WriteBoard(dir, board);
    std::string own_name = c.name;
    for (char& letter : own_name) letter = static_cast<char>(tolower(letter));
    unlink(dir.File(own_name).c_str());
    std::string target = outside.File("secret");
    if (!c.dangling) {
      WriteFile(target, kSecret);
      chmod(target.c_str(), 0600);
    }
    std::string link = dir.File(c.name);
    ASSERT_TRUE(
        AsNobody([&] { return symlink(target.c_str(), link.c_str()) == 0; }));
    RunResult run = RunDictumbox(dir.path());
    EXPECT_EQ(run.status, 5);
    if (c.dangling) {
      EXPECT_FALSE(FileExists(target)) << "nothing is created through the link";
    } else {
      EXPECT_EQ(ReadFile(target), kSecret);
    }
    if (own_name != "auto.asc") {
      EXPECT_EQ(ReadFile(dir.File("auto.asc")).find("root's"),
                std::string::npos);
    }
  }
}

TEST(BoardSafetyTest, OwnLinksAreFollowedDanglingOnesIncluded) {
  ScopedTempDir dir, display, data;
  Board board;
  WriteBoard(dir, board);
  unlink(dir.File("pointer.ndx").c_str());
  WriteFile(data.File("pointer.ndx"), "1\r\n");
  // Relative targets are taken from the link's own folder.
  std::string relative_data =
      "../" + data.path().substr(data.path().rfind('/') + 1);
  ASSERT_EQ(symlink((relative_data + "/pointer.ndx").c_str(),
                    dir.File("pointer.ndx").c_str()),
            0);
  ASSERT_EQ(
      symlink(display.File("auto.asc").c_str(), dir.File("auto.asc").c_str()),
      0);
  for (const char* expected_pointer : {"4\r\n", "6\r\n"}) {
    RunResult run = RunDictumbox(dir.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(ReadFile(data.File("pointer.ndx")), expected_pointer);
  }
  EXPECT_EQ(ReadFile(display.File("auto.asc")),
            std::string(kHeaderAndSpacer) + "^3B1\r\n  \r\n");
  struct stat info;
  ASSERT_EQ(lstat(dir.File("auto.asc").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link stays a link";
}

// Nothing may hold a run for ever or feed it without end.
TEST(BoardSafetyTest, FifosSocketsAndDevicesAreRefusedAtOnce) {
  enum Kind { kFifo, kSocket, kEndlessDevice };
  const struct {
    const char* name;
    Kind kind;
    int status;
  } kCases[] = {
      {"auto.asc", kFifo, 5},
      {"dix.cfg", kFifo, 5},
      {"pointer.ndx", kFifo, 5},
      {"quotes.bbs", kFifo, 5},
      {"quotes.bbs", kSocket, 5},
      {"dix.cfg", kEndlessDevice, 5},
      {"pointer.ndx", kEndlessDevice, 5},
      {"quotes.bbs", kEndlessDevice, 5},
      // A character device takes a display file as a device stream.
      {"auto.asc", kEndlessDevice, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.name) + " kind " + std::to_string(c.kind));
    ScopedTempDir dir;
    WriteBoard(dir, Board{});
    std::string path = dir.File(c.name);
    unlink(path.c_str());
    int listener = -1;
    if (c.kind == kFifo) {
      ASSERT_EQ(mkfifo(path.c_str(), 0666), 0);
    }
    if (c.kind == kEndlessDevice) {
      ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0);
    }
    if (c.kind == kSocket) {
      listener = socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un address = {};
      address.sun_family = AF_UNIX;
      ASSERT_LT(path.size(), sizeof address.sun_path);
      std::copy(path.begin(), path.end(), address.sun_path);
      ASSERT_EQ(
          bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address),
          0);
      listen(listener, 1);
    }
    ChildLimits limits;
    limits.seconds_allowed = 10;
    RunResult run = RunDictumbox(dir.path(), {}, limits);
    EXPECT_EQ(run.status, c.status);
    if (std::string(c.name) != "pointer.ndx") {
      EXPECT_EQ(ReadFile(dir.File("pointer.ndx")),
                c.status == 0 ? "4\r\n" : "1\r\n");
    }
    if (listener >= 0) close(listener);
  }
}

// Nodes of one board started together: each run waits for the one before,
// so every advance is kept and the display file is always one whole quote.
void ExpectRunsTakeTurns(const ScopedTempDir& dir, const ChildLimits& limits,
                         int rounds) {
  constexpr int kQuotes = 7;
  constexpr int kRunsAtOnce = 4;
  // Quotes longer than a buffer, so that a display file is written in blocks.
  auto quote_line = [](int quote) {
    return "Quote " + std::to_string(quote) + " " +
           std::string(300, 'a' + quote);
  };
  int next = 0;
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE(round);
    std::vector<StartedRun> runs;
    for (int i = 0; i < kRunsAtOnce; ++i)
      runs.push_back(StartDictumbox(dir.path(), {}, limits));
    for (const StartedRun& run : runs)
      EXPECT_EQ(FinishDictumbox(run).status, 0);
    int last = (next + kRunsAtOnce - 1) % kQuotes;
    next = (next + kRunsAtOnce) % kQuotes;
    // Quote q starts on counted line 2q + 1; the last goes straight back.
    ASSERT_EQ(ReadFile(dir.File("pointer.ndx")),
              std::to_string(2 * next + 1) + "\r\n");
    ASSERT_EQ(
        ReadFile(dir.File("auto.asc")),
        std::string(kHeaderAndSpacer) + "^3" + quote_line(last) + "\r\n  \r\n");
  }
}

Board TakingTurnsBoard() {
  Board board;
  board.quotes.clear();
  for (int quote = 0; quote < 7; ++quote) {
    board.quotes += "Quote " + std::to_string(quote) + " " +
                    std::string(300, 'a' + quote) + "\r\n*";
    if (quote + 1 < 7) board.quotes += "\r\n";
  }
  return board;
}

TEST(BoardSafetyTest, RunsStartedTogetherTakeTurns) {
  ScopedTempDir dir;
  WriteBoard(dir, TakingTurnsBoard());
  ExpectRunsTakeTurns(dir, ChildLimits{}, 50);
}

// Nodes that run as several accounts of one group, set up as the README
// says (the board's folder and pointer.ndx the group's to write): a display
// file that a run has to make, on a new board or after the SysOp deleted
// it, is one every other node's run may rewrite, whatever the umask. Two
// accounts take turns, then start together, each round from a board
// without auto.asc; every run advances the pointer.
TEST(BoardSafetyTest, AccountsOfOneGroupShareABoardWithoutADisplayFile) {
  if (geteuid() != 0)
    GTEST_SKIP() << "two accounts of one group, made by the test, take root";
  // Accounts of the test's own, each with a primary group of its own.
  constexpr unsigned kNodes = 4300;
  constexpr int kAccounts[] = {4301, 4302};
  const struct {
    mode_t folder_mode;
    int mask;
  } kCases[] = {{02770, 022}, {02770, 077}, {0770, 022}, {0770, 077}};
  constexpr int kQuotes = 7;
  constexpr int kRunsAtOnce = 8;
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << "folder " << std::oct << c.folder_mode
                                    << ", umask " << c.mask);
    ScopedTempDir dir;
    WriteBoard(dir, TakingTurnsBoard());
    for (const char* name : {"", "/dix.cfg", "/quotes.bbs", "/pointer.ndx"})
      ASSERT_EQ(chown((dir.path() + name).c_str(), kAccounts[0], kNodes), 0);
    for (const char* name : {"dix.cfg", "quotes.bbs"})
      chmod(dir.File(name).c_str(), 0640);
    chmod(dir.File("pointer.ndx").c_str(), 0660);
    ASSERT_EQ(chmod(dir.path().c_str(), c.folder_mode), 0);
    auto limits_of = [&](int account) {
      ChildLimits limits;
      limits.account_user = account;
      limits.account_group = account;
      limits.account_groups = {kNodes};
      limits.file_mode_mask = c.mask;
      return limits;
    };
    int runs = 0;
    auto expect_advanced = [&] {
      EXPECT_EQ(ReadFile(dir.File("pointer.ndx")),
                std::to_string(2 * (runs % kQuotes) + 1) + "\r\n");
      struct stat display;
      ASSERT_EQ(stat(dir.File("auto.asc").c_str(), &display), 0);
      EXPECT_EQ(display.st_mode & 07777, 0660u);
      EXPECT_EQ(display.st_gid, kNodes);
    };
    // Taking turns; the SysOp deletes the display file now and then.
    for (int turn = 0; turn < 6; ++turn) {
      if (turn % 3 == 0) unlink(dir.File("auto.asc").c_str());
      RunResult run =
          RunDictumbox(dir.path(), {}, limits_of(kAccounts[turn % 2]));
      EXPECT_EQ(run.status, 0)
          << "turn " << turn << ": " << run.standard_output;
      ++runs;
      expect_advanced();
    }
    // At once, on a board whose display file is gone again.
    unlink(dir.File("auto.asc").c_str());
    std::vector<StartedRun> started;
    for (int i = 0; i < kRunsAtOnce; ++i)
      started.push_back(
          StartDictumbox(dir.path(), {}, limits_of(kAccounts[i % 2])));
    for (const StartedRun& run : started) {
      RunResult result = FinishDictumbox(run);
      EXPECT_EQ(result.status, 0) << result.standard_output;
      ++runs;
    }
    expect_advanced();
  }
}

// A process of its own that holds a lease on a file (an NFS server's
// delegation, Samba's oplock) and lets go only when the test says: a run
// that opens the file in the lease's way waits in its open meanwhile, and
// the holder is told of it, so the test knows the run stands there.
class LeaseHolder {
 public:
  LeaseHolder() = default;
  LeaseHolder(const LeaseHolder&) = delete;
  LeaseHolder& operator=(const LeaseHolder&) = delete;
  ~LeaseHolder() {
    if (holder_ > 0) {
      kill(holder_, SIGKILL);
      waitpid(holder_, nullptr, 0);
    }
    for (int end : {told_[0], told_[1], go_[0], go_[1]})
      if (end >= 0) close(end);
  }

  // A read lease stands in the way of writing, a write lease of reading.
  // False where the file system grants no leases.
  bool Take(const std::string& file, int lease) {
    if (pipe(told_) != 0 || pipe(go_) != 0) return false;
    holder_ = fork();
    if (holder_ == 0) Hold(file, lease);
    close(told_[1]);
    close(go_[0]);
    told_[1] = go_[0] = -1;
    return Told() == 'h';
  }
  // Returns once the holder is asked to let go: something opened the file.
  bool Asked() { return Told() == 'b'; }
  // True once the lease is gone.
  bool LetGo() { return write(go_[1], "g", 1) == 1 && Told() == 'r'; }

 private:
  [[noreturn]] void Hold(const std::string& file, int lease) {
    sigset_t broken;
    sigemptyset(&broken);
    sigaddset(&broken, SIGIO);
    sigprocmask(SIG_BLOCK, &broken, nullptr);
    int handle = open(file.c_str(), lease == F_RDLCK ? O_RDONLY : O_RDWR);
    char state = fcntl(handle, F_SETLEASE, lease) == 0 ? 'h' : 'n';
    if (write(told_[1], &state, 1) != 1 || state == 'n') _exit(1);
    int signal_number = 0;
    sigwait(&broken, &signal_number);
    state = 'b';  // asked to let go
    if (write(told_[1], &state, 1) != 1 || read(go_[0], &state, 1) != 1)
      _exit(1);
    state = fcntl(handle, F_SETLEASE, F_UNLCK) == 0 ? 'r' : 'n';
    _exit(write(told_[1], &state, 1) == 1 ? 0 : 1);
  }
  char Told() {
    char state = 0;
    return read(told_[0], &state, 1) == 1 ? state : 0;
  }

  pid_t holder_ = -1;
  int told_[2] = {-1, -1};
  int go_[2] = {-1, -1};
};

// The SysOp makes pointer.ndx while runs go on: a run that found none, and
// has gone on to make its display file, sees it appear and takes its turn
// on it before it reads it, so it never posts the quote of a run started
// after the pointer was made; every run advances the pointer once. A lease
// on auto.asc holds the first run in the open of its display file until
// the pointer is there, however busy the machine is; the next runs start
// as it goes on, and a long header keeps it making its display file while
// the first of them takes its turn. Long quotes keep each run a while
// between its read of the pointer and its rewrite.
TEST(BoardSafetyTest, PointerMadeWhileRunsGoOnIsAdvancedOncePerRun) {
  constexpr int kQuotes = 3;
  // Counted lines of each quote with its separator, within the 16 bits.
  constexpr int kQuoteLines = 10001;
  constexpr int kRunsAfter = 4;
  Board board;
  board.config = std::string(512 * 1024, 'h') + "\r\n3\r\n";
  board.quotes.clear();
  for (int quote = 0; quote < kQuotes; ++quote) {
    for (int line = 1; line < kQuoteLines; ++line)
      board.quotes += std::string(12, 'a' + quote) + "\r\n";
    board.quotes += "*\r\n";
  }
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    ScopedTempDir dir;
    WriteBoard(dir, board);
    WriteFile(dir.File("auto.asc"), "old");
    unlink(dir.File("pointer.ndx").c_str());
    LeaseHolder lease;
    if (!lease.Take(dir.File("auto.asc"), F_RDLCK))
      GTEST_SKIP() << "this file system grants no leases";
    std::vector<StartedRun> runs = {StartDictumbox(dir.path())};
    // It found no pointer once it opens the display file.
    ASSERT_TRUE(lease.Asked());
    // Made whole, then named, as an editor or a SysOp's mv makes it.
    WriteFile(dir.File("new.ndx"), "1\r\n");
    ASSERT_EQ(
        rename(dir.File("new.ndx").c_str(), dir.File("pointer.ndx").c_str()),
        0);
    ASSERT_TRUE(lease.LetGo());
    for (int i = 0; i < kRunsAfter; ++i)
      runs.push_back(StartDictumbox(dir.path()));
    for (const StartedRun& run : runs) {
      RunResult result = FinishDictumbox(run);
      EXPECT_EQ(result.status, 0) << result.standard_output;
    }
    // Past the last quote's separator, one run shows the fallback quote.
    int next = (1 + kRunsAfter) % (kQuotes + 1);
    EXPECT_EQ(ReadFile(dir.File("pointer.ndx")),
              std::to_string(next * kQuoteLines + 1) + "\r\n");
  }
}

// A drop folder that may be searched and written but not read: the lock on
// the pointer still keeps the runs apart.
TEST(BoardSafetyTest, RunsInAFolderThatMayNotBeReadTakeTurns) {
  bool as_root = geteuid() == 0;
  if (as_root && !HaveNobody())
    GTEST_SKIP()
        << "root reads every folder, and no unprivileged user to run as";
  ScopedTempDir dir;
  WriteBoard(dir, TakingTurnsBoard());
  ChildLimits limits;
  if (as_root) {
    passwd* nobody = getpwnam("nobody");
    for (const char* name : {"", "/dix.cfg", "/quotes.bbs", "/pointer.ndx"})
      ASSERT_EQ(
          chown((dir.path() + name).c_str(), nobody->pw_uid, nobody->pw_gid),
          0);
    limits.as_nobody = true;
  }
  ASSERT_EQ(chmod(dir.path().c_str(), 0311), 0);
  ExpectRunsTakeTurns(dir, limits, 20);
}

// A run stalled with the board locked (Ctrl-S on its terminal) must not
// hold the next one for ever; the waiting run touches no file.
TEST(BoardSafetyTest, BoardLockedTooLongStopsWith005AndTouchesNothing) {
  ScopedTempDir dir;
  ChildLimits limits = ShortWaitOnOldBoard(dir);
  int holder = HoldBoard(dir.path());
  auto started = std::chrono::steady_clock::now();
  RunResult run = RunDictumbox(dir.path(), {}, limits);
  auto waited = std::chrono::steady_clock::now() - started;
  close(holder);
  EXPECT_EQ(run.status, 5);
  ExpectFatalMessage(run, "005", kRunSequenceFile);
  // It waited its whole turn before it gave up, and the turn was the test
  // build's short one.
  EXPECT_GE(waited, std::chrono::milliseconds(
                        testing_support::kShortLockWaitMilliseconds));
  EXPECT_LT(waited,
            std::chrono::milliseconds(host::kLongestLockWaitMilliseconds));
  EXPECT_EQ(ReadFile(dir.File("auto.asc")), "old");
  EXPECT_EQ(ReadFile(dir.File("pointer.ndx")), "1\r\n");
}

// The program as shipped, not the tests' build: behind a board another
// process holds all the while, a run waits its ten seconds by the clock
// and no less before it gives up with 005, and not much more; it touches
// no file.
TEST(BoardSafetyTest, ShippedProgramWaitsItsTenSecondsForAHeldBoard) {
  constexpr auto kShippedWait = std::chrono::seconds(10);
  // The run's clock counts whole milliseconds.
  constexpr auto kClockGrain = std::chrono::milliseconds(10);
  ScopedTempDir dir;
  WriteBoard(dir, Board{});
  WriteFile(dir.File("auto.asc"), "old");
  int holder = HoldBoard(dir.path());
  // Before the start: the run's wait cannot begin sooner.
  auto started = std::chrono::steady_clock::now();
  RunResult run = RunDictumbox(dir.path());
  auto took = std::chrono::steady_clock::now() - started;
  close(holder);
  EXPECT_EQ(run.status, 5);
  ExpectFatalMessage(run, "005", kRunSequenceFile);
  EXPECT_GE(took, kShippedWait - kClockGrain);
  EXPECT_LT(took, 2 * kShippedWait);
  EXPECT_EQ(ReadFile(dir.File("auto.asc")), "old");
  EXPECT_EQ(ReadFile(dir.File("pointer.ndx")), "1\r\n");
}

// A run that holds the board for a few seconds, as a long quote on a slow
// terminal does: the next run waits its turn and then does its whole job.
// The hold is counted from the moment the run is seen waiting, so a slow
// start changes nothing.
TEST(BoardSafetyTest, BoardHeldForAFewSecondsIsWaitedFor) {
  ScopedTempDir dir;
  WriteBoard(dir, Board{});
  int holder = HoldBoard(dir.path());
  StartedRun started = StartDictumbox(dir.path());
  // The run has the pointer open only once it stands at the lock.
  bool waiting = WaitUntilRunHasOpen(started, dir.File("pointer.ndx"));
  // Well within the wait a run allows, far beyond a few of its slices.
  std::this_thread::sleep_for(
      std::chrono::milliseconds(host::kLongestLockWaitMilliseconds / 5));
  EXPECT_FALSE(FileExists(dir.File("auto.asc")))
      << "the run went on while the board was held";
  close(holder);
  RunResult run = FinishDictumbox(started);
  EXPECT_TRUE(waiting) << "the run ended before it waited";
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(ReadFile(dir.File("pointer.ndx")), "4\r\n");
}

// Locks that are not the board's own, which anyone who may read a file or
// the folder can take, hold no run up.
TEST(BoardSafetyTest, OtherLocksOnTheBoardHoldNoRun) {
  ScopedTempDir dir;
  WriteBoard(dir, Board{});
  WriteFile(dir.File("auto.asc"), "old");
  std::vector<int> held;
  held.push_back(open(dir.path().c_str(), O_RDONLY | O_DIRECTORY));
  for (const char* name : {"auto.asc", "dix.cfg", "pointer.ndx", "quotes.bbs"})
    held.push_back(open(dir.File(name).c_str(), O_RDONLY));
  for (int handle : held) ASSERT_EQ(flock(handle, LOCK_EX), 0);
  ChildLimits limits;
  limits.seconds_allowed = 5;
  RunResult run = RunDictumbox(dir.path(), {}, limits);
  for (int handle : held) close(handle);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(ReadFile(dir.File("pointer.ndx")), "4\r\n");
}

// A root run in a folder another user may write: a second name there for
// a file of root's, or for a link of root's, leads the run nowhere. Root
// makes the name itself, which for the run is the same as another user's
// (whom the kernel's protected_hardlinks may or may not stop).
TEST(BoardSafetyTest, HardLinksAnotherUserMayHavePlantedAreRefused) {
  if (geteuid() != 0)
    GTEST_SKIP() << "a second name for root's file in a shared folder takes "
                    "root";
  for (mode_t folder_mode : {0777, 01777}) {
    for (const char* name :
         {"auto.asc", "pointer.ndx", "quotes.bbs", "dix.cfg"}) {
      for (bool to_a_link : {false, true}) {
        SCOPED_TRACE(std::string(name) + " in a folder of mode " +
                     std::to_string(folder_mode) +
                     (to_a_link ? ", to a link" : ""));
        ScopedTempDir dir, outside;
        WriteBoard(dir, Board{});
        WriteFile(dir.File("auto.asc"), "old");
        std::string secret = outside.File("secret");
        WriteFile(secret, kSecret);
        chmod(secret.c_str(), 0600);
        std::string linked = secret;
        if (to_a_link) {
          linked = outside.File("root's link");
          ASSERT_EQ(symlink(secret.c_str(), linked.c_str()), 0);
        }
        unlink(dir.File(name).c_str());
        chmod(dir.path().c_str(), folder_mode);
        ASSERT_EQ(linkat(AT_FDCWD, linked.c_str(), AT_FDCWD,
                         dir.File(name).c_str(), 0),
                  0);
        RunResult run = RunDictumbox(dir.path());
        EXPECT_EQ(run.status, 5);
        EXPECT_EQ(ReadFile(secret), kSecret);
        if (std::string(name) != "auto.asc") {
          EXPECT_EQ(ReadFile(dir.File("auto.asc")).find("root's"),
                    std::string::npos);
        }
      }
    }
  }
}

// Gives the board's folder its owner and mode, runs root's run or
// nobody's in it, and expects the status, with the pointer moved on only
// where the run ended well.
RunResult RunInFolderOf(const ScopedTempDir& dir, uid_t owner, mode_t mode,
                        bool run_as_root, int status) {
  EXPECT_EQ(chown(dir.path().c_str(), owner, 0), 0);
  EXPECT_EQ(chmod(dir.path().c_str(), mode), 0);
  ChildLimits limits;
  limits.as_nobody = !run_as_root;
  RunResult run = RunDictumbox(dir.path(), {}, limits);
  EXPECT_EQ(run.status, status) << run.standard_output;
  EXPECT_EQ(ReadFile(dir.File("pointer.ndx")), status == 0 ? "4\r\n" : "1\r\n");
  return run;
}

// Who may have given the pointer its name: the folder's owner and its
// write bits against the file's owner and its number of names, for a root
// run and another user's. Root stands in for every user, making each file,
// name and owner itself.
TEST(BoardSafetyTest, PointerIsUsedOnlyWhereNobodyElseCouldHaveNamedIt) {
  if (geteuid() != 0 || !HaveNobody())
    GTEST_SKIP() << "owners of the test's choosing take root and \"nobody\"";
  enum Who { kRunsUser, kRoot, kAnother };
  const struct {
    bool run_as_root;
    Who folder_owner;
    mode_t folder_mode;
    Who file_owner;
    bool second_name;
    int status;
  } kCases[] = {
      // Root's run.
      {true, kRoot, 0755, kRoot, true, 0},  // its own second name
      {true, kRoot, 0775, kRoot, true, 5},  // a group member's
      {true, kRoot, 0757, kRoot, true, 5},  // anyone's
      {true, kRoot, 01777, kRoot, true, 5},
      {true, kAnother, 0755, kRoot, true, 5},  // the folder owner's
      {true, kAnother, 0755, kAnother, true, 0},
      {true, kAnother, 0755, kAnother, false, 0},
      {true, kAnother, 01777, kAnother, false, 0},
      {true, kRoot, 01777, kAnother, false, 5},  // planted in a shared folder
      {true, kRoot, 0777, kAnother, false, 0},   // not sticky: kept anyway
      {true, kRoot, 01777, kRoot, false, 0},
      {true, kRoot, 01775, kAnother, false, 5},  // sticky, group-writable
      {true, kRoot, 01757, kAnother, false, 5},  // sticky, other-writable
      {true, kRoot, 01755, kAnother, false, 0},  // sticky, nobody else writes
      // Another user's run.
      {false, kRunsUser, 0755, kRunsUser, true, 0},
      {false, kRoot, 0755, kRunsUser, true, 0},  // root's folder is trusted
      {false, kRoot, 0755, kRoot, true, 0},
      {false, kAnother, 0755, kRunsUser, true, 5},
      {false, kAnother, 0755, kAnother, true, 0},
      {false, kRunsUser, 0777, kRunsUser, true, 5},
      {false, kRunsUser, 01777, kAnother, false, 5},
      {false, kAnother, 01777, kRunsUser, false, 0},  // its own file
      {false, kAnother, 01777, kAnother, false, 0},
      {false, kRoot, 01777, kRoot, false, 0},  // the folder owner's file
      {false, kRoot, 01777, kAnother, false, 5},
  };
  constexpr uid_t kAnotherUid = 4242;
  const passwd* nobody = getpwnam("nobody");
  for (const auto& c : kCases) {
    uid_t run_user = c.run_as_root ? 0 : nobody->pw_uid;
    auto uid_of = [&](Who who) {
      return who == kRunsUser ? run_user : who == kRoot ? 0 : kAnotherUid;
    };
    SCOPED_TRACE(testing::Message()
                 << (c.run_as_root ? "root" : "nobody") << " runs; folder "
                 << uid_of(c.folder_owner) << " mode " << std::oct
                 << c.folder_mode << std::dec << "; pointer "
                 << uid_of(c.file_owner)
                 << (c.second_name ? " with a second name" : ""));
    ScopedTempDir dir;
    WriteBoard(dir, Board{});
    WriteFile(dir.File("auto.asc"), "old");
    uid_t folder_uid = uid_of(c.folder_owner);
    for (const char* name : {"dix.cfg", "quotes.bbs"})
      ASSERT_EQ(chown(dir.File(name).c_str(), folder_uid, 0), 0);
    ASSERT_EQ(chown(dir.File("auto.asc").c_str(), run_user, 0), 0);
    ASSERT_EQ(chown(dir.File("pointer.ndx").c_str(), uid_of(c.file_owner), 0),
              0);
    for (const char* name : {"auto.asc", "pointer.ndx"})
      chmod(dir.File(name).c_str(), 0666);
    if (c.second_name) {
      ASSERT_EQ(
          link(dir.File("pointer.ndx").c_str(), dir.File("second").c_str()), 0);
    }
    RunInFolderOf(dir, folder_uid, c.folder_mode, c.run_as_root, c.status);
  }
}

// A folder a user may search but not read (a drop folder) holds a board
// that user runs as any other.
TEST(BoardSafetyTest, FolderThatMayBeSearchedButNotReadHoldsABoard) {
  bool as_root = geteuid() == 0;
  if (as_root && !HaveNobody())
    GTEST_SKIP()
        << "root reads every folder, and no unprivileged user to run as";
  for (mode_t folder_mode : {0711, 0733}) {
    SCOPED_TRACE(folder_mode);
    ScopedTempDir dir;
    WriteBoard(dir, Board{});
    ChildLimits limits;
    limits.as_nobody = as_root;
    for (const char* name : {"dix.cfg", "quotes.bbs", "pointer.ndx"})
      chmod(dir.File(name).c_str(), 0666);
    // The display file is made by its run where the folder may be written.
    if (folder_mode == 0711) WriteFile(dir.File("auto.asc"), "old");
    chmod(dir.File("auto.asc").c_str(), 0666);
    chmod(dir.path().c_str(), folder_mode);
    RunResult run = RunDictumbox(dir.path(), {}, limits);
    EXPECT_EQ(run.status, 0) << run.standard_output;
    EXPECT_EQ(ReadFile(dir.File("pointer.ndx")), "4\r\n");
    EXPECT_EQ(ReadFile(dir.File("auto.asc")),
              std::string(kHeaderAndSpacer) + "^3A1\r\n^3A2\r\n  \r\n");
  }
}

// Links root made for the board (to a shared data folder) serve a SysOp
// who is not root.
TEST(BoardSafetyTest, RootsLinksAreFollowedForAnotherUser) {
  if (geteuid() != 0 || !HaveNobody())
    GTEST_SKIP()
        << "a link of root's for another user's run takes root and \"nobody\"";
  ScopedTempDir dir, data;
  WriteBoard(dir, Board{});
  unlink(dir.File("pointer.ndx").c_str());
  WriteFile(data.File("pointer.ndx"), "1\r\n");
  chmod(data.File("pointer.ndx").c_str(), 0666);
  ASSERT_EQ(symlink(data.File("pointer.ndx").c_str(),
                    dir.File("pointer.ndx").c_str()),
            0);
  ChildLimits limits;
  limits.as_nobody = true;
  RunResult run = RunDictumbox(dir.path(), {}, limits);
  EXPECT_EQ(run.status, 0) << run.standard_output;
  EXPECT_EQ(ReadFile(data.File("pointer.ndx")), "4\r\n");
}

// The SysOp's own second name for the pointer, in a folder nobody else may
// write, is theirs to keep.
TEST(BoardSafetyTest, OwnHardLinkInOwnFolderIsUsed) {
  ScopedTempDir dir;
  WriteBoard(dir, Board{});
  ASSERT_EQ(
      link(dir.File("pointer.ndx").c_str(), dir.File("backup.ndx").c_str()), 0);
  chmod(dir.path().c_str(), 0755);
  RunResult run = RunDictumbox(dir.path());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(ReadFile(dir.File("backup.ndx")), "4\r\n") << "the same file";
}

// A board with DOS names in a sticky folder others may write: another user
// adds the lower-case name, which the run would otherwise take first.
TEST(BoardSafetyTest, OthersFilesBesideDosNamesInAStickyFolderAreRefused) {
  if (geteuid() != 0 || !HaveNobody())
    GTEST_SKIP() << "planting another user's file takes root and \"nobody\"";
  constexpr char kTheirs[] = "their words\r\n*\r\n";
  for (const char* name :
       {"auto.asc", "pointer.ndx", "quotes.bbs", "dix.cfg"}) {
    SCOPED_TRACE(name);
    ScopedTempDir dir;
    WriteFile(dir.File("DIX.CFG"), "Header\r\n3\r\n");
    WriteFile(dir.File("QUOTES.BBS"), "A1\r\n*\r\n");
    WriteFile(dir.File("POINTER.NDX"), "1\r\n");
    WriteFile(dir.File("AUTO.ASC"), "old");
    chmod(dir.path().c_str(), 01777);
    std::string planted = dir.File(name);
    ASSERT_TRUE(AsNobody([&] {
      int handle = open(planted.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
      bool written =
          handle >= 0 && write(handle, kTheirs, sizeof kTheirs - 1) ==
                             static_cast<ssize_t>(sizeof kTheirs - 1);
      if (handle >= 0) close(handle);
      return written;
    }));
    RunResult run = RunDictumbox(dir.path());
    EXPECT_EQ(run.status, 5);
    EXPECT_EQ(ReadFile(planted), kTheirs);
    EXPECT_EQ(ReadFile(dir.File("AUTO.ASC")).find("their"), std::string::npos);
    EXPECT_EQ(ReadFile(dir.File("POINTER.NDX")), "1\r\n");
  }
}

// The SysOp's auto.asc -> disp/auto.asc, where another user may replace
// disp by a link to a folder of root's.
TEST(BoardSafetyTest, OthersLinkOnTheWayToOwnLinksTargetIsRefused) {
  if (geteuid() != 0 || !HaveNobody())
    GTEST_SKIP() << "planting another user's link takes root and \"nobody\"";
  ScopedTempDir dir, outside;
  WriteBoard(dir, Board{});
  chmod(outside.path().c_str(), 0700);
  WriteFile(outside.File("auto.asc"), kSecret);
  ASSERT_EQ(symlink("disp/auto.asc", dir.File("auto.asc").c_str()), 0);
  std::string planted = dir.File("disp");
  ASSERT_TRUE(AsNobody(
      [&] { return symlink(outside.path().c_str(), planted.c_str()) == 0; }));
  RunResult run = RunDictumbox(dir.path());
  EXPECT_EQ(run.status, 5);
  ExpectFatalMessage(run, "005", kDisplayFileFile);
  EXPECT_EQ(ReadFile(outside.File("auto.asc")), kSecret);
}

// A program that holds a lease (an NFS server's delegation, Samba's oplock)
// is asked to let go, and the run waits for it as any open would. The
// holder lets go only once the test has seen the run still waiting after
// the holder was asked, so nothing hangs on the machine's speed.
TEST(BoardSafetyTest, LeasesAreWaitedForUntilTheirHolderLetsGo) {
  const struct {
    const char* name;
    int lease;  // a read lease stands in the way of writing, a write lease of
                // reading
  } kCases[] = {
      {"auto.asc", F_RDLCK},
      {"pointer.ndx", F_RDLCK},
      {"quotes.bbs", F_WRLCK},
      {"dix.cfg", F_WRLCK},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    WriteBoard(dir, Board{});
    WriteFile(dir.File("auto.asc"), "old");
    LeaseHolder holder;
    if (!holder.Take(dir.File(c.name), c.lease))
      GTEST_SKIP() << "this file system grants no leases";
    StartedRun started = StartDictumbox(dir.path());
    EXPECT_TRUE(holder.Asked()) << "the holder was asked to let go";
    // Asked, and not let go yet: the run waits, its files as they were.
    EXPECT_EQ(kill(started.process, 0), 0);
    EXPECT_EQ(ReadFile(dir.File("pointer.ndx")), "1\r\n");
    EXPECT_TRUE(holder.LetGo()) << "the holder let go";
    RunResult run = FinishDictumbox(started);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(ReadFile(dir.File("pointer.ndx")), "4\r\n");
  }
}

// A root run in a chroot or namespace whose /proc is a plain folder, as an
// account that owns the chroot's top folder may fill it: nothing under it
// leads the run anywhere, and the run still does its whole job.
TEST(BoardSafetyTest, AFolderStandingAsProcLeadsTheRunNowhere) {
#ifdef DICTUMBOX_SANITIZED
  GTEST_SKIP() << "the sanitizers read the real /proc";
#endif
  if (geteuid() != 0) GTEST_SKIP() << "a mount namespace takes root";
  enum Fake { kEmpty, kLinksAtEveryHandle, kRootFolderOfItsOwn };
  for (Fake fake : {kEmpty, kLinksAtEveryHandle, kRootFolderOfItsOwn}) {
    SCOPED_TRACE(fake);
    ScopedTempDir dir, proc, outside, display;
    WriteBoard(dir, Board{});
    std::string secret = outside.File("secret");
    WriteFile(secret, kSecret);
    chmod(secret.c_str(), 0600);
    std::filesystem::create_directories(proc.File("self/fd"));
    if (fake == kLinksAtEveryHandle) {
      for (int handle = 0; handle < 256; ++handle)
        ASSERT_EQ(
            symlink(secret.c_str(),
                    proc.File("self/fd/" + std::to_string(handle)).c_str()),
            0);
    }
    // The SysOp's own link to an absolute path, whose walk starts at the
    // process's root.
    std::string shown = display.File("auto.asc");
    ASSERT_EQ(symlink(shown.c_str(), dir.File("auto.asc").c_str()), 0);
    std::string decoy = proc.File("self/root") + shown;
    if (fake == kRootFolderOfItsOwn) {
      std::filesystem::create_directories(proc.File("self/root") +
                                          display.path());
      WriteFile(decoy, kSecret);
    }
    ChildLimits limits;
    limits.fake_proc = proc.path();
    RunResult run = RunDictumbox(dir.path(), {}, limits);
    if (run.status == testing_support::kNoReadOnlyMount)
      GTEST_SKIP() << "this machine allows no mount namespace";
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(ReadFile(dir.File("pointer.ndx")), "4\r\n");
    EXPECT_EQ(ReadFile(shown),
              std::string(kHeaderAndSpacer) + "^3A1\r\n^3A2\r\n  \r\n");
    EXPECT_EQ(ReadFile(secret), kSecret);
    if (fake == kRootFolderOfItsOwn) {
      EXPECT_EQ(ReadFile(decoy), kSecret);
    }
  }
}

// Targets written by hand carry doubled and trailing slashes, which name
// the same folders as single ones.
TEST(BoardSafetyTest, LinkTargetsWithRepeatedSlashesAreFollowed) {
  ScopedTempDir dir;
  const std::string kTargets[] = {
      "sub//real.ndx",
      ".//sub///real.ndx",
      "/" + dir.path() + "//sub//real.ndx",
  };
  for (const std::string& target : kTargets) {
    SCOPED_TRACE(target);
    WriteBoard(dir, Board{});
    std::filesystem::create_directories(dir.File("sub"));
    ASSERT_EQ(rename(dir.File("pointer.ndx").c_str(),
                     dir.File("sub/real.ndx").c_str()),
              0);
    ASSERT_EQ(symlink(target.c_str(), dir.File("pointer.ndx").c_str()), 0);
    RunResult run = RunDictumbox(dir.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(ReadFile(dir.File("sub/real.ndx")), "4\r\n");
    unlink(dir.File("pointer.ndx").c_str());
  }
}

// The longest name a file system takes, as a link's target and as a
// folder on the way to it, is followed as any other.
TEST(BoardSafetyTest, LinkTargetsOfTheLongestNamesAreFollowed) {
  const std::string kLongest(255, 'n');
  for (const std::string& target :
       {kLongest, kLongest + "/pointer.ndx", "sub/" + kLongest}) {
    SCOPED_TRACE(target.size());
    ScopedTempDir dir;
    WriteBoard(dir, Board{});
    std::filesystem::create_directories(
        std::filesystem::path(dir.File(target)).parent_path());
    ASSERT_EQ(rename(dir.File("pointer.ndx").c_str(), dir.File(target).c_str()),
              0);
    ASSERT_EQ(symlink(target.c_str(), dir.File("pointer.ndx").c_str()), 0);
    RunResult run = RunDictumbox(dir.path());
    EXPECT_EQ(run.status, 0) << run.standard_output;
    EXPECT_EQ(ReadFile(dir.File(target)), "4\r\n");
  }
}

// As many links as the kernel follows are followed; one more is a loop.
TEST(BoardSafetyTest, AChainOfFortyLinksIsFollowedAndOneMoreIsALoop) {
  for (int links : {40, 41}) {
    SCOPED_TRACE(links);
    ScopedTempDir dir;
    WriteBoard(dir, Board{});
    ASSERT_EQ(
        rename(dir.File("pointer.ndx").c_str(), dir.File("real.ndx").c_str()),
        0);
    auto name = [](int link) {
      return link == 1 ? std::string("pointer.ndx")
                       : "link" + std::to_string(link);
    };
    for (int link = 1; link <= links; ++link) {
      std::string target = link == links ? "real.ndx" : name(link + 1);
      ASSERT_EQ(symlink(target.c_str(), dir.File(name(link)).c_str()), 0);
    }
    RunResult run = RunDictumbox(dir.path());
    EXPECT_EQ(run.status, links == 40 ? 0 : 162);
    EXPECT_EQ(ReadFile(dir.File("real.ndx")), links == 40 ? "4\r\n" : "1\r\n");
  }
}

// The SysOp puts a new pointer.ndx in place (an editor, mv) while a run
// waits on the old one: the run's turn is the new file's, and the run reads
// and moves on the new file.
TEST(BoardSafetyTest, PointerRenamedOverWhileARunWaitsIsWaitedForInTurn) {
  ScopedTempDir dir;
  WriteBoard(dir, Board{});
  WriteFile(dir.File("auto.asc"), "old");
  int old_pointer = open(dir.File("pointer.ndx").c_str(), O_RDONLY);
  int old_holder = HoldBoard(dir.path());
  StartedRun started = StartDictumbox(dir.path());
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  WriteFile(dir.File("new.ndx"), "4\r\n");
  ASSERT_EQ(
      rename(dir.File("new.ndx").c_str(), dir.File("pointer.ndx").c_str()), 0);
  int new_holder = HoldBoard(dir.path());
  close(old_holder);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(ReadFile(dir.File("auto.asc")), "old")
      << "the run went on while the new pointer was held";
  close(new_holder);
  RunResult run = FinishDictumbox(started);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(ReadFile(dir.File("pointer.ndx")), "6\r\n");
  EXPECT_EQ(ReadFile(dir.File("auto.asc")),
            std::string(kHeaderAndSpacer) + "^3B1\r\n  \r\n");
  char old_bytes[8] = {};
  EXPECT_EQ(pread(old_pointer, old_bytes, sizeof old_bytes, 0), 3);
  EXPECT_STREQ(old_bytes, "1\r\n");
  close(old_pointer);
}

// The SysOp removes pointer.ndx, or puts a FIFO in its place, while a run
// waits on it: the run holds the file it waited for and goes on with it
// once its turn comes, but a FIFO is no pointer to follow.
TEST(BoardSafetyTest, PointerRemovedOrReplacedWhileARunWaitsIsFollowed) {
  const struct {
    bool by_a_fifo;
    int status;
  } kCases[] = {{false, 0}, {true, 5}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.by_a_fifo ? "replaced by a FIFO" : "removed");
    ScopedTempDir dir;
    WriteBoard(dir, Board{});
    WriteFile(dir.File("auto.asc"), "old");
    // Not handed to the run, which must open the pointer itself.
    int old_pointer =
        open(dir.File("pointer.ndx").c_str(), O_RDONLY | O_CLOEXEC);
    int holder = HoldBoard(dir.path());
    StartedRun started = StartDictumbox(dir.path());
    ASSERT_TRUE(WaitUntilRunHasOpen(started, dir.File("pointer.ndx")));
    if (c.by_a_fifo) {
      ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0666), 0);
      ASSERT_EQ(
          rename(dir.File("fifo").c_str(), dir.File("pointer.ndx").c_str()), 0);
    } else {
      ASSERT_EQ(unlink(dir.File("pointer.ndx").c_str()), 0);
    }
    close(holder);
    RunResult run = FinishDictumbox(started);
    EXPECT_EQ(run.status, c.status) << run.standard_output;
    char old_bytes[8] = {};
    EXPECT_EQ(pread(old_pointer, old_bytes, sizeof old_bytes, 0), 3);
    EXPECT_STREQ(old_bytes, c.status == 0 ? "4\r\n" : "1\r\n");
    EXPECT_EQ(ReadFile(dir.File("auto.asc")),
              c.status == 0
                  ? std::string(kHeaderAndSpacer) + "^3A1\r\n^3A2\r\n  \r\n"
                  : "old");
    close(old_pointer);
  }
}

// A run that may only read the pointer stops at its end, but first waits
// its turn like any other: it touches no file while the board is held.
TEST(BoardSafetyTest, RunThatMayOnlyReadThePointerWaitsItsTurn) {
  bool as_root = geteuid() == 0;
  for (bool held : {true, false}) {
    SCOPED_TRACE(held ? "held" : "free");
    ScopedTempDir dir;
    ChildLimits limits = ShortWaitOnOldBoard(dir);
    // Root writes any file it may open: the pointer is on a read-only
    // mount for root's run instead.
    limits.read_only_pointer = as_root;
    int holder = held ? HoldBoard(dir.path()) : -1;
    if (!as_root) chmod(dir.File("pointer.ndx").c_str(), 0444);
    RunResult run = RunDictumbox(dir.path(), {}, limits);
    if (holder >= 0) close(holder);
    if (run.status == testing_support::kNoReadOnlyMount)
      GTEST_SKIP() << "this machine allows no read-only mount";
    if (held) {
      EXPECT_EQ(run.status, 5);
      ExpectFatalMessage(run, "005", kRunSequenceFile);
      EXPECT_EQ(ReadFile(dir.File("auto.asc")), "old");
    } else {
      EXPECT_EQ(run.status, as_root ? 150 : 5);
      EXPECT_EQ(ReadFile(dir.File("auto.asc")),
                std::string(kHeaderAndSpacer) + "^3A1\r\n^3A2\r\n  \r\n");
    }
    EXPECT_EQ(ReadFile(dir.File("pointer.ndx")), "1\r\n");
  }
}

// Signals that do not end a run (a job control storm, a resized window)
// neither cut its wait short nor draw it out: the bound is the clock's. One
// that ends a run still ends it in the wait, the wait's own timer signal
// included when anyone else sends it.
TEST(BoardSafetyTest, SignalsThatDoNotEndTheRunLeaveItsWaitAsLong) {
  const struct {
    int signal_number;
    bool ends_the_run;
  } kCases[] = {{SIGCONT, false}, {SIGWINCH, false}, {SIGRTMIN, true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.signal_number);
    ScopedTempDir dir;
    ChildLimits limits = ShortWaitOnOldBoard(dir);
    int holder = HoldBoard(dir.path());
    auto started = std::chrono::steady_clock::now();
    StartedRun run_started = StartDictumbox(dir.path(), {}, limits);
    std::atomic<bool> done = false;
    std::thread storm([&] {
      // Once the run is well into its wait.
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      while (!done) {
        kill(run_started.process, c.signal_number);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    });
    RunResult run = FinishDictumbox(run_started);
    auto waited = std::chrono::steady_clock::now() - started;
    done = true;
    storm.join();
    close(holder);
    EXPECT_EQ(ReadFile(dir.File("auto.asc")), "old");
    auto bound =
        std::chrono::milliseconds(testing_support::kShortLockWaitMilliseconds);
    if (c.ends_the_run) {
      EXPECT_NE(run.status, 5);
      EXPECT_LT(waited, bound);
    } else {
      EXPECT_EQ(run.status, 5);
      EXPECT_GE(waited, bound);
      EXPECT_LT(waited, 3 * bound);
    }
  }
}

// A device node under auto.asc that the board's account could have put
// there (a root device given a second name where hard links are not
// guarded, or moved in from a /dev the account owns) is never written by a
// root run, nor by a run in another's folder; the board's own owner's
// device in a folder only that owner may write is, as the SysOp's own
// auto.asc -> /dev/null is. Root makes every node and name itself, as the
// account would have them. A node with a terminal's numbers would show
// what reached it on the terminal's other side; one with the null
// device's numbers shows it by the status and the pointer.
TEST(BoardSafetyTest, DevicesAnotherAccountCouldHavePlacedAreNotWritten) {
  if (geteuid() != 0 || !HaveNobody())
    GTEST_SKIP() << "device nodes and owners of the test's choosing take "
                    "root and \"nobody\"";
  enum Who { kRoot, kNobody };
  enum Node { kNullNumbers, kTerminalNumbers, kLinkToTheNullDevice };
  const struct {
    bool run_as_root;
    Who folder_owner;
    mode_t folder_mode;
    Node node;
    Who node_owner;
    bool second_name;
    int status;
  } kCases[] = {
      // Root's run.
      {true, kRoot, 0755, kNullNumbers, kRoot, false, 0},  // root's own board
      {true, kRoot, 0755, kLinkToTheNullDevice, kRoot, false, 0},
      {true, kRoot, 0755, kNullNumbers, kRoot, true, 5},
      {true, kRoot, 0755, kTerminalNumbers, kRoot, true, 5},
      {true, kRoot, 0775, kNullNumbers, kRoot, false, 5},
      {true, kRoot, 0777, kNullNumbers, kRoot, false, 5},
      {true, kRoot, 01777, kTerminalNumbers, kRoot, false, 5},
      {true, kNobody, 0755, kNullNumbers, kRoot, false, 5},  // moved in
      {true, kNobody, 0755, kTerminalNumbers, kRoot, false, 5},
      {true, kNobody, 0755, kNullNumbers, kNobody, false, 0},  // the owner's
      {true, kNobody, 0755, kNullNumbers, kNobody, true, 5},
      {true, kNobody, 0777, kNullNumbers, kNobody, false, 5},
      // Another user's run: in root's folder as root's, in its own as today.
      {false, kRoot, 0755, kNullNumbers, kRoot, false, 0},
      {false, kRoot, 0777, kNullNumbers, kRoot, false, 5},
      {false, kRoot, 0755, kNullNumbers, kRoot, true, 5},
      {false, kNobody, 0777, kNullNumbers, kRoot, false, 0},
      {false, kNobody, 0755, kNullNumbers, kRoot, true, 0},
  };
  const passwd* nobody = getpwnam("nobody");
  int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  struct stat terminal;
  ASSERT_EQ(stat(ptsname(master), &terminal), 0);
  for (const auto& c : kCases) {
    auto uid_of = [&](Who who) { return who == kRoot ? 0 : nobody->pw_uid; };
    SCOPED_TRACE(testing::Message()
                 << (c.run_as_root ? "root" : "nobody") << " runs; folder "
                 << uid_of(c.folder_owner) << " mode " << std::oct
                 << c.folder_mode << std::dec << "; node " << c.node << " of "
                 << uid_of(c.node_owner)
                 << (c.second_name ? " with a second name" : ""));
    ScopedTempDir dir;
    WriteBoard(dir, Board{});
    chmod(dir.File("pointer.ndx").c_str(), 0666);
    std::string display = dir.File("auto.asc");
    if (c.node == kLinkToTheNullDevice) {
      ASSERT_EQ(symlink("/dev/null", display.c_str()), 0);
    } else {
      dev_t numbers = c.node == kNullNumbers ? makedev(1, 3) : terminal.st_rdev;
      ASSERT_EQ(mknod(display.c_str(), S_IFCHR | 0666, numbers), 0);
      ASSERT_EQ(chown(display.c_str(), uid_of(c.node_owner), 0), 0);
      ASSERT_EQ(chmod(display.c_str(), 0666), 0);
    }
    if (c.second_name) {
      ASSERT_EQ(link(display.c_str(), dir.File("second").c_str()), 0);
    }
    RunResult run = RunInFolderOf(dir, uid_of(c.folder_owner), c.folder_mode,
                                  c.run_as_root, c.status);
    if (c.status != 0) {
      EXPECT_EQ(FatalLocation(run).substr(0, 4), "0002") << "at the display";
    }
    char shown[64];
    EXPECT_LT(read(master, shown, sizeof shown), 0)
        << "bytes reached the terminal";
  }
  close(master);
}

// A terminal as the display file whose reader falls behind (a slow line,
// flow control): the run waits for room as an ordinary write would.
TEST(BoardSafetyTest, BusyTerminalAsTheDisplayFileIsWaitedFor) {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  std::string terminal = ptsname(master);
  // Raw, so that the terminal hands on the bytes as they were written; the
  // mode holds while the test keeps its own handle open.
  int own = open(terminal.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(own, 0);
  termios modes;
  ASSERT_EQ(tcgetattr(own, &modes), 0);
  cfmakeraw(&modes);
  ASSERT_EQ(tcsetattr(own, TCSANOW, &modes), 0);
  // Far more than a terminal holds before its reader takes any.
  Board board;
  board.quotes.clear();
  for (int line = 0; line < 2000; ++line)
    board.quotes += std::string(100, 'q') + "\r\n";
  board.quotes += "*\r\n";
  const size_t kDisplayBytes = sizeof kHeaderAndSpacer - 1 + 2000 * 104 + 4;
  ScopedTempDir dir;
  WriteBoard(dir, board);
  ASSERT_EQ(symlink(terminal.c_str(), dir.File("auto.asc").c_str()), 0);
  StartedRun started = StartDictumbox(dir.path());
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  size_t received = 0;
  std::atomic<bool> ended = false;
  std::thread reader([&] {
    char chunk[4096];
    for (;;) {
      pollfd ready = {master, POLLIN, 0};
      int polled = poll(&ready, 1, 100);
      if (polled == 0 && ended) break;
      if (polled <= 0) continue;
      ssize_t got = read(master, chunk, sizeof chunk);
      if (got <= 0) break;
      received += static_cast<size_t>(got);
    }
  });
  RunResult run = FinishDictumbox(started);
  ended = true;
  reader.join();
  close(own);
  close(master);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(received, kDisplayBytes);
}

// A host that starts the program with its standard handles closed: no board
// file takes their place, so the fatal message never lands in auto.asc.
TEST(BoardSafetyTest, ClosedStandardHandlesAreNeverABoardFile) {
  const struct {
    bool quotes_missing;
    int status;
    const char* display;
  } kCases[] = {
      {false, 0, "Header\r\n  \r\n^3A1\r\n^3A2\r\n  \r\n"},
      {true, 2, "Header\r\n  \r\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.status);
    ScopedTempDir dir;
    WriteBoard(dir, Board{});
    if (c.quotes_missing) unlink(dir.File("quotes.bbs").c_str());
    ChildLimits limits;
    limits.close_standard_handles = true;
    RunResult run = RunDictumbox(dir.path(), {}, limits);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(ReadFile(dir.File("auto.asc")), c.display);
  }
}

// What a standard handle the run had to fill stands for, seen from outside
// through the run's own handles.
enum class Filled { kNullDevice, kNoFile, kSomethingElse };

Filled WhatFills(int process, int handle) {
  std::string name =
      "/proc/" + std::to_string(process) + "/fd/" + std::to_string(handle);
  std::error_code error;
  std::string target = std::filesystem::read_symlink(name, error).string();
  if (target.rfind("/memfd:", 0) == 0 || target.rfind("pipe:[", 0) == 0)
    return Filled::kNoFile;
  struct stat info;
  if (stat(name.c_str(), &info) == 0 && S_ISCHR(info.st_mode) &&
      info.st_rdev == makedev(1, 3))
    return Filled::kNullDevice;
  return Filled::kSomethingElse;
}

// Root starts the program in a chroot or namespace whose /dev another
// account may shape (as BBS hosts run doors), with its standard handles
// closed: each closed handle is filled with the system's own null device,
// reached through folders nobody else may write and without following a
// link, or else with something that is no file at all. No board file and
// nothing planted takes a handle's number, so the fatal message of a
// missing dix.cfg lands nowhere.
TEST(BoardSafetyTest, ClosedStandardHandlesTakeNothingAnAccountCouldPlant) {
  enum Shape {
    kTheSystemsDev,
    kNoDevAtAll,
    kOthersLinkToASecret,
    kOthersOwnFile,
    kOthersRealNullDevice,  // a null device, but in a folder they may change
    kRootsLinkToARealNullDevice,
    kRootsOtherDevice,
    kRootsPlainFile,
    kRootsOwnNullDevice,
  };
  const struct {
    Shape shape;
    Filled filled;
  } kCases[] = {
      {kTheSystemsDev, Filled::kNullDevice},
      {kNoDevAtAll, Filled::kNoFile},
      {kOthersLinkToASecret, Filled::kNoFile},
      {kOthersOwnFile, Filled::kNoFile},
      {kOthersRealNullDevice, Filled::kNoFile},
      {kRootsLinkToARealNullDevice, Filled::kNoFile},
      {kRootsOtherDevice, Filled::kNoFile},
      {kRootsPlainFile, Filled::kNoFile},
      {kRootsOwnNullDevice, Filled::kNullDevice},
  };
  bool as_root = geteuid() == 0;
  for (const auto& c : kCases) {
    if (c.shape != kTheSystemsDev && !(as_root && HaveNobody())) continue;
    SCOPED_TRACE(c.shape);
    ScopedTempDir dir, dev, outside;
    WriteBoard(dir, Board{});
    unlink(dir.File("dix.cfg").c_str());
    std::string secret = outside.File("secret");
    WriteFile(secret, kSecret);
    chmod(secret.c_str(), 0600);
    std::string null = dev.File("null");
    chmod(dev.path().c_str(), 0755);
    const passwd* nobody = getpwnam("nobody");
    bool others = c.shape == kOthersLinkToASecret ||
                  c.shape == kOthersOwnFile || c.shape == kOthersRealNullDevice;
    if (others) {
      ASSERT_EQ(chown(dev.path().c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    }
    switch (c.shape) {
      case kOthersLinkToASecret:
        ASSERT_TRUE(AsNobody(
            [&] { return symlink(secret.c_str(), null.c_str()) == 0; }));
        break;
      case kOthersOwnFile:
        ASSERT_TRUE(AsNobody([&] {
          int file = open(null.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
          return file >= 0 && close(file) == 0;
        }));
        break;
      case kOthersRealNullDevice:
      case kRootsOwnNullDevice:
        ASSERT_EQ(mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
        break;
      case kRootsLinkToARealNullDevice:
        ASSERT_EQ(
            mknod(dev.File("real-null").c_str(), S_IFCHR | 0666, makedev(1, 3)),
            0);
        ASSERT_EQ(symlink(dev.File("real-null").c_str(), null.c_str()), 0);
        break;
      case kRootsOtherDevice:
        ASSERT_EQ(mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 5)), 0);
        break;
      case kRootsPlainFile:
        WriteFile(null, "");
        break;
      case kTheSystemsDev:
      case kNoDevAtAll:
        break;
    }
    ChildLimits limits;
    limits.close_standard_handles = true;
    if (c.shape != kTheSystemsDev) limits.fake_dev = dev.path();
    int holder = HoldBoard(dir.path());
    StartedRun started = StartDictumbox(dir.path(), {}, limits);
    // Once the run waits for the board its handles are what they will be.
    bool waiting = WaitUntilRunHasOpen(started, dir.File("pointer.ndx"));
    for (int handle = 0; handle <= 2 && waiting; ++handle) {
      EXPECT_EQ(WhatFills(started.process, handle), c.filled)
          << "standard handle " << handle;
    }
    close(holder);
    RunResult run = FinishDictumbox(started);
    if (run.status == testing_support::kNoReadOnlyMount)
      GTEST_SKIP() << "this machine allows no mount namespace";
    EXPECT_TRUE(waiting) << "the run ended with " << run.status
                         << " before it waited for the board";
    if (std::filesystem::exists(null) && c.shape != kOthersLinkToASecret) {
      EXPECT_EQ(testing_support::FileSize(null), 0u);
    }
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(ReadFile(secret), kSecret);
    EXPECT_EQ(ReadFile(dir.File("pointer.ndx")), "1\r\n");
    EXPECT_EQ(ReadFile(dir.File("auto.asc")), "");
  }
  if (!(as_root && HaveNobody()))
    GTEST_SKIP() << "only the system's own /dev was tried: a /dev of "
                    "another shape takes root, \"nobody\" and a mount "
                    "namespace";
}

}  // namespace
}  // namespace rotation
