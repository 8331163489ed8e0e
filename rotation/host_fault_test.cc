// Every host call of a run made to fail in turn, at each of its
// occurrences, on the in-memory host: the run stops with the call's code
// and its message, or the failure did not matter, and the board is never
// left broken.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "host/failure_codes.h"
#include "tests/in_process_run.h"

namespace rotation {
namespace {

using host::memory::Call;
using testing_support::HostFault;
using testing_support::RunInProcess;
using testing_support::RunResult;

using Files = std::map<std::string, std::string>;

struct BoardCase {
  const char* name;
  Files files;
};

const BoardCase kBoards[] = {
    {"typical",
     {{"dix.cfg", "Header\r\n3\r\n"},
      {"quotes.bbs", "A1\r\nA2\r\n*\r\nB1\r\n*\r\n"},
      {"pointer.ndx", "1\r\n"},
      {"auto.asc", "an earlier run's display\r\n"}}},
    {"first run",
     {{"dix.cfg", "Header\r\n3\r\n"},
      {"quotes.bbs", "A1\r\nA2\r\n*\r\nB1\r\n*\r\n"},
      {"pointer.ndx", "1\r\n"}}},
    {"past the end",
     {{"dix.cfg", "Header\r\n3\r\n"},
      {"quotes.bbs", "A1\r\n*\r\n"},
      // Longer than the "1" written back, so that a write cut short leaves
      // another number unless the old bytes are put back.
      {"pointer.ndx", "99\r\n"}}},
};

// Each call with a code its host could report for it.
const struct {
  Call call;
  const char* name;
  uint16_t code;
} kCalls[] = {
    {Call::kOpenByName, "open", host::kAccessDenied},
    {Call::kWriteAll, "write", host::kDiskFull},
    {Call::kReadBlock, "read", host::kReadFault},
    {Call::kWriteBlockToDevice, "device write", host::kWriteFault},
    {Call::kPlaceAndLength, "place", host::kGeneralFailure},
    {Call::kReadAt, "read at", host::kReadFault},
    {Call::kMoveTo, "move", host::kGeneralFailure},
    {Call::kCutAt, "cut", host::kWriteFault},
    {Call::kSyncToDisk, "sync", host::kWriteFault},
    {Call::kReleaseHandle, "release", host::kWriteFault},
    {Call::kLockBoard, "lock", host::kAccessDenied},
};

// The number a run reads from a pointer file: its first word.
std::string FirstToken(const std::string& bytes) {
  size_t start = 0;
  while (start < bytes.size() && static_cast<uint8_t>(bytes[start]) <= ' ')
    ++start;
  size_t end = start;
  while (end < bytes.size() && static_cast<uint8_t>(bytes[end]) > ' ') ++end;
  return bytes.substr(start, end - start);
}

TEST(HostFaultTest, EveryFailedCallStopsTheRunOrLeavesTheBoardAsAWholeRun) {
  std::set<std::string> stopping_calls;
  for (const BoardCase& board : kBoards) {
    Files reference = board.files;
    ASSERT_EQ(RunInProcess(reference).status, 0) << board.name;
    std::set<std::string> ignored;
    int made[host::memory::kCallKinds];
    for (int kind = 0; kind < host::memory::kCallKinds; ++kind)
      made[kind] = host::memory::CallsMade(static_cast<Call>(kind));
    for (const auto& call : kCalls) {
      for (int k = 1; k <= made[static_cast<int>(call.call)]; ++k) {
        SCOPED_TRACE(std::string(board.name) + ": " + call.name + " #" +
                     std::to_string(k));
        Files files = board.files;
        HostFault fault{call.call, k, call.code};
        RunResult run = RunInProcess(files, {.fault = &fault});
        EXPECT_EQ(host::memory::EndsHeld(), 0);
        if (run.status == 0) {
          ignored.insert(std::string(call.name) + " #" + std::to_string(k));
          EXPECT_EQ(files, reference);
          continue;
        }
        stopping_calls.insert(call.name);
        ASSERT_EQ(run.status, call.code);
        char message[32];
        std::snprintf(message, sizeof message, "Runtime error %03u at ",
                      call.code);
        EXPECT_EQ(run.standard_output.rfind(message, 0), 0u)
            << run.standard_output;
        std::string pointer = FirstToken(files["pointer.ndx"]);
        if (pointer == FirstToken(reference["pointer.ndx"])) {
          EXPECT_EQ(files["auto.asc"], reference["auto.asc"]);
        } else {
          EXPECT_EQ(pointer, FirstToken(board.files.at("pointer.ndx")));
        }
      }
    }
    // The only failures a run goes on after: the commit's look at the
    // pointer's old bytes; the release of the three files it read (the
    // pointer before its rewrite, the configuration and the quotes); and
    // the lock's look at the file now named pointer.ndx, which needs no
    // more than a read (its write open failing) and whose handle is then
    // let go.
    EXPECT_EQ(ignored,
              (std::set<std::string>{"open #2", "read at #1", "release #1",
                                     "release #2", "release #5", "release #6"}))
        << board.name;
  }
  // A failure of each of these is the run's failure, at some occurrence; the
  // others are made only after another failure or ignored by design.
  EXPECT_EQ(stopping_calls,
            (std::set<std::string>{"open", "write", "read", "place", "move",
                                   "cut", "sync", "release", "lock"}));
}

}  // namespace
}  // namespace rotation
