// POSIX files behind the text streams once opened: block reads and writes,
// reading at a place, cutting, putting files on disk, and the mapping of
// errno onto the stream failure codes.
#include "host/files-posix.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "host/descriptor-posix.h"
#include "host/failure_codes.h"
#include "host/files.h"
#include "host/platform.h"
#include "host/retrying-posix.h"

namespace host::platform {
namespace {

// Reads that pass the caches (O_DIRECT) must come into memory, and from a
// place in the file, aligned to the device's blocks: this covers them all.
constexpr int kDirectBlock = 4096;

// The one handle read past the caches (the pointer, once the run has its
// turn), and the aligned buffer its reads come through.
struct DirectReads {
  int handle = -1;
  alignas(kDirectBlock) uint8_t block[kDirectBlock];
};
DirectReads direct;

// Reads the block that holds the handle's place and hands on the part of it
// from there; a file system that refuses the aligned read after all is
// read through its caches from then on.
ssize_t ReadDirect(int handle, uint8_t* bytes, size_t capacity) {
  off_t place = lseek(handle, 0, SEEK_CUR);
  if (place < 0) return -1;
  off_t start = place - place % kDirectBlock;
  ssize_t got = pread(handle, direct.block, kDirectBlock, start);
  if (got < 0 && errno == EINVAL) {
    direct.handle = -1;
    int flags = fcntl(handle, F_GETFL);
    if (flags >= 0) fcntl(handle, F_SETFL, flags & ~O_DIRECT);
    return read(handle, bytes, capacity);
  }
  if (got < 0) return -1;
  ssize_t from = place - start;
  ssize_t count = got > from ? got - from : 0;
  if (static_cast<size_t>(count) > capacity)
    count = static_cast<ssize_t>(capacity);
  std::memcpy(bytes, direct.block + from, static_cast<size_t>(count));
  if (lseek(handle, place + count, SEEK_SET) < 0) return -1;
  return count;
}

}  // namespace

uint16_t CodeForErrno(int error, Direction direction) {
  switch (error) {
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
      return kPathNotFound;
    case EMFILE:
    case ENFILE:
      return kNoFreeHandle;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ENXIO:  // a FIFO with no reader, a socket
      return kAccessDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDiskFull;
    case EROFS:
      return kWriteProtected;
    case EIO:
      return direction == Direction::kReading ? kReadFault : kWriteFault;
    default:
      return kGeneralFailure;
  }
}

uint16_t OpenByName(const char* name, Access access, FileHandle* handle,
                    bool* is_device) {
  Descriptor file;
  uint16_t code = OpenRefusingPlantedFiles(MatchIgnoringCase(name), access,
                                           access != Access::kRead, &file);
  if (code != kNoFailure) return code;
  struct stat info;
  if (Retrying([&] { return fstat(file.get(), &info); }) != 0)
    return CodeForErrno(errno, DirectionOf(access));
  *is_device = S_ISCHR(info.st_mode);
  *handle = file.release();
  return kNoFailure;
}

uint16_t OpenExisting(const char* name, Access access, FileHandle* handle) {
  Descriptor file;
  uint16_t code =
      OpenRefusingPlantedFiles(MatchIgnoringCase(name), access, false, &file);
  if (code != kNoFailure) return code;
  // A device under the name is no board file to hold; a read refuses it.
  struct stat info;
  if (Retrying([&] { return fstat(file.get(), &info); }) != 0 ||
      !S_ISREG(info.st_mode))
    return kAccessDenied;
  *handle = file.release();
  return kNoFailure;
}

// A file here bars no other opener.
bool HeldOpenElsewhere(const char*, Access, int) { return false; }

uint16_t CodeForLastError(bool writing) {
  return CodeForErrno(errno,
                      writing ? Direction::kWriting : Direction::kReading);
}

uint16_t IsSameFile(FileHandle one, FileHandle other, bool* same) {
  struct stat first, second;
  if (Retrying([&] { return fstat(static_cast<int>(one), &first); }) != 0 ||
      Retrying([&] { return fstat(static_cast<int>(other), &second); }) != 0)
    return CodeForLastError(false);
  *same = SameFile(first, second);
  return kNoFailure;
}

uint16_t SharingOf(FileHandle file, Sharing* sharing) {
  struct stat info;
  if (Retrying([&] { return fstat(static_cast<int>(file), &info); }) != 0)
    return CodeForLastError(false);
  *sharing = {true, static_cast<uint32_t>(info.st_mode & 07777),
              static_cast<int64_t>(info.st_gid)};
  return kNoFailure;
}

uint16_t ShareOpenFile(FileHandle file, FileHandle* copy) {
  int fd = Retrying(
      [&] { return fcntl(static_cast<int>(file), F_DUPFD_CLOEXEC, 0); });
  if (fd < 0) return CodeForLastError(false);
  *copy = fd;
  return kNoFailure;
}

uint16_t OpenPastCaches(FileHandle file, const char* name, FileHandle* fresh) {
  *fresh = kNoHandle;
  FileHandle opened = kNoHandle;
  uint16_t code = platform::OpenExisting(name, Access::kRead, &opened);
  bool same = false;
  if (code == kNoFailure) code = platform::IsSameFile(file, opened, &same);
  if (code != kNoFailure || !same) {
    if (opened != kNoHandle) close(static_cast<int>(opened));
    // A name that no longer leads to the held file: the caller reads that
    // file through its own handle.
    return code == kFileNotFound ? kNoFailure : code;
  }
  int handle = static_cast<int>(opened);
  int flags = fcntl(handle, F_GETFL);
  // Where the file system takes no O_DIRECT, the open alone still makes
  // FUSE and NFS clients look again at what the server holds.
  if (flags >= 0 && fcntl(handle, F_SETFL, flags | O_DIRECT) == 0)
    direct.handle = handle;
  *fresh = opened;
  return kNoFailure;
}

uint16_t ReadBlock(FileHandle file, uint8_t* bytes, int capacity,
                   int* delivered) {
  int handle = static_cast<int>(file);
  ssize_t got = Retrying([&] {
    return handle == direct.handle
               ? ReadDirect(handle, bytes, static_cast<size_t>(capacity))
               : read(handle, bytes, static_cast<size_t>(capacity));
  });
  if (got < 0) {
    *delivered = 0;
    return CodeForErrno(errno, Direction::kReading);
  }
  *delivered = static_cast<int>(got);
  return kNoFailure;
}

uint16_t WriteAll(FileHandle file, const uint8_t* bytes, int count,
                  int* taken) {
  int handle = static_cast<int>(file);
  *taken = 0;
  while (*taken < count) {
    ssize_t now =
        write(handle, bytes + *taken, static_cast<size_t>(count - *taken));
    if (now < 0 && errno == EINTR) continue;
    // A handle that does not wait in write (the terminal, so that a signal
    // never falls inside a write half done) waits here for room instead.
    if (now < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd room = {handle, POLLOUT, 0};
      if (poll(&room, 1, -1) < 0 && errno != EINTR)
        return CodeForErrno(errno, Direction::kWriting);
      continue;
    }
    if (now < 0) return CodeForErrno(errno, Direction::kWriting);
    if (now == 0) return kDiskFull;
    *taken += static_cast<int>(now);
  }
  return kNoFailure;
}

uint16_t WriteBlockToDevice(FileHandle file, const uint8_t* bytes, int count) {
  int handle = static_cast<int>(file);
  ssize_t taken = Retrying(
      [&] { return write(handle, bytes, static_cast<size_t>(count)); });
  if (taken < 0) return CodeForErrno(errno, Direction::kWriting);
  return kNoFailure;
}

uint16_t PlaceAndLength(FileHandle file, int64_t* place, int64_t* length) {
  int handle = static_cast<int>(file);
  off_t at = Retrying([&] { return lseek(handle, 0, SEEK_CUR); });
  struct stat info;
  if (at < 0 || Retrying([&] { return fstat(handle, &info); }) != 0)
    return CodeForErrno(errno, Direction::kWriting);
  *place = at;
  *length = info.st_size;
  return kNoFailure;
}

uint16_t ReadAt(FileHandle file, int64_t place, uint8_t* bytes, int count,
                int* delivered) {
  int handle = static_cast<int>(file);
  ssize_t got = Retrying([&] {
    return pread(handle, bytes, static_cast<size_t>(count),
                 static_cast<off_t>(place));
  });
  *delivered = got < 0 ? 0 : static_cast<int>(got);
  return got < 0 ? CodeForErrno(errno, Direction::kReading) : kNoFailure;
}

uint16_t MoveTo(FileHandle file, int64_t place) {
  int handle = static_cast<int>(file);
  if (Retrying([&] {
        return lseek(handle, static_cast<off_t>(place), SEEK_SET);
      }) < 0)
    return CodeForErrno(errno, Direction::kWriting);
  return kNoFailure;
}

uint16_t CutAt(FileHandle file, int64_t length) {
  int handle = static_cast<int>(file);
  if (Retrying([&] { return ftruncate(handle, static_cast<off_t>(length)); }) !=
      0)
    return CodeForErrno(errno, Direction::kWriting);
  return kNoFailure;
}

uint16_t SyncToDisk(FileHandle file) {
  int handle = static_cast<int>(file);
  if (Retrying([&] { return fdatasync(handle); }) == 0 || errno == EINVAL)
    return kNoFailure;
  return CodeForErrno(errno, Direction::kWriting);
}

uint16_t ReleaseHandle(FileHandle file) {
  int handle = static_cast<int>(file);
  if (handle == direct.handle) direct.handle = -1;
  // Linux releases the handle even when close reports EINTR; never retried.
  if (close(handle) == 0 || errno == EINTR) return kNoFailure;
  return CodeForErrno(errno, Direction::kWriting);
}

}  // namespace host::platform
