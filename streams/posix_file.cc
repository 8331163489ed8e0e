// POSIX files behind the text streams: opening by name, block reads and
// writes, and the mapping of errno onto the stream failure codes.
#include "streams/posix_file.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "streams/failure_codes.h"

namespace streams {
namespace {

constexpr mode_t kNewFileMode = 0666;  // narrowed by the user's umask
constexpr int kDirectoryChunk = 4096;
constexpr int kLongestName = 255;

enum class Direction { kReading, kWriting };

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

// A missing file in a folder that is itself missing is a missing path.
uint16_t CodeForMissing(const char* name) {
  const char* slash = std::strrchr(name, '/');
  if (slash == nullptr || slash == name) return kFileNotFound;
  char folder[kLongestName + 1];
  size_t length = static_cast<size_t>(slash - name);
  if (length > kLongestName) return kPathNotFound;
  std::memcpy(folder, name, length);
  folder[length] = '\0';
  struct stat info;
  if (stat(folder, &info) != 0 || !S_ISDIR(info.st_mode)) return kPathNotFound;
  return kFileNotFound;
}

// Boards moved from other systems carry names such as QUOTES.BBS: when the
// exact name is absent and exactly one entry of the current folder differs
// from it only in case, that entry is the file. Reads the folder through a
// buffer on the stack, so that opening allocates nothing.
const char* MatchIgnoringCase(const char* name, char* found) {
  if (std::strchr(name, '/') != nullptr) return name;
  struct stat info;
  if (lstat(name, &info) == 0 || errno != ENOENT) return name;
  int folder = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return name;
  alignas(dirent64) char chunk[kDirectoryChunk];
  int matches = 0;
  for (;;) {
    ssize_t got = getdents64(folder, chunk, sizeof chunk);
    if (got <= 0) break;
    for (ssize_t at = 0; at < got;) {
      auto* entry = reinterpret_cast<dirent64*>(chunk + at);
      at += entry->d_reclen;
      if (strcasecmp(entry->d_name, name) != 0) continue;
      if (++matches == 1) {
        std::strncpy(found, entry->d_name, kLongestName);
        found[kLongestName] = '\0';
      }
    }
  }
  close(folder);
  return matches == 1 ? found : name;
}

uint16_t OpenByName(const char* name, int flags, Direction direction,
                    int* handle, bool* is_device) {
  char found[kLongestName + 1];
  const char* path = MatchIgnoringCase(name, found);
  int fd;
  do {
    fd = open(path, flags | O_CLOEXEC | O_NOCTTY, kNewFileMode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    if (errno == ENOENT) return CodeForMissing(path);
    return CodeForErrno(errno, direction);
  }
  // Linux opens a folder for reading; a stream cannot read one.
  struct stat info;
  bool known = fstat(fd, &info) == 0;
  if (known && S_ISDIR(info.st_mode)) {
    close(fd);
    return kAccessDenied;
  }
  *is_device = known && S_ISCHR(info.st_mode);
  *handle = fd;
  return kNoFailure;
}

}  // namespace

uint16_t OpenExistingForReading(const char* name, int* handle) {
  bool is_device;
  return OpenByName(name, O_RDONLY, Direction::kReading, handle, &is_device);
}

uint16_t CreateOrEmptyForWriting(const char* name, int* handle,
                                 bool* is_device) {
  return OpenByName(name, O_WRONLY | O_CREAT | O_TRUNC, Direction::kWriting,
                    handle, is_device);
}

uint16_t ReadBlock(int handle, uint8_t* bytes, int capacity, int* delivered) {
  ssize_t got;
  do {
    got = read(handle, bytes, static_cast<size_t>(capacity));
  } while (got < 0 && errno == EINTR);
  if (got < 0) {
    *delivered = 0;
    return CodeForErrno(errno, Direction::kReading);
  }
  *delivered = static_cast<int>(got);
  return kNoFailure;
}

uint16_t WriteBlockToFile(int handle, const uint8_t* bytes, int count) {
  // A write that a signal cuts short goes on with the rest; only a file
  // that takes nothing more, or an error, makes the write fall short.
  while (count > 0) {
    ssize_t taken = write(handle, bytes, static_cast<size_t>(count));
    if (taken < 0 && errno == EINTR) continue;
    if (taken < 0) return CodeForErrno(errno, Direction::kWriting);
    if (taken == 0) return kDiskFull;
    bytes += taken;
    count -= static_cast<int>(taken);
  }
  return kNoFailure;
}

uint16_t WriteBlockToDevice(int handle, const uint8_t* bytes, int count) {
  ssize_t taken;
  do {
    taken = write(handle, bytes, static_cast<size_t>(count));
  } while (taken < 0 && errno == EINTR);
  if (taken < 0) return CodeForErrno(errno, Direction::kWriting);
  return kNoFailure;
}

uint16_t ReleaseHandle(int handle) {
  // Linux releases the handle even when close reports EINTR; never retried.
  if (close(handle) == 0 || errno == EINTR) return kNoFailure;
  return CodeForErrno(errno, Direction::kWriting);
}

}  // namespace streams
