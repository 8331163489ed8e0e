// Runs of the rotation inside the test process, every room set back
// between them as a new process would find it.
#include "tests/in_process_run.h"

#include <filesystem>

#include "console/console.h"
#include "console/terminal.h"
#include "rotation/run_sequence.h"
#include "streams/text_stream.h"

namespace testing_support {
namespace {

namespace memory = host::memory;

// Each room sets its own state back.
void SetEveryRoomBack() {
  memory::ResetFiles();
  memory::ResetProcess();
  memory::ResetLock();
  streams::ResetStreams();
  console::ResetConsole();
  rotation::ResetRotation();
}

}  // namespace

// Seeds the in-memory host with files, runs the rotation to its end and puts the files it leaves
// back into the same map, so files is both input and result.
RunResult RunInProcess(std::map<std::string, std::string>& files,
                       const HostSetting& setting) {
  host::Host in_memory = host::MemoryHost();
  in_memory.longest_board_wait = setting.longest_board_wait;
  host::Install(in_memory);
  console::InstallTerminal(console::memory::kTerminal);
  // Comes before the files, holds and faults are set up, since those are part of the state being
  // set back.
  SetEveryRoomBack();
  memory::Files() = files;
  memory::HoldBoardElsewhere(setting.board_held_elsewhere);
  memory::EndBoardHoldAt(setting.board_free_at);
  if (setting.held_open != nullptr)
    memory::HoldFileOpenUntil(setting.held_open, setting.file_free_at);
  if (const HostFault* fault = setting.fault)
    memory::FailCall(fault->call, fault->occurrence, fault->code);
  RunResult result;
  result.status = memory::RunToItsEnd(rotation::RunSequence);
  result.standard_output = memory::StandardOutput();
  // The whole map is replaced, so it also shows files the run added or removed.
  files = memory::Files();
  return result;
}

// Carries a real directory through an in-memory run: its regular files are loaded under their bare
// names, subdirectories are left out, and what the run leaves is written back to dir.
RunResult RunRotation(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.is_regular_file())
      files[entry.path().filename().string()] = ReadFile(entry.path().string());
  }
  RunResult result = RunInProcess(files);
  for (const auto& [name, bytes] : files) WriteFile(dir + "/" + name, bytes);
  return result;
}

}  // namespace testing_support
