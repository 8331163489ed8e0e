// Whole runs of the program: how a run ends, and what it leaves on disk.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "host/files.h"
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
using testing_support::WriteBoard;
using testing_support::WriteFile;

constexpr char kHeaderAndSpacer[] = "Header\r\n  \r\n";

TEST(RunSequenceTest, CompleteRunEndsWithZeroAndPrintsNothing) {
  ScopedTempDir dir;
  WriteBoard(dir, Board{});
  RunResult run = RunDictumbox(dir.path());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.standard_output, "");
  EXPECT_EQ(ReadFile(dir.File("auto.asc")),
            std::string(kHeaderAndSpacer) + "^3A1\r\n^3A2\r\n  \r\n");
  EXPECT_EQ(ReadFile(dir.File("pointer.ndx")), "4\r\n");
}

// Every command line but a lone --version or --help posts the quote as
// with none ("/?" too: it asks for help on Windows alone).
TEST(RunSequenceTest, ArgumentsChangeNothing) {
  const std::vector<std::string> kCommandLines[] = {
      {"--help", "-v", "7"},
      {"-h"},
      {"--version", "--help"},
      {"--HELP"},
      {"help"},
      {""},
      {"/?"},
  };
  ScopedTempDir plain;
  WriteBoard(plain, Board{});
  RunResult a = RunDictumbox(plain.path());
  for (const auto& arguments : kCommandLines) {
    SCOPED_TRACE(arguments[0] + " and " + std::to_string(arguments.size() - 1) +
                 " more");
    ScopedTempDir with_arguments;
    WriteBoard(with_arguments, Board{});
    RunResult b = RunDictumbox(with_arguments.path(), arguments);
    EXPECT_EQ(a.status, b.status);
    EXPECT_EQ(a.standard_output, b.standard_output);
    for (const char* name : {"auto.asc", "pointer.ndx"})
      EXPECT_EQ(ReadFile(plain.File(name)),
                ReadFile(with_arguments.File(name)));
  }
}

// A SysOp asks what the program is before trusting it with a board: the
// answer comes on standard output, whole and nothing after it, and no file
// is read, made or changed, in a board or in a folder that is none.
TEST(RunSequenceTest, VersionAndHelpAloneAnswerAndTouchNothing) {
  const struct {
    const char* argument;
    const char* answer_starts;
    const char* answer_ends;
  } kCases[] = {
      // The release on a line of its own, then the copyright and the
      // licence, as GNU tools give them.
      {"--version", "Dictumbox " DICTUMBOX_RELEASE "\nCopyright (C) ",
       "\nThere is NO WARRANTY, to the extent permitted by law.\n"},
      {"--help", "Usage: dictumbox\nRun it in the board's folder",
       "\nSee dictumbox(1) for the files, the exit statuses and the "
       "messages.\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.argument);
    ScopedTempDir board, elsewhere;
    WriteBoard(board, Board{});
    WriteFile(board.File("pointer.ndx"), "7\r\n");
    WriteFile(board.File("auto.asc"), "old");
    for (const ScopedTempDir* dir : {&board, &elsewhere}) {
      RunResult run = RunDictumbox(dir->path(), {c.argument});
      EXPECT_EQ(run.status, 0);
      const std::string& answer = run.standard_output;
      EXPECT_EQ(answer.rfind(c.answer_starts, 0), 0u) << answer;
      std::string ends = c.answer_ends;
      ASSERT_GE(answer.size(), ends.size());
      EXPECT_EQ(answer.substr(answer.size() - ends.size()), ends) << answer;
      EXPECT_EQ(answer.find('\0'), std::string::npos);
    }
    EXPECT_EQ(ReadFile(board.File("pointer.ndx")), "7\r\n");
    EXPECT_EQ(ReadFile(board.File("auto.asc")), "old");
    EXPECT_FALSE(FileExists(elsewhere.File("auto.asc")));
    EXPECT_FALSE(FileExists(elsewhere.File("pointer.ndx")));
  }
}

// An answer that cannot be written is no answer: as GNU programs do, the
// run says so on standard error and ends with the failure's own code.
TEST(RunSequenceTest, AnswerIntoAFullDeviceEndsWith101AndSaysSo) {
  if (!FileExists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  for (const char* argument : {"--version", "--help"}) {
    SCOPED_TRACE(argument);
    ScopedTempDir dir;
    ChildLimits limits;
    limits.standard_output_file = "/dev/full";
    limits.standard_error_file = dir.File("errors");
    RunResult run = RunDictumbox(dir.path(), {argument}, limits);
    EXPECT_EQ(run.status, 101);
    EXPECT_EQ(ReadFile(dir.File("errors")),
              "dictumbox: write error on standard output: code 101\n");
  }
}

// An answer into a pipe whose reader has gone ("dictumbox --help | true")
// ends by SIGPIPE, as a filter's does, which is what the pipe's reader
// and the shell expect; nothing is said on standard error.
TEST(RunSequenceTest, AnswerIntoAPipeWithNoReaderEndsBySigpipe) {
  for (const char* argument : {"--version", "--help"}) {
    SCOPED_TRACE(argument);
    ScopedTempDir dir;
    ChildLimits limits;
    limits.output_reader_gone = true;
    limits.standard_error_file = dir.File("errors");
    EXPECT_EQ(RunDictumbox(dir.path(), {argument}, limits).status,
              1000 + SIGPIPE);
    EXPECT_EQ(ReadFile(dir.File("errors")), "");
  }
}

// True once the process catches SIGTERM: the run has set up its signals.
bool CatchesTermination(int process) {
  std::string status = ReadFile("/proc/" + std::to_string(process) + "/status");
  size_t caught = status.find("SigCgt:\t");
  if (caught == std::string::npos) return false;
  unsigned long long mask = std::stoull(status.substr(caught + 8), nullptr, 16);
  return (mask >> (SIGTERM - 1) & 1) != 0;
}

// A signal the run was started with ignored stays ignored, as nohup and a
// script's "&" leave them: the run sent it while it waits for the board
// goes on to its end. Started with every signal at its default, the same
// signal ends it with the break status.
TEST(RunSequenceTest, SignalsIgnoredAtStartStayIgnored) {
  const char* const kDirect = "echo $$; exec \"$@\"";
  const char* const kNohup = "echo $$; exec nohup \"$@\"";
  // A shell with no job control starts "&" with SIGINT and SIGQUIT ignored.
  const char* const kBackground = "\"$@\" & echo $!; wait $!";
  // A job of its own under a shell with job control, so that a stop would
  // really stop it (a session's first process has no shell to take one).
  const char* const kJobIgnoringStops =
      "exec bash -c 'set -m; (trap \"\" TSTP; exec \"$@\") & echo $!; "
      "wait $!' bash \"$@\"";
  // The wait's own timer rings with the first real-time signal.
  const std::string ignoring_real_time =
      "trap '' " + std::to_string(SIGRTMIN) + "; echo $$; exec \"$@\"";
  const struct {
    const char* name;
    const char* script;
    int signal_number;
    int status;
  } kCases[] = {
      {"nohup, SIGHUP", kNohup, SIGHUP, 0},
      {"&, SIGINT", kBackground, SIGINT, 0},
      {"&, SIGQUIT", kBackground, SIGQUIT, 0},
      {"&, SIGTERM", kBackground, SIGTERM, 255},
      {"direct, SIGHUP", kDirect, SIGHUP, 255},
      {"direct, SIGINT", kDirect, SIGINT, 255},
      {"direct, SIGQUIT", kDirect, SIGQUIT, 255},
      {"a job of its own, SIGTSTP", kJobIgnoringStops, SIGTSTP, 0},
      {"the first real-time signal", ignoring_real_time.c_str(), SIGRTMIN, 0},
  };
#ifdef DICTUMBOX_EMULATOR
  // The emulator catches every signal itself from its start, so the moment
  // the run has set up its own cannot be seen from outside.
  GTEST_SKIP() << "signals of a run under an emulator";
#endif
  if (std::system("command -v nohup >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "nohup is not installed";
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    WriteBoard(dir, Board{});
    int holder = HoldBoard(dir.path());
    ChildLimits limits;
    limits.launch_script = c.script;
    limits.standard_error_file = "/dev/null";
    // A run that stops holding the board fails in seconds, not minutes.
    limits.seconds_allowed = 10;
    StartedRun started = StartDictumbox(dir.path(), {}, limits);
    ASSERT_GT(started.program, 0);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!CatchesTermination(started.program) &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    kill(started.program, c.signal_number);
    // Taken while the run still waits for the board.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    close(holder);
    RunResult run = FinishDictumbox(started);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(ReadFile(dir.File("pointer.ndx")),
              c.status == 0 ? "4\r\n" : "1\r\n");
  }
}

// A fatal stop whose message meets a pipe with no reader (a SysOp's
// "dictumbox | head -1" that has already ended) still ends with its code,
// not by SIGPIPE.
TEST(RunSequenceTest, FatalStopIntoAPipeWithNoReaderEndsWithItsCode) {
  ScopedTempDir dir;
  WriteBoard(dir, Board{});
  unlink(dir.File("quotes.bbs").c_str());
  ChildLimits limits;
  limits.output_reader_gone = true;
  EXPECT_EQ(RunDictumbox(dir.path(), {}, limits).status, 2);
}

TEST(RunSequenceTest, MissingFileStopsWith002AndLeavesThePointer) {
  const struct {
    const char* missing;
    streams::CheckFile file;  // the file of the check that found it
    const char* display;      // what the display file holds afterwards
  } kCases[] = {
      {"dix.cfg", kDisplayFileFile, ""},
      {"pointer.ndx", kQuoteCopyFile, "\r\n  \r\n"},
      {"quotes.bbs", kQuoteCopyFile, "\r\n  \r\n"},
  };
  std::set<std::string> locations;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.missing);
    ScopedTempDir dir;
    Board board;
    board.config = "";
    WriteBoard(dir, board);
    WriteFile(dir.File("auto.asc"), "old display file");
    unlink(dir.File(c.missing).c_str());
    RunResult run = RunDictumbox(dir.path());
    EXPECT_EQ(run.status, 2);
    ExpectFatalMessage(run, "002", c.file);
    // Each check names its own place, also within one file.
    EXPECT_TRUE(locations.insert(FatalLocation(run)).second)
        << FatalLocation(run);
    EXPECT_EQ(ReadFile(dir.File("auto.asc")), c.display);
    if (std::string(c.missing) == "pointer.ndx") {
      EXPECT_FALSE(FileExists(dir.File("pointer.ndx")));
    } else {
      EXPECT_EQ(ReadFile(dir.File("pointer.ndx")), "1\r\n");
    }
  }
}

// What the host refuses, each at the check after the open that met it,
// before the pointer moves: the next run shows the same quote.
TEST(RunSequenceTest, HostRefusalsStopAtTheirCheckAndKeepThePointer) {
  const struct {
    const char* name;
    const char* folder;  // a folder in place of this file
    long open_file_limit;
    bool read_only;
    int status;
    streams::CheckFile file;
  } kCases[] = {
      {"auto.asc is a folder", "auto.asc", -1, false, 5, kDisplayFileFile},
      {"dix.cfg is a folder", "dix.cfg", -1, false, 5, kDisplayFileFile},
      {"pointer.ndx is a folder", "pointer.ndx", -1, false, 5, kQuoteCopyFile},
      {"quotes.bbs is a folder", "quotes.bbs", -1, false, 5, kQuoteCopyFile},
      // The standard handles and the board's lock: out of handles is no
      // board without locks.
      {"too few handles", nullptr, 5, false, 4, kRunSequenceFile},
      {"read-only file system", nullptr, -1, true, 150, kDisplayFileFile},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    WriteBoard(dir, Board{});
    WriteFile(dir.File("auto.asc"), "old");
    if (c.folder != nullptr) {
      unlink(dir.File(c.folder).c_str());
      mkdir(dir.File(c.folder).c_str(), 0755);
    }
    ChildLimits limits;
    limits.open_file_limit = c.open_file_limit;
    limits.read_only_folder = c.read_only;
    RunResult run = RunDictumbox(dir.path(), {}, limits);
    if (run.status == testing_support::kNoReadOnlyMount) {
      std::printf("skipped: %s, no private read-only mount here\n", c.name);
      continue;
    }
    EXPECT_EQ(run.status, c.status);
    char code[4];
    std::snprintf(code, sizeof code, "%03d", c.status);
    ExpectFatalMessage(run, code, c.file);
    if (std::string(c.folder == nullptr ? "" : c.folder) != "pointer.ndx") {
      EXPECT_EQ(ReadFile(dir.File("pointer.ndx")), "1\r\n");
    }
    if (c.read_only) {
      EXPECT_EQ(ReadFile(dir.File("auto.asc")), "old");
    }
  }
}

// A run short of handles that stops at the display file's creation leaves
// the display as it stood, absent or with its old text, since everything
// there that can fail comes first. The limits run from too few for a
// sanitized program's loader to enough for the whole run. The pointer is
// missing, so that the board's lock, which holds it open and runs short
// first, leaves the creation the first step to meet the limit.
TEST(RunSequenceTest, TooFewHandlesAtTheDisplaysCreationLeaveItAsItWas) {
  std::string creation;  // the check a display file that is a folder meets
  {
    ScopedTempDir dir;
    WriteBoard(dir, Board{});
    mkdir(dir.File("auto.asc").c_str(), 0755);
    creation = FatalLocation(RunDictumbox(dir.path()));
    ASSERT_NE(creation, "");
  }
  const struct {
    const char* name;
    const char* before;  // the display file's text, or none
  } kCases[] = {{"no display file yet", nullptr}, {"an old display", "old"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    bool reached = false;
    for (long limit = 3; limit <= 12; ++limit) {
      SCOPED_TRACE(limit);
      ScopedTempDir dir;
      WriteBoard(dir, Board{});
      unlink(dir.File("pointer.ndx").c_str());
      if (c.before != nullptr) WriteFile(dir.File("auto.asc"), c.before);
      ChildLimits limits;
      limits.open_file_limit = limit;
      RunResult run = RunDictumbox(dir.path(), {}, limits);
      if (FatalLocation(run) != creation) continue;
      reached = true;
      EXPECT_EQ(run.standard_output,
                "Runtime error 004 at " + creation + ".\r\n");
      if (c.before != nullptr) {
        EXPECT_EQ(ReadFile(dir.File("auto.asc")), c.before);
      } else {
        EXPECT_FALSE(FileExists(dir.File("auto.asc")));
      }
    }
    EXPECT_TRUE(reached) << "no limit stopped a run at " << creation;
  }
}

TEST(RunSequenceTest, MalformedPointerStopsWith106AndStaysForTheNextRun) {
  ScopedTempDir dir;
  Board board;
  board.pointer = "12abc\r\n";
  WriteBoard(dir, board);
  for (int run_number = 0; run_number < 2; ++run_number) {
    RunResult run = RunDictumbox(dir.path());
    EXPECT_EQ(run.status, 106);
    ExpectFatalMessage(run, "106", kQuoteCopyFile);
    EXPECT_EQ(ReadFile(dir.File("pointer.ndx")), "12abc\r\n");
    EXPECT_EQ(ReadFile(dir.File("auto.asc")), kHeaderAndSpacer);
  }
}

TEST(RunSequenceTest, NamesInAnotherCaseAreUsedForReadingAndWriting) {
  ScopedTempDir dir;
  WriteFile(dir.File("DIX.CFG"), "Header\r\n3\r\n");
  WriteFile(dir.File("QUOTES.BBS"), "A1\r\n*\r\nB1\r\n*\r\n");
  WriteFile(dir.File("Pointer.Ndx"), "1\r\n");
  WriteFile(dir.File("Auto.Asc"), "old");
  RunResult run = RunDictumbox(dir.path());
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(ReadFile(dir.File("Pointer.Ndx")), "3\r\n");
  EXPECT_EQ(ReadFile(dir.File("Auto.Asc")),
            std::string(kHeaderAndSpacer) + "^3A1\r\n  \r\n");
  EXPECT_FALSE(FileExists(dir.File("pointer.ndx")));
  EXPECT_FALSE(FileExists(dir.File("auto.asc")));
}

TEST(RunSequenceTest, TwoNamesInOtherCasesAreNeitherOfThem) {
  ScopedTempDir dir;
  WriteBoard(dir, Board{});
  unlink(dir.File("quotes.bbs").c_str());
  WriteFile(dir.File("QUOTES.BBS"), "X\r\n*\r\n");
  WriteFile(dir.File("Quotes.Bbs"), "Y\r\n*\r\n");
  EXPECT_EQ(RunDictumbox(dir.path()).status, 2);
}

// A file-size limit cuts the write of the display file or the pointer file
// short at a chosen length.
TEST(RunSequenceTest, ShortWritesStopWith101AndKeepWhatWasTaken) {
  // A display file of 2 + 4 + 140 * 4 + 140 * 2 bytes and more.
  std::string quotes;
  for (int i = 0; i < 140; ++i) quotes += "ab\r\n";
  quotes += "*\r\n";
  Board board;
  board.config = "\r\n3\r\n";
  board.quotes = quotes;
  for (long limit : {0L, 1L, 127L, 128L, 129L}) {
    SCOPED_TRACE(limit);
    ScopedTempDir dir;
    WriteBoard(dir, board);
    ChildLimits limits;
    limits.file_size_limit = limit;
    RunResult run = RunDictumbox(dir.path(), {}, limits);
    EXPECT_EQ(run.status, 101);
    EXPECT_EQ(ReadFile(dir.File("auto.asc")).size(),
              static_cast<size_t>(limit));
    EXPECT_EQ(ReadFile(dir.File("pointer.ndx")), "1\r\n")
        << "the display file's stop comes before the pointer moves";
  }
}

// The display file's last bytes reach the disk only when it is closed; a
// limit that they cross stops the run there, and the pointer, which is
// written after it, keeps its number.
TEST(RunSequenceTest, DisplayFileCutShortAtItsCloseKeepsThePointer) {
  ScopedTempDir dir;
  WriteBoard(dir, Board{});
  ChildLimits limits;
  limits.file_size_limit = 16;  // within the display file's one block
  RunResult run = RunDictumbox(dir.path(), {}, limits);
  EXPECT_EQ(run.status, 101);
  ExpectFatalMessage(run, "101", kRunSequenceFile);
  EXPECT_EQ(ReadFile(dir.File("auto.asc")).size(), 16u);
  EXPECT_EQ(ReadFile(dir.File("pointer.ndx")), "1\r\n");
}

// A display file the run has to make takes the group's and others' read
// and write bits of the pointer the SysOp set up, whatever the umask (never
// more: no execute, setuid or sticky bit; its owner may always rewrite it),
// so a board's group can still write what a run created; with no pointer
// to go by it takes 0666 less the umask, as any program's file would.
TEST(RunSequenceTest, CreatedFilesTakeThePointersBitsOrTheUmask) {
  const struct {
    int pointer_mode;  // -1: no pointer, and the run stops with 2
    int mask;
    unsigned display_mode;
  } kCases[] = {
      {0660, 022, 0660}, {0660, 077, 0660}, {0600, 002, 0600},
      {0644, 077, 0644}, {0444, 022, 0644}, {04775, 022, 0664},
      {-1, 002, 0664},   {-1, 022, 0644},   {-1, 077, 0600},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << "pointer " << std::oct << c.pointer_mode
                                    << ", umask " << c.mask);
    ScopedTempDir dir;
    WriteBoard(dir, Board{});
    if (c.pointer_mode < 0) {
      unlink(dir.File("pointer.ndx").c_str());
    } else {
      chmod(dir.File("pointer.ndx").c_str(),
            static_cast<mode_t>(c.pointer_mode));
    }
    ChildLimits limits;
    limits.file_mode_mask = c.mask;
    // A pointer its run may not write still has the display made first;
    // the run stops at the pointer's rewrite.
    bool may_write = geteuid() == 0 || (c.pointer_mode & S_IWUSR) != 0;
    ASSERT_EQ(RunDictumbox(dir.path(), {}, limits).status, c.pointer_mode < 0
                                                               ? 2
                                                           : may_write ? 0
                                                                       : 5);
    struct stat info;
    ASSERT_EQ(stat(dir.File("auto.asc").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, c.display_mode);
  }
}

TEST(RunSequenceTest, PointerWriteCutShortStopsWith101AndKeepsTheOldNumber) {
  // The display file goes to a device, which no file-size limit cuts, so
  // that the limit falls on the pointer: "29" would become "30" and a write
  // cut after one byte would leave "39"; a pointer of one byte, "9", that
  // grows to "10" and its line end, would be left "90" by a write cut at 2
  // bytes that is not cut back.
  const struct {
    const char* pointer;
    int lines_before;
    long limit;
  } kCases[] = {
      {"29\r\n", 28, 0}, {"29\r\n", 28, 1}, {"29\r\n", 28, 2},
      {"29\r\n", 28, 3}, {"9", 8, 2},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.pointer) + " limit " + std::to_string(c.limit));
    ScopedTempDir dir;
    Board board;
    board.config = "H\r\n3\r\n";
    board.quotes.clear();
    for (int i = 0; i < c.lines_before; ++i) board.quotes += "x\r\n";
    board.quotes += "*\r\ny\r\n*\r\n";
    board.pointer = c.pointer;
    WriteBoard(dir, board);
    ASSERT_EQ(symlink("/dev/null", dir.File("auto.asc").c_str()), 0);
    ChildLimits limits;
    limits.file_size_limit = c.limit;
    RunResult run = RunDictumbox(dir.path(), {}, limits);
    EXPECT_EQ(run.status, 101);
    EXPECT_EQ(ReadFile(dir.File("pointer.ndx")), c.pointer);
  }
}

TEST(RunSequenceTest, PointerThatMayNotBeWrittenStopsAndShowsTheSameQuoteNext) {
  // Root writes any file: it runs the case as "nobody" instead.
  bool as_root = geteuid() == 0;
  if (as_root && !HaveNobody())
    GTEST_SKIP() << "root, and no unprivileged user to run as";
  ScopedTempDir dir;
  WriteBoard(dir, Board{});
  chmod(dir.File("pointer.ndx").c_str(), 0444);
  chmod(dir.File("dix.cfg").c_str(), 0444);
  chmod(dir.File("quotes.bbs").c_str(), 0444);
  ChildLimits limits;
  limits.as_nobody = as_root;
  for (int run_number = 0; run_number < 2; ++run_number) {
    RunResult run = RunDictumbox(dir.path(), {}, limits);
    EXPECT_EQ(run.status, 5);
    ExpectFatalMessage(run, "005", kPointerAdvanceFile);
    EXPECT_EQ(ReadFile(dir.File("pointer.ndx")), "1\r\n");
    EXPECT_EQ(ReadFile(dir.File("auto.asc")),
              std::string(kHeaderAndSpacer) + "^3A1\r\n^3A2\r\n  \r\n");
  }
}

TEST(RunSequenceTest, WorkingFolderRemovedIsAMissingPath) {
  ScopedTempDir parent;
  std::string board = parent.File("board");
  ASSERT_EQ(mkdir(board.c_str(), 0755), 0);
  ChildLimits limits;
  limits.remove_folder = true;
  RunResult run = RunDictumbox(board, {}, limits);
  EXPECT_EQ(run.status, 3);
  // Creating auto.asc is the first step that meets the missing folder.
  ExpectFatalMessage(run, "003", kDisplayFileFile);
}

}  // namespace
}  // namespace rotation
