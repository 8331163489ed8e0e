// Win32 files behind the text streams: opening by name without following
// another user's reparse points, block reads and writes, putting files on
// disk, and Windows' errors as the stream failure codes.
#include <windows.h>
// windows.h first: aclapi.h builds on it.
#include <aclapi.h>

#include <cstdio>
#include <initializer_list>

#include "host/failure_codes.h"
#include "host/files.h"
#include "host/platform.h"

namespace host::platform {
namespace {

// Windows reports a drive's critical errors as these, in the PC's order:
// write-protected (19) to general failure (31) are 150 to 162.
constexpr DWORD kFirstCriticalError = ERROR_WRITE_PROTECT;
constexpr DWORD kLastCriticalError = ERROR_GEN_FAILURE;
constexpr DWORD kShareAll =
    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr int kLongestPath = 1024;
// How often a file another program holds open is tried again.
constexpr DWORD kHoldStepMilliseconds = 1;

HANDLE Win(FileHandle handle) { return reinterpret_cast<HANDLE>(handle); }

// The files the run has open, so that a run about to wait for a person can
// let go of them all; a run never has more than a handful.
constexpr int kMostOpenFiles = 16;
struct Win32Files {
  HANDLE open[kMostOpenFiles] = {};
};
Win32Files state;

FileHandle Remember(HANDLE file) {
  for (HANDLE& slot : state.open) {
    if (slot == nullptr) {
      slot = file;
      break;
    }
  }
  return reinterpret_cast<FileHandle>(file);
}

void Forget(HANDLE file) {
  for (HANDLE& slot : state.open) {
    if (slot == file) slot = nullptr;
  }
}

uint16_t CodeForError(DWORD error) {
  if (error >= kFirstCriticalError && error <= kLastCriticalError)
    return static_cast<uint16_t>(kWriteProtected +
                                 (error - kFirstCriticalError));
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
      return kFileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH:
    case ERROR_DIRECTORY:
      return kPathNotFound;
    case ERROR_TOO_MANY_OPEN_FILES:
      return kNoFreeHandle;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_PIPE_BUSY:
      return kAccessDenied;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return kDiskFull;
    default:
      return kGeneralFailure;
  }
}

uint16_t LastCode() { return CodeForError(GetLastError()); }

// A reparse point (a symbolic link, a junction) is followed only when it
// belongs to the user running the program or to the machine's
// administrators; another user's could point an administrator's run at any
// file at all.
bool OwnerIsTrusted(HANDLE link) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(link, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner,
                      nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
    return false;
  bool trusted = IsWellKnownSid(owner, WinBuiltinAdministratorsSid) ||
                 IsWellKnownSid(owner, WinLocalSystemSid);
  HANDLE token = nullptr;
  if (!trusted && OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
    alignas(TOKEN_USER) BYTE buffer[256];
    DWORD length = 0;
    if (GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &length))
      trusted =
          EqualSid(owner, reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid);
    CloseHandle(token);
  }
  LocalFree(descriptor);
  return trusted;
}

// True when the name is another user's reparse point.
bool IsOthersReparsePoint(const char* name) {
  HANDLE link = CreateFileA(
      name, READ_CONTROL | FILE_READ_ATTRIBUTES, kShareAll, nullptr,
      OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
      nullptr);
  if (link == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  bool others = GetFileInformationByHandle(link, &info) &&
                (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
                !OwnerIsTrusted(link);
  CloseHandle(link);
  return others;
}

}  // namespace

namespace {

DWORD Wanted(Access access) {
  if (access == Access::kEmpty) return GENERIC_WRITE;
  // The old bytes are read back if a commit falls short.
  if (access == Access::kInPlace) return GENERIC_READ | GENERIC_WRITE;
  return GENERIC_READ;
}

uint16_t Open(const char* name, Access access, bool may_create,
              FileHandle* handle, bool* is_device) {
  if (IsOthersReparsePoint(name)) return kAccessDenied;
  DWORD disposition =
      access != Access::kRead && may_create ? OPEN_ALWAYS : OPEN_EXISTING;
  HANDLE file = CreateFileA(name, Wanted(access), kShareAll, nullptr,
                            disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return LastCode();
  // A stream reads nothing but a file on a disk: CON, a pipe or a serial
  // port could hold the run for ever or feed it without end. A character
  // device (NUL, CON) takes a display file.
  DWORD type = GetFileType(file);
  bool readable = type == FILE_TYPE_DISK;
  bool writable = readable || (type == FILE_TYPE_CHAR && may_create);
  if (!(access == Access::kRead ? readable : writable)) {
    CloseHandle(file);
    return kAccessDenied;
  }
  *is_device = type == FILE_TYPE_CHAR;
  if (access == Access::kEmpty && !*is_device && !SetEndOfFile(file)) {
    uint16_t code = LastCode();
    CloseHandle(file);
    return code;
  }
  *handle = Remember(file);
  return kNoFailure;
}

}  // namespace

uint16_t OpenByName(const char* name, Access access, FileHandle* handle,
                    bool* is_device) {
  return Open(name, access, access != Access::kRead, handle, is_device);
}

uint16_t OpenExisting(const char* name, Access access, FileHandle* handle) {
  bool is_device = false;
  return Open(name, access, false, handle, &is_device);
}

bool HeldOpenElsewhere(const char* name, Access access, int milliseconds) {
  // Another user's link is refused when the run opens it, not opened here.
  if (IsOthersReparsePoint(name)) return false;
  ULONGLONG until = GetTickCount64() + static_cast<ULONGLONG>(milliseconds);
  for (;;) {
    HANDLE file = CreateFileA(name, Wanted(access), kShareAll, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      CloseHandle(file);
      return false;
    }
    if (GetLastError() != ERROR_SHARING_VIOLATION) return false;
    if (GetTickCount64() >= until) return true;
    Sleep(kHoldStepMilliseconds);
  }
}

uint16_t CodeForLastError(bool) { return LastCode(); }

uint16_t ReadBlock(FileHandle handle, uint8_t* bytes, int capacity,
                   int* delivered) {
  DWORD got = 0;
  *delivered = 0;
  if (!ReadFile(Win(handle), bytes, static_cast<DWORD>(capacity), &got,
                nullptr)) {
    DWORD error = GetLastError();
    return error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE
               ? kNoFailure
               : CodeForError(error);
  }
  *delivered = static_cast<int>(got);
  return kNoFailure;
}

uint16_t WriteAll(FileHandle handle, const uint8_t* bytes, int count,
                  int* taken) {
  *taken = 0;
  while (*taken < count) {
    DWORD now = 0;
    if (!WriteFile(Win(handle), bytes + *taken,
                   static_cast<DWORD>(count - *taken), &now, nullptr))
      return LastCode();
    if (now == 0) return kDiskFull;
    *taken += static_cast<int>(now);
  }
  return kNoFailure;
}

uint16_t WriteBlockToDevice(FileHandle handle, const uint8_t* bytes,
                            int count) {
  DWORD taken = 0;
  if (!WriteFile(Win(handle), bytes, static_cast<DWORD>(count), &taken,
                 nullptr))
    return LastCode();
  return kNoFailure;
}

uint16_t PlaceAndLength(FileHandle handle, int64_t* place, int64_t* length) {
  LARGE_INTEGER at = {}, size = {};
  if (!SetFilePointerEx(Win(handle), {}, &at, FILE_CURRENT) ||
      !GetFileSizeEx(Win(handle), &size))
    return LastCode();
  *place = at.QuadPart;
  *length = size.QuadPart;
  return kNoFailure;
}

uint16_t ReadAt(FileHandle handle, int64_t place, uint8_t* bytes, int count,
                int* delivered) {
  *delivered = 0;
  LARGE_INTEGER here = {};
  if (!SetFilePointerEx(Win(handle), {}, &here, FILE_CURRENT))
    return LastCode();
  OVERLAPPED at = {};
  at.Offset = static_cast<DWORD>(place & 0xFFFFFFFF);
  at.OffsetHigh = static_cast<DWORD>(place >> 32);
  DWORD got = 0;
  bool read =
      ReadFile(Win(handle), bytes, static_cast<DWORD>(count), &got, &at) != 0;
  DWORD error = GetLastError();
  // A read at a place moves a synchronous handle: it goes back.
  SetFilePointerEx(Win(handle), here, nullptr, FILE_BEGIN);
  if (!read && error != ERROR_HANDLE_EOF) return CodeForError(error);
  *delivered = read ? static_cast<int>(got) : 0;
  return kNoFailure;
}

uint16_t MoveTo(FileHandle handle, int64_t place) {
  LARGE_INTEGER at = {};
  at.QuadPart = place;
  return SetFilePointerEx(Win(handle), at, nullptr, FILE_BEGIN) ? kNoFailure
                                                                : LastCode();
}

uint16_t CutAt(FileHandle handle, int64_t length) {
  LARGE_INTEGER here = {}, at = {};
  at.QuadPart = length;
  if (!SetFilePointerEx(Win(handle), {}, &here, FILE_CURRENT) ||
      !SetFilePointerEx(Win(handle), at, nullptr, FILE_BEGIN) ||
      !SetEndOfFile(Win(handle)))
    return LastCode();
  SetFilePointerEx(Win(handle), here, nullptr, FILE_BEGIN);
  return kNoFailure;
}

uint16_t SyncToDisk(FileHandle handle) {
  if (FlushFileBuffers(Win(handle))) return kNoFailure;
  DWORD error = GetLastError();
  // A device such as NUL has nothing to flush.
  return error == ERROR_INVALID_HANDLE || error == ERROR_INVALID_FUNCTION
             ? kNoFailure
             : CodeForError(error);
}

uint16_t ReleaseHandle(FileHandle handle) {
  Forget(Win(handle));
  return CloseHandle(Win(handle)) ? kNoFailure : LastCode();
}

void LetGoOfEveryFile() {
  for (HANDLE& slot : state.open) {
    if (slot != nullptr) CloseHandle(slot);
    slot = nullptr;
  }
}

uint16_t IsSameFile(FileHandle one, FileHandle other, bool* same) {
  BY_HANDLE_FILE_INFORMATION first, second;
  if (!GetFileInformationByHandle(Win(one), &first) ||
      !GetFileInformationByHandle(Win(other), &second))
    return CodeForLastError(false);
  *same = first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
          first.nFileIndexHigh == second.nFileIndexHigh &&
          first.nFileIndexLow == second.nFileIndexLow;
  return kNoFailure;
}

// Windows keeps who may write a file in its access lists, not in bits.
uint16_t SharingOf(FileHandle, Sharing* sharing) {
  *sharing = {false, 0, 0};
  return kNoFailure;
}

uint16_t ShareOpenFile(FileHandle file, FileHandle* copy) {
  HANDLE shared = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), Win(file), GetCurrentProcess(),
                       &shared, 0, FALSE, DUPLICATE_SAME_ACCESS))
    return CodeForLastError(false);
  *copy = Remember(shared);
  return kNoFailure;
}

// A share's client caches only while the server's oplock lets it, and
// the server breaks that lock before another client writes: the held
// file's own handle serves.
uint16_t OpenPastCaches(FileHandle, const char*, FileHandle* fresh) {
  *fresh = kNoHandle;
  return kNoFailure;
}

// A new file inherits its folder's access list, which is what the nodes'
// accounts share on Windows.
void ModelNewFilesOn(FileHandle) {}

// Windows' names ignore case by themselves.
void ExpectName(const char*) {}

}  // namespace host::platform
