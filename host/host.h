// The host as one table of calls, chosen at run time: the program installs
// its platform's real host as it starts, and the tests install the host in
// memory over the very same rooms.
#ifndef HOST_HOST_H_
#define HOST_HOST_H_

#include "host/files.h"
#include "host/lock.h"
#include "host/process.h"

namespace host {

// Each idea's calls, typed and named as the functions of files.h,
// process.h and lock.h, which pass every call on to the host installed.
struct FileCalls {
  decltype(OpenByName)* open_by_name;
  decltype(WriteAll)* write_all;
  decltype(ReadBlock)* read_block;
  decltype(WriteBlockToDevice)* write_block_to_device;
  decltype(PlaceAndLength)* place_and_length;
  decltype(ReadAt)* read_at;
  decltype(MoveTo)* move_to;
  decltype(CutAt)* cut_at;
  decltype(SyncToDisk)* sync_to_disk;
  decltype(ReleaseHandle)* release_handle;
  decltype(ExpectName)* expect_name;
  decltype(OpenExisting)* open_existing;
  decltype(HeldOpenElsewhere)* held_open_elsewhere;
  decltype(ModelNewFilesOn)* model_new_files_on;
  decltype(IsSameFile)* is_same_file;
  decltype(ShareOpenFile)* share_open_file;
  decltype(OpenPastCaches)* open_past_caches;
  decltype(SharingOf)* sharing_of;
};
struct ProcessCalls {
  decltype(KeepStandardHandlesOpen)* keep_standard_handles_open;
  decltype(HoldEnds)* hold_ends;
  decltype(ReleaseEnds)* release_ends;
  decltype(WriteToStandardOutput)* write_to_standard_output;
  decltype(WriteToStandardError)* write_to_standard_error;
  decltype(HoldOwnWindowOpen)* hold_own_window_open;
  // Never returns.
  decltype(EndProcess)* end_process;
};
struct LockCalls {
  decltype(LockPointerByte)* lock_pointer_byte;
  decltype(LockFolder)* lock_folder;
  decltype(LetGoOfPointerLock)* let_go_of_pointer_lock;
  decltype(LocksInThisKernel)* locks_in_this_kernel;
  decltype(WarnNoBoardLock)* warn_no_board_lock;
  decltype(WarnWhereLocksStayLocal)* warn_where_locks_stay_local;
  decltype(LetGoOfBoardAtOnce)* let_go_of_board_at_once;
  decltype(MonotonicMilliseconds)* monotonic_milliseconds;
};

struct Host {
  const FileCalls* files;
  const ProcessCalls* process;
  const LockCalls* lock;
  // How long a run waits for a board that another run holds, in the
  // host's milliseconds (kLongestLockWaitMilliseconds on a real host); the
  // tests' own program installs a shorter bound, so that a test of it need
  // not sit through it.
  int longest_board_wait;
};

// Every call of files.h, process.h and lock.h goes to the host installed
// last; a program installs one before its first call.
void Install(const Host& host);
// The real host of the platform the program is built for.
Host PlatformHost();
// The installed host's bound on the wait for the board.
int LongestBoardWait();

}  // namespace host

#endif  // HOST_HOST_H_
