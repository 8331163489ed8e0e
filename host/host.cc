// The host installed, every host call passed on to it, and the table of the
// platform's real host.
#include "host/host.h"

#include "host/platform.h"

namespace host {
namespace {

// Passes host calls through one shared value, so the same callers run on the real platform or on a
// host in memory. Each forwarder reads its table at the moment of the call, so a new Install takes
// effect from the very next one. Until the first Install the three table pointers are null and a
// forwarder would call through nothing. No result is checked or changed on the way: failure codes
// and out-parameters are the host's own.
Host installed = {};

// The platform:: prefix matters: a bare OpenByName here would name the forwarder below, which
// would then call itself for ever. An entry left out still compiles and stays null until something
// calls it.
const FileCalls kPlatformFiles = {
    .open_by_name = platform::OpenByName,
    .write_all = platform::WriteAll,
    .read_block = platform::ReadBlock,
    .write_block_to_device = platform::WriteBlockToDevice,
    .place_and_length = platform::PlaceAndLength,
    .read_at = platform::ReadAt,
    .move_to = platform::MoveTo,
    .cut_at = platform::CutAt,
    .sync_to_disk = platform::SyncToDisk,
    .release_handle = platform::ReleaseHandle,
    .expect_name = platform::ExpectName,
    .open_existing = platform::OpenExisting,
    .held_open_elsewhere = platform::HeldOpenElsewhere,
    .model_new_files_on = platform::ModelNewFilesOn,
    .is_same_file = platform::IsSameFile,
    .share_open_file = platform::ShareOpenFile,
    .open_past_caches = platform::OpenPastCaches,
    .sharing_of = platform::SharingOf,
};
const ProcessCalls kPlatformProcess = {
    .keep_standard_handles_open = platform::KeepStandardHandlesOpen,
    .hold_ends = platform::HoldEnds,
    .release_ends = platform::ReleaseEnds,
    .write_to_standard_output = platform::WriteToStandardOutput,
    .write_to_standard_error = platform::WriteToStandardError,
    .hold_own_window_open = platform::HoldOwnWindowOpen,
    .end_process = platform::EndProcess,
};
// These calls belong together: the platform's lock calls record what they hold, and
// let_go_of_board_at_once releases from that record.
const LockCalls kPlatformLock = {
    .lock_pointer_byte = platform::LockPointerByte,
    .lock_folder = platform::LockFolder,
    .let_go_of_pointer_lock = platform::LetGoOfPointerLock,
    .locks_in_this_kernel = platform::LocksInThisKernel,
    .warn_no_board_lock = platform::WarnNoBoardLock,
    .warn_where_locks_stay_local = platform::WarnWhereLocksStayLocal,
    .let_go_of_board_at_once = platform::LetGoOfBoardAtOnce,
    .monotonic_milliseconds = platform::MonotonicMilliseconds,
};

}  // namespace

// Copies the three pointers and the bound, not the tables, so a temporary Host will do but its
// tables must outlive every later call.
void Install(const Host& host) { installed = host; }

// Only builds the value; nothing changes until it is passed to Install. The tables have static
// storage, so the pointers stay good for the whole run.
Host PlatformHost() {
  return {&kPlatformFiles, &kPlatformProcess, &kPlatformLock,
          kLongestLockWaitMilliseconds};
}

// Nothing here enforces the bound: the lock calls below pass on whatever milliseconds they are
// given.
int LongestBoardWait() { return installed.longest_board_wait; }

uint16_t OpenByName(const char* name, Access access, FileHandle* handle,
                    bool* is_device) {
  return installed.files->open_by_name(name, access, handle, is_device);
}

uint16_t WriteAll(FileHandle handle, const uint8_t* bytes, int count,
                  int* taken) {
  return installed.files->write_all(handle, bytes, count, taken);
}

uint16_t ReadBlock(FileHandle handle, uint8_t* bytes, int capacity,
                   int* delivered) {
  return installed.files->read_block(handle, bytes, capacity, delivered);
}

uint16_t WriteBlockToDevice(FileHandle handle, const uint8_t* bytes,
                            int count) {
  return installed.files->write_block_to_device(handle, bytes, count);
}

uint16_t PlaceAndLength(FileHandle handle, int64_t* place, int64_t* length) {
  return installed.files->place_and_length(handle, place, length);
}

uint16_t ReadAt(FileHandle handle, int64_t place, uint8_t* bytes, int count,
                int* delivered) {
  return installed.files->read_at(handle, place, bytes, count, delivered);
}

uint16_t MoveTo(FileHandle handle, int64_t place) {
  return installed.files->move_to(handle, place);
}

uint16_t CutAt(FileHandle handle, int64_t length) {
  return installed.files->cut_at(handle, length);
}

uint16_t SyncToDisk(FileHandle handle) {
  return installed.files->sync_to_disk(handle);
}

uint16_t ReleaseHandle(FileHandle handle) {
  return installed.files->release_handle(handle);
}

// On POSIX a new name makes the folder be read again and a ninth is dropped, so names are best
// announced before the first open.
void ExpectName(const char* name) { installed.files->expect_name(name); }

uint16_t OpenExisting(const char* name, Access access, FileHandle* handle) {
  return installed.files->open_existing(name, access, handle);
}

bool HeldOpenElsewhere(const char* name, Access access, int milliseconds) {
  return installed.files->held_open_elsewhere(name, access, milliseconds);
}

void ModelNewFilesOn(FileHandle file) {
  installed.files->model_new_files_on(file);
}

uint16_t IsSameFile(FileHandle one, FileHandle other, bool* same) {
  return installed.files->is_same_file(one, other, same);
}

uint16_t ShareOpenFile(FileHandle file, FileHandle* copy) {
  return installed.files->share_open_file(file, copy);
}

uint16_t OpenPastCaches(FileHandle file, const char* name, FileHandle* fresh) {
  return installed.files->open_past_caches(file, name, fresh);
}

uint16_t SharingOf(FileHandle handle, Sharing* sharing) {
  return installed.files->sharing_of(handle, sharing);
}

void KeepStandardHandlesOpen() {
  installed.process->keep_standard_handles_open();
}

void HoldEnds() { installed.process->hold_ends(); }

void ReleaseEnds() { installed.process->release_ends(); }

uint16_t WriteToStandardOutput(const char* bytes, size_t count) {
  return installed.process->write_to_standard_output(bytes, count);
}

void WriteToStandardError(const char* bytes, size_t count) {
  installed.process->write_to_standard_error(bytes, count);
}

void HoldOwnWindowOpen(int status) {
  installed.process->hold_own_window_open(status);
}

void EndProcess(int status) {
  // A host whose end_process came back would run into undefined behaviour, not return to the
  // caller.
  installed.process->end_process(status);
  // Every host's end leaves the run for good.
  __builtin_unreachable();
}

// A return of 0 does not mean the lock was won: a held lock also gives 0, with kHeldElsewhere in
// *outcome. The POSIX host may turn *wait to kTries, so the same variable should go into each
// further try. *not_kept is written only on some failures and needs a value beforehand.
uint16_t LockPointerByte(FileHandle pointer, bool shared, int milliseconds,
                         LockWait* wait, LockOutcome* outcome, bool* not_kept) {
  return installed.lock->lock_pointer_byte(pointer, shared, milliseconds, wait,
                                           outcome, not_kept);
}

// May also return 0 with kFolderUnreadable, where the POSIX host is not permitted to open the
// folder.
uint16_t LockFolder(int milliseconds, LockWait* wait, LockOutcome* outcome,
                    bool* not_kept) {
  return installed.lock->lock_folder(milliseconds, wait, outcome, not_kept);
}

// Releases the handle as well as the lock, so the caller must not pass it to ReleaseHandle
// afterwards.
void LetGoOfPointerLock(FileHandle pointer) {
  installed.lock->let_go_of_pointer_lock(pointer);
}

bool LocksInThisKernel(FileHandle file) {
  return installed.lock->locks_in_this_kernel(file);
}

void WarnNoBoardLock(bool folder_unreadable) {
  installed.lock->warn_no_board_lock(folder_unreadable);
}

void WarnWhereLocksStayLocal() {
  installed.lock->warn_where_locks_stay_local();
}

void LetGoOfBoardAtOnce() { installed.lock->let_go_of_board_at_once(); }

// Only differences between two readings mean anything. In memory the clock moves by waits alone,
// so a loop that polls it without waiting would never end.
int64_t MonotonicMilliseconds() {
  return installed.lock->monotonic_milliseconds();
}

}  // namespace host
