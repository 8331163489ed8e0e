// The real host of the platform this build is for: POSIX or Windows, each
// call defined in its -posix.cc or -win32.cc file, and what those files
// share among themselves. Each call is typed as the function of the same
// name in files.h, process.h and lock.h, which say what it does; only the
// host's table (host.cc) and these files call them.
#ifndef HOST_PLATFORM_H_
#define HOST_PLATFORM_H_

#include "host/file_handle.h"
#include "host/files.h"
#include "host/lock.h"
#include "host/process.h"

namespace host::platform {

decltype(host::OpenByName) OpenByName;
decltype(host::WriteAll) WriteAll;
decltype(host::ReadBlock) ReadBlock;
decltype(host::WriteBlockToDevice) WriteBlockToDevice;
decltype(host::PlaceAndLength) PlaceAndLength;
decltype(host::ReadAt) ReadAt;
decltype(host::MoveTo) MoveTo;
decltype(host::CutAt) CutAt;
decltype(host::SyncToDisk) SyncToDisk;
decltype(host::ReleaseHandle) ReleaseHandle;
decltype(host::ExpectName) ExpectName;
decltype(host::OpenExisting) OpenExisting;
decltype(host::HeldOpenElsewhere) HeldOpenElsewhere;
decltype(host::ModelNewFilesOn) ModelNewFilesOn;
decltype(host::IsSameFile) IsSameFile;
decltype(host::ShareOpenFile) ShareOpenFile;
decltype(host::OpenPastCaches) OpenPastCaches;
decltype(host::SharingOf) SharingOf;
// The failure code for the host's last error, which the lock reports too.
uint16_t CodeForLastError(bool writing);
// Closes every file the run still has open, passing nothing on: for a run
// that is done with its files but waits a while longer (for a key), during
// which another program must be able to open them as it could open a file
// no one holds. Windows only, where a file open for writing bars others.
void LetGoOfEveryFile();

decltype(host::KeepStandardHandlesOpen) KeepStandardHandlesOpen;
decltype(host::HoldEnds) HoldEnds;
decltype(host::ReleaseEnds) ReleaseEnds;
decltype(host::WriteToStandardOutput) WriteToStandardOutput;
decltype(host::WriteToStandardError) WriteToStandardError;
decltype(host::HoldOwnWindowOpen) HoldOwnWindowOpen;
[[noreturn]] decltype(host::EndProcess) EndProcess;
// The standard handles, kNoHandle when the program was started without one;
// the writes over them are the same on both real hosts (standard_writes.cc).
FileHandle StandardOutputHandle();
FileHandle StandardErrorHandle();

decltype(host::LockPointerByte) LockPointerByte;
decltype(host::LockFolder) LockFolder;
decltype(host::LetGoOfPointerLock) LetGoOfPointerLock;
decltype(host::LocksInThisKernel) LocksInThisKernel;
decltype(host::WarnNoBoardLock) WarnNoBoardLock;
decltype(host::WarnWhereLocksStayLocal) WarnWhereLocksStayLocal;
decltype(host::LetGoOfBoardAtOnce) LetGoOfBoardAtOnce;
decltype(host::MonotonicMilliseconds) MonotonicMilliseconds;

}  // namespace host::platform

#endif  // HOST_PLATFORM_H_
