// Scratch folders and program runs for the tests, on POSIX.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "host/lock.h"
#include "tests/test_support.h"

namespace testing_support {

// Forks a child, applies the requested limits there, executes the program and gathers its output,
// status and peak memory. StartDictumbox returns while the run is still going; FinishDictumbox
// drains its pipe and reaps it, so it must be called once for each started run. An exception
// cannot cross from the child to the test, so the setup failures checked in the child end it with
// codes 120 to 125 instead. Scratch folders, the board lock and the switch to nobody support these
// runs.
ScopedTempDir::ScopedTempDir() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "dictumbox-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's, so it needs a writable buffer, and pattern holds
  // the real path afterwards.
  if (mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error("cannot make a scratch folder");
  path_ = pattern;
  // Reachable by an unprivileged user for the cases that run as one.
  chmod(path_.c_str(), 0777);
}

ScopedTempDir::~ScopedTempDir() {
  std::error_code ignored;
  // A test may have taken away the folder's permissions, which would keep remove_all out. The
  // error_code overloads keep the destructor from throwing.
  std::filesystem::permissions(path_, std::filesystem::perms::all, ignored);
  std::filesystem::remove_all(path_, ignored);
}

int HoldBoard(const std::string& dir, bool as_reader) {
  int pointer = open((dir + "/pointer.ndx").c_str(), O_RDWR | O_CLOEXEC);
  struct flock byte = {};
  byte.l_type = as_reader ? F_RDLCK : F_WRLCK;
  byte.l_whence = SEEK_SET;
  byte.l_start = static_cast<off_t>(host::kLockedByteOffset);
  byte.l_len = 1;
  if (pointer < 0 || fcntl(pointer, F_OFD_SETLK, &byte) != 0)
    throw std::runtime_error("cannot hold the board in " + dir);
  return pointer;
}

void ResetSignals() {
  // The call fails for SIGKILL and SIGSTOP, whose action is fixed, and that result is ignored.
  for (int signal_number = 1; signal_number < NSIG; ++signal_number)
    signal(signal_number, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

bool HaveNobody() { return getpwnam("nobody") != nullptr; }

namespace {

bool BecomeNobody() {
  passwd* nobody = getpwnam("nobody");
  // The user goes last: once root is given up, setgroups and setgid would be refused.
  return nobody != nullptr && setgroups(0, nullptr) == 0 &&
         setgid(nobody->pw_gid) == 0 && setuid(nobody->pw_uid) == 0;
}

bool BecomeAccount(const ChildLimits& limits) {
  std::vector<gid_t> groups(limits.account_groups.begin(),
                            limits.account_groups.end());
  return setgroups(groups.size(), groups.data()) == 0 &&
         setgid(static_cast<gid_t>(limits.account_group)) == 0 &&
         setuid(static_cast<uid_t>(limits.account_user)) == 0;
}

// The program where "nobody" or any other account may run it: a checkout
// in root's own home (mode 0700) is out of their reach, so a copy stands
// in a folder of its own under the temporary folder for the cases that
// drop root.
const char* ProgramForAnotherAccount() {
  // Made once, by whichever run of the test's threads comes first.
  static const std::string copy = [] {
    static ScopedTempDir* folder = new ScopedTempDir;
    chmod(folder->path().c_str(), 0755);
    std::string path = folder->File("dictumbox");
    std::filesystem::copy_file(DICTUMBOX_BINARY, path);
    chmod(path.c_str(), 0755);
    std::atexit([] { delete folder; });
    return path;
  }();
  return copy.c_str();
}

void OpenOnto(const std::string& name, int handle) {
  if (name.empty()) return;
  int file = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (file < 0) _exit(125);
  dup2(file, handle);
  close(file);
}

// In the child: no standard input, standard output the pipe's write end
// or a file the test names, standard error the test's own or a file.
void SetStandardHandles(const ChildLimits& limits, int output[2]) {
  int nothing = open("/dev/null", O_RDONLY);
  dup2(nothing, STDIN_FILENO);
  dup2(output[1], STDOUT_FILENO);
  close(output[0]);
  close(output[1]);
  OpenOnto(limits.standard_output_file, STDOUT_FILENO);
  OpenOnto(limits.standard_error_file, STDERR_FILENO);
  if (limits.output_reader_gone) {
    int gone[2];
    if (pipe(gone) != 0) _exit(125);
    dup2(gone[1], STDOUT_FILENO);
    close(gone[0]);
    close(gone[1]);
  }
}

bool BindReadOnly(const std::string& path) {
  return mount(path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
         mount(nullptr, path.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY,
               nullptr) == 0;
}

// In the child: the mounts the limits ask for, in a mount namespace of its
// own; true where none are asked for.
bool MakeOwnMounts(const std::string& dir, const ChildLimits& limits) {
  bool own_mounts = limits.read_only_folder || limits.read_only_pointer ||
                    !limits.fake_proc.empty() || !limits.fake_dev.empty();
  if (!own_mounts) return true;
  return unshare(CLONE_NEWNS) == 0 &&
         mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         (!limits.read_only_folder || BindReadOnly(dir)) &&
         (!limits.read_only_pointer || BindReadOnly(dir + "/pointer.ndx")) &&
         (limits.fake_proc.empty() || mount(limits.fake_proc.c_str(), "/proc",
                                            nullptr, MS_BIND, nullptr) == 0) &&
         (limits.fake_dev.empty() || mount(limits.fake_dev.c_str(), "/dev",
                                           nullptr, MS_BIND, nullptr) == 0);
}

// In the child: the signals a launcher would hand on, blocked and
// ignored, over the defaults.
void SetLaunchersSignals(const ChildLimits& limits) {
  for (int signal_number : limits.ignored_signals)
    signal(signal_number, SIG_IGN);
  sigset_t blocked;
  sigemptyset(&blocked);
  for (int signal_number : limits.blocked_signals)
    sigaddset(&blocked, signal_number);
  sigprocmask(SIG_BLOCK, &blocked, nullptr);
}

void SetLimit(int resource, long value) {
  if (value < 0) return;
  rlimit limit = {static_cast<rlim_t>(value), static_cast<rlim_t>(value)};
  setrlimit(resource, &limit);
}

// In the child, last before the program: the limits the test sets, the
// account it drops to, the handles it closes.
void SetLimits(const ChildLimits& limits) {
  alarm(limits.seconds_allowed);
  SetLimit(RLIMIT_FSIZE, limits.file_size_limit);
  SetLimit(RLIMIT_NOFILE, limits.open_file_limit);
  SetLimit(RLIMIT_SIGPENDING, limits.pending_signal_limit);
  if (limits.file_mode_mask >= 0)
    umask(static_cast<mode_t>(limits.file_mode_mask));
  if (limits.as_nobody && !BecomeNobody()) _exit(121);
  if (limits.account_user >= 0 && !BecomeAccount(limits)) _exit(121);
  if (limits.close_standard_handles) {
    close(STDIN_FILENO);
    close(STDOUT_FILENO);
    close(STDERR_FILENO);
  }
}

// The command line: the launch script's "sh -c" where there is one, the
// emulator of a program built for another processor, then the program.
std::vector<char*> CommandLine(const char* program,
                               const std::vector<std::string>& arguments,
                               const ChildLimits& limits) {
  std::vector<char*> argv;
  if (!limits.launch_script.empty()) {
    for (const char* word : {"sh", "-c", limits.launch_script.c_str(), "sh"})
      argv.push_back(const_cast<char*>(word));
  }
#ifdef DICTUMBOX_EMULATOR
  argv.push_back(const_cast<char*>(DICTUMBOX_EMULATOR));
#endif
  argv.push_back(const_cast<char*>(program));
  for (const std::string& argument : arguments)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  return argv;
}

// In the child: a session of its own (so no controlling terminal), its
// handles, mounts, folder, signals and limits, then the program.
[[noreturn]] void StartInChild(const char* program, const std::string& dir,
                               const std::vector<std::string>& arguments,
                               const ChildLimits& limits, int output[2]) {
  setsid();
  SetStandardHandles(limits, output);
  if (!MakeOwnMounts(dir, limits)) _exit(kNoReadOnlyMount);
  if (chdir(dir.c_str()) != 0) _exit(120);
  if (limits.remove_folder && rmdir(dir.c_str()) != 0) _exit(124);
  ResetSignals();
  SetLaunchersSignals(limits);
  SetLimits(limits);
  std::vector<char*> argv = CommandLine(program, arguments, limits);
  execvp(argv[0], argv.data());
  _exit(122);
}

// The number a launch script prints first: the program's own process.
int ProgramProcess(int output) {
  std::string line;
  char byte;
  while (read(output, &byte, 1) == 1 && byte != '\n') line += byte;
  return line.empty() ? -1 : std::atoi(line.c_str());
}

}  // namespace

bool AsNobody(const std::function<bool()>& work) {
  pid_t child = fork();
  // Work is skipped when the switch fails. _exit keeps the child from running the test's own exit
  // handlers.
  if (child == 0) _exit(BecomeNobody() && work() ? 0 : 1);
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

StartedRun StartDictumbox(const std::string& dir,
                          const std::vector<std::string>& arguments,
                          const ChildLimits& limits) {
  bool drops_root =
      geteuid() == 0 && (limits.as_nobody || limits.account_user >= 0);
  const char* program = !limits.program.empty()  ? limits.program.c_str()
                        : limits.short_lock_wait ? DICTUMBOX_SHORT_WAIT_BINARY
                        : drops_root             ? ProgramForAnotherAccount()
                                                 : DICTUMBOX_BINARY;
  int output[2];
  if (pipe(output) != 0) throw std::runtime_error("pipe");
  pid_t child = fork();
  if (child == 0) StartInChild(program, dir, arguments, limits, output);
  close(output[1]);
  StartedRun run = {child, output[0]};
  if (!limits.launch_script.empty()) run.program = ProgramProcess(run.output);
  return run;
}

RunResult FinishDictumbox(const StartedRun& run) {
  pid_t child = run.process;
  int output[1] = {run.output};
  RunResult result;
  char chunk[4096];
  for (;;) {
    ssize_t got = read(output[0], chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    result.standard_output.append(chunk, static_cast<size_t>(got));
  }
  close(output[0]);
  int status = 0;
  rusage usage = {};
  wait4(child, &status, 0, &usage);
  result.peak_memory_kib = usage.ru_maxrss;
  result.cpu_milliseconds =
      (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000L +
      (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000L;
  result.status =
      WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
  return result;
}

bool WaitUntilRunHasOpen(const StartedRun& run, const std::string& file) {
  std::string wanted = std::filesystem::weakly_canonical(file).string();
  int process = run.program >= 0 ? run.program : run.process;
  std::string handles = "/proc/" + std::to_string(process) + "/fd";
  std::string program = "/proc/" + std::to_string(process) + "/exe";
  std::error_code error;
  auto test = std::filesystem::read_symlink("/proc/self/exe", error);
  for (;;) {
    // Before its exec the child still holds the test's own handles.
    bool started = std::filesystem::read_symlink(program, error) != test;
    for (const auto& entry :
         std::filesystem::directory_iterator(handles, error)) {
      if (!started) break;
      std::error_code unreadable;
      if (std::filesystem::read_symlink(entry.path(), unreadable) == wanted)
        return true;
    }
    // A process that has ended (a zombie has no handles) never opens it.
    std::string state;
    std::ifstream stat("/proc/" + std::to_string(process) + "/stat");
    std::getline(stat, state);
    size_t after_name = state.rfind(')');
    if (after_name == std::string::npos || after_name + 2 >= state.size() ||
        state[after_name + 2] == 'Z')
      return false;
    usleep(1000);
  }
}

RunResult RunDictumbox(const std::string& dir,
                       const std::vector<std::string>& arguments,
                       const ChildLimits& limits) {
  return FinishDictumbox(StartDictumbox(dir, arguments, limits));
}

}  // namespace testing_support
