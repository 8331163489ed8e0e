// The in-memory host the tests install in place of a real one, so that a
// run happens inside the test process and returns to it: its files, its
// standard output, its lock, and a host call made to fail on purpose.
#ifndef HOST_MEMORY_H_
#define HOST_MEMORY_H_

#include <cstdint>
#include <map>
#include <string>

#include "host/host.h"

namespace host {

// The calls below, as one host to install.
Host MemoryHost();

}  // namespace host

namespace host::memory {

// Each idea's calls, from its own file.
extern const FileCalls kFileCalls;
extern const ProcessCalls kProcessCalls;
extern const LockCalls kLockCalls;

// Makes the run, which ends by the host's end of the process: that end
// returns here, with the status it was given. The program allocates
// nothing while it runs, so that no frame it leaves holds anything to let
// go of.
int RunToItsEnd(void (*run)());

// Every host call a run makes that can fail.
enum class Call : uint8_t {
  kOpenByName,
  kWriteAll,
  kReadBlock,
  kWriteBlockToDevice,
  kPlaceAndLength,
  kReadAt,
  kMoveTo,
  kCutAt,
  kSyncToDisk,
  kReleaseHandle,
  kLockBoard,
};
constexpr int kCallKinds = static_cast<int>(Call::kLockBoard) + 1;

// The files by name, as a run leaves them.
std::map<std::string, std::string>& Files();
// The occurrence-th call of the kind (counted from 1) fails with the code
// instead of doing anything.
void FailCall(Call call, int occurrence, uint16_t code);
int CallsMade(Call call);
// Counts a call of the kind; the code planned for this occurrence, or 0.
uint16_t CountCall(Call call);
// No file, no open handle, no failure planned and no call counted.
void ResetFiles();

const std::string& StandardOutput();
const std::string& StandardError();
// How many holds of the ends are not yet released.
int EndsHeld();
// Nothing written yet and no end held.
void ResetProcess();

// Another run holds the board's lock, or none does; a wait for it passes
// in the tests' own time, and the milliseconds it lasted add up here.
void HoldBoardElsewhere(bool held);
int MillisecondsPaused();
// Holds that let go of themselves once the tests' time reaches the
// milliseconds given (never where negative): another run's of the board,
// and another program's of one file, held open without the sharing a run
// needs (Windows' sharing modes).
void EndBoardHoldAt(int milliseconds);
void HoldFileOpenUntil(const std::string& name, int milliseconds);
// The files' answer for that file: true while it still holds after a wait
// of about milliseconds, which passes in the tests' time.
bool FileHeldOpen(const char* name, int milliseconds);
void ResetLock();

}  // namespace host::memory

#endif  // HOST_MEMORY_H_
