// Helpers for the tests: scratch folders, whole files, and runs of the
// built program with no terminal.
#ifndef TESTS_TEST_SUPPORT_H_
#define TESTS_TEST_SUPPORT_H_

#include <functional>
#include <string>
#include <vector>

namespace testing_support {

// A fresh folder under the system's temporary folder, removed with all it
// holds when the test ends.
class ScopedTempDir {
 public:
  ScopedTempDir();
  ~ScopedTempDir();
  ScopedTempDir(const ScopedTempDir&) = delete;
  ScopedTempDir& operator=(const ScopedTempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);
size_t FileSize(const std::string& path);

// What a child of the test may be made to suffer before the program starts.
struct ChildLimits {
  long file_size_limit = -1;  // bytes
  long open_file_limit = -1;
  bool as_nobody = false;  // drop root, where the machine has "nobody"
  // An account of the test's choosing (the test must be root), which needs
  // no entry in the machine's user list: its user, its primary group and
  // the other groups it belongs to.
  int account_user = -1;
  int account_group = -1;
  std::vector<unsigned> account_groups;
  // The run's folder bound read-only onto itself in a private mount
  // namespace; a machine that allows none makes the run end with
  // kNoReadOnlyMount.
  bool read_only_folder = false;
  // Only the run's pointer.ndx bound read-only onto itself, likewise.
  bool read_only_pointer = false;
  // A folder bound over /proc in a private mount namespace, as a chroot
  // without the proc file system has one; same failure as above.
  std::string fake_proc;
  // A folder bound over /dev likewise, as a chroot whose /dev another
  // account owns has one, or an empty one for a chroot with no /dev.
  std::string fake_dev;
  // The run's folder removed once the child stands in it.
  bool remove_folder = false;
  // The mask the program starts with, or the test's own when negative.
  int file_mode_mask = -1;
  // Standard input, output and error closed, as some BBS hosts start
  // their doors.
  bool close_standard_handles = false;
  // The tests' build of the program that waits only
  // kShortLockWaitMilliseconds for a board another run holds.
  bool short_lock_wait = false;
  // Standard output and error opened on these files (the null device, a
  // full device) in place of the pipe the test reads and of the test's own.
  std::string standard_output_file;
  std::string standard_error_file;
  // Standard output a pipe whose reader has gone, as after "| head -1".
  bool output_reader_gone = false;
  // The program started by "sh -c" with this script, which gets the
  // program and its arguments as "$@" and must first print the number of
  // the program's process on a line of its own (StartedRun::program).
  std::string launch_script;
  // Signals the program starts with blocked, and with their handling set
  // to be ignored, as a launcher's mask and its ignored signals pass
  // through exec. POSIX only.
  std::vector<int> blocked_signals;
  std::vector<int> ignored_signals;
  // How many signals may wait to be taken (ulimit -i), or no limit of the
  // test's when negative: at 0 no timer can be made. POSIX only.
  long pending_signal_limit = -1;
  // A run still going after this long is ended by SIGALRM, so that a hang
  // fails the test rather than stalling the suite.
  unsigned seconds_allowed = 120;
  // Another program of the build in place of dictumbox (its path), such as
  // the board's check.
  std::string program;
};

constexpr int kNoReadOnlyMount = 123;
constexpr int kShortLockWaitMilliseconds = DICTUMBOX_SHORT_LOCK_WAIT_MS;

struct RunResult {
  int status = -1;  // the exit status, or 1000 + signal when killed
  std::string standard_output;
  long peak_memory_kib = 0;
  // The processor time it took, its own and the system's for it.
  long cpu_milliseconds = 0;
};

// Runs the program in dir in a new session (so with no controlling
// terminal) and with no standard input, every signal at its default and
// none blocked, as a shell or cron starts a program.
RunResult RunDictumbox(const std::string& dir,
                       const std::vector<std::string>& arguments = {},
                       const ChildLimits& limits = {});

// A run started and not yet waited for, so that several can run at once
// without threads (a forked thread may hang under an emulator). POSIX only.
struct StartedRun {
  int process;
  int output;        // the read end of its standard output
  int program = -1;  // the program's own process, with a launch script
};
StartedRun StartDictumbox(const std::string& dir,
                          const std::vector<std::string>& arguments = {},
                          const ChildLimits& limits = {});
RunResult FinishDictumbox(const StartedRun& run);

// A path of the build as Windows names it, for a test that starts a
// program by itself: under wine the build machine's root is drive Z:.
// Windows only.
std::string WindowsPath(std::string path);

// The four files of a board, written as given.
struct Board {
  std::string config = "Header\r\n3\r\n";
  std::string quotes = "A1\r\nA2\r\n*\r\nB1\r\n*\r\n";
  std::string pointer = "1\r\n";
};
void WriteBoard(const ScopedTempDir& dir, const Board& board);

// Takes the lock every run of the board in dir takes, as another run would:
// the record lock on the pointer file's locked byte. Returns the handle
// that holds it; closing it lets go. A reader's hold is the shared one, as
// the board's check takes it. POSIX only.
int HoldBoard(const std::string& dir, bool as_reader = false);

// In a forked child before it starts the program: every signal at its
// default and none blocked, as a login shell has them. A test run from a
// script's "&" or under nohup would pass on SIGINT, SIGQUIT or SIGHUP
// ignored, and the program keeps what it is started with. POSIX only.
void ResetSignals();

// Waits, without a bound of time, until the run's program has the file
// open (so has come that far in its run): true then, false once it has
// ended without. POSIX only.
bool WaitUntilRunHasOpen(const StartedRun& run, const std::string& file);

// True when the machine has an unprivileged "nobody" to run a case as.
bool HaveNobody();
// Runs work in a child as "nobody" (the test must be root); true when the
// child could become nobody and work returned true.
bool AsNobody(const std::function<bool()>& work);

}  // namespace testing_support

#endif  // TESTS_TEST_SUPPORT_H_
