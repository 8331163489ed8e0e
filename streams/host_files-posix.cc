// POSIX files behind the text streams: opening by name without following
// others' links, block reads and writes, putting files on disk, the folder
// lock, and the mapping of errno onto the stream failure codes.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstring>

#include "streams/failure_codes.h"
#include "streams/host_files.h"

namespace streams {
namespace {

constexpr mode_t kNewFileMode = 0666;  // narrowed by the user's umask
constexpr int kDirectoryChunk = 4096;
constexpr int kLongestName = 255;
// As many links as the kernel itself follows before it calls it a loop.
constexpr int kMostLinks = 40;
constexpr int kOpenFlags = O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK;

enum class Direction { kReading, kWriting };

// Held from the first try that takes it to the end of the process.
int folder_lock = -1;

// Turns file calls on descriptors into stream failure codes, with errno translated here in one
// place. The two opens find the name through MatchIgnoringCase and OpenRefusingPlantedFiles, hold
// the result in a Descriptor while it is checked, and release it to the caller, who must then end
// it with ReleaseHandle. The other calls work on that bare number. Reads at the handle's place,
// writes and MoveTo share one file offset, while ReadAt leaves it alone.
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
      // The one errno whose code depends on direction: 161 for a read, 160 for a write.
      return direction == Direction::kReading ? kReadFault : kWriteFault;
    default:
      return kGeneralFailure;
  }
}

Direction DirectionOf(Access access) {
  return access == Access::kRead ? Direction::kReading : Direction::kWriting;
}

// A folder removed while the run stands in it still answers, with no links.
bool FolderIsGone(int folder) {
  struct stat info;
  return fstatat(folder, ".", &info, 0) == 0 && info.st_nlink == 0;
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

// A new name is only on disk once its folder is.
void PutFolderOnDisk(int folder) {
  int handle = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (handle < 0) return;
  fsync(handle);
  close(handle);
}

int FlagsFor(Access access) {
  switch (access) {
    case Access::kRead:
      return O_RDONLY;
    case Access::kEmpty:
      return O_WRONLY | O_TRUNC;  // Linux empties regular files only
    case Access::kInPlace:
      return O_RDWR;  // the old bytes are read back if a commit falls short
  }
  return O_RDONLY;
}

// Where a name leads: the folder to look in and the last part of the name.
// The folder's own path follows links as usual; only the last part is a
// place where a planted link could redirect the run.
struct Place {
  int folder = AT_FDCWD;
  char path[PATH_MAX] = {};
};

void LeaveFolder(int folder) {
  if (folder != AT_FDCWD) close(folder);
}

// Opens the last part of the name with O_NOFOLLOW; a link met there is read
// through a handle of the link itself, so that what was checked is what is
// followed, and the target is opened the same way in turn.
uint16_t OpenRefusingOthersLinks(const char* name, Access access, int* handle) {
  Place place;
  std::strncpy(place.path, name, sizeof place.path - 1);
  int flags = FlagsFor(access) | kOpenFlags;
  for (int hop = 0; hop <= kMostLinks; ++hop) {
    char* slash = std::strrchr(place.path, '/');
    if (slash != nullptr) {
      int folder;
      if (slash == place.path) {
        folder = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
      } else {
        *slash = '\0';
        folder =
            openat(place.folder, place.path, O_PATH | O_DIRECTORY | O_CLOEXEC);
      }
      int error = errno;
      LeaveFolder(place.folder);
      place.folder = AT_FDCWD;
      if (folder < 0)
        return error == ENOENT ? kPathNotFound
                               : CodeForErrno(error, DirectionOf(access));
      place.folder = folder;
      std::memmove(place.path, slash + 1, std::strlen(slash + 1) + 1);
    }
    // From here on place.path is one name inside place.folder.
    int fd;
    do {
      fd = openat(place.folder, place.path, flags, kNewFileMode);
    } while (fd < 0 && errno == EINTR);
    bool created = false;
    if (fd < 0 && errno == ENOENT && access != Access::kRead) {
      fd = openat(place.folder, place.path, flags | O_CREAT | O_EXCL,
                  kNewFileMode);
      created = fd >= 0;
      if (fd < 0 && errno == EEXIST) continue;  // made meanwhile: look again
    }
    if (fd >= 0) {
      if (created) PutFolderOnDisk(place.folder);
      LeaveFolder(place.folder);
      *handle = fd;
      return kNoFailure;
    }
    int error = errno;
    if (error != ELOOP) {
      uint16_t code = CodeForErrno(error, DirectionOf(access));
      if (error == ENOENT && FolderIsGone(place.folder)) code = kPathNotFound;
      LeaveFolder(place.folder);
      return code;
    }
    int link =
        openat(place.folder, place.path, O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (link < 0) continue;  // gone meanwhile: look again
    struct stat info;
    bool is_link = fstat(link, &info) == 0 && S_ISLNK(info.st_mode);
    // Another user's link in a folder that user may write could point a
    // root run at any file at all.
    if (is_link && info.st_uid != geteuid() && info.st_uid != 0) {
      close(link);
      LeaveFolder(place.folder);
      return kAccessDenied;
    }
    char target[PATH_MAX];
    ssize_t length =
        is_link ? readlinkat(link, "", target, sizeof target - 1) : -1;
    close(link);
    if (length <= 0) continue;
    target[length] = '\0';
    std::memcpy(place.path, target, static_cast<size_t>(length) + 1);
  }
  LeaveFolder(place.folder);
  return kGeneralFailure;  // a loop of links
}

// The first failure of a commit is reported; the old bytes are put back
// over whatever part of the new ones the file took.
uint16_t Restore(int handle, off_t at, const uint8_t* old_bytes,
                 ssize_t old_count, off_t old_length, int taken,
                 uint16_t code) {
  ssize_t back = taken < old_count ? taken : old_count;
  if (back > 0) {
    ssize_t ignored = pwrite(handle, old_bytes, static_cast<size_t>(back), at);
    (void)ignored;
  }
  if (at + taken > old_length) {
    int ignored = ftruncate(handle, old_length);
    (void)ignored;
  }
  return code;
}

}  // namespace

uint16_t OpenByName(const char* name, Access access, FileHandle* handle,
                    bool* is_device) {
  char found[kLongestName + 1];
  const char* path = MatchIgnoringCase(name, found);
  int fd = -1;
  uint16_t code = OpenRefusingOthersLinks(path, access, &fd);
  if (code != kNoFailure) return code;
  struct stat info;
  if (fstat(fd, &info) != 0) {
    code = CodeForErrno(errno, DirectionOf(access));
    close(fd);
    return code;
  }
  // A stream reads neither a folder nor a FIFO, socket or device, which
  // could hold the run for ever or feed it without end; only a character
  // device (a null device, a terminal) takes a display file.
  bool readable = S_ISREG(info.st_mode);
  bool writable = readable || S_ISCHR(info.st_mode);
  if (!(access == Access::kRead ? readable : writable)) {
    close(fd);
    return kAccessDenied;
  }
  *is_device = S_ISCHR(info.st_mode);
  // A device is written to as it expects: waiting when it is busy.
  if (*is_device) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  *handle = fd;
  return kNoFailure;
}

uint16_t ReadBlock(FileHandle file, uint8_t* bytes, int capacity,
                   int* delivered) {
  int handle = static_cast<int>(file);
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

uint16_t WriteAll(FileHandle file, const uint8_t* bytes, int count,
                  int* taken) {
  int handle = static_cast<int>(file);
  *taken = 0;
  while (*taken < count) {
    ssize_t now =
        write(handle, bytes + *taken, static_cast<size_t>(count - *taken));
    if (now < 0 && errno == EINTR) continue;
    if (now < 0) return CodeForErrno(errno, Direction::kWriting);
    if (now == 0) return kDiskFull;
    *taken += static_cast<int>(now);
  }
  return kNoFailure;
}

uint16_t WriteBlockToDevice(FileHandle file, const uint8_t* bytes, int count) {
  int handle = static_cast<int>(file);
  ssize_t taken;
  do {
    taken = write(handle, bytes, static_cast<size_t>(count));
  } while (taken < 0 && errno == EINTR);
  if (taken < 0) return CodeForErrno(errno, Direction::kWriting);
  return kNoFailure;
}

uint16_t CommitInPlace(FileHandle file, const uint8_t* bytes, int count) {
  int handle = static_cast<int>(file);
  // A termination signal waits until the file is whole again.
  sigset_t all, before;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &before);
  uint8_t old_bytes[kLargestCommit];
  struct stat info;
  off_t at = lseek(handle, 0, SEEK_CUR);
  uint16_t code = kNoFailure;
  if (at < 0 || fstat(handle, &info) != 0)
    code = CodeForErrno(errno, Direction::kWriting);
  ssize_t old_count = 0;
  if (code == kNoFailure) {
    size_t wanted =
        count < kLargestCommit ? static_cast<size_t>(count) : sizeof old_bytes;
    old_count = pread(handle, old_bytes, wanted, at);
    if (old_count < 0) old_count = 0;
  }
  // The file stands at `at`: the new bytes go there, through the one loop
  // that every writer uses.
  int taken = 0;
  if (code == kNoFailure) {
    code = WriteAll(file, bytes, count, &taken);
    if (code != kNoFailure)
      code =
          Restore(handle, at, old_bytes, old_count, info.st_size, taken, code);
  }
  if (code == kNoFailure && ftruncate(handle, at + count) != 0)
    code = CodeForErrno(errno, Direction::kWriting);
  if (code == kNoFailure) code = FlushToDisk(handle);
  sigprocmask(SIG_SETMASK, &before, nullptr);
  return code;
}

void WaitForCommit() {}

uint16_t FlushToDisk(FileHandle file) {
  int handle = static_cast<int>(file);
  if (fdatasync(handle) == 0 || errno == EINVAL) return kNoFailure;
  return CodeForErrno(errno, Direction::kWriting);
}

// A close can report an earlier write that failed late, so its code matters for a file that was
// written. The handle is not to be used again in either case.
uint16_t ReleaseHandle(FileHandle file) {
  int handle = static_cast<int>(file);
  // Linux releases the handle even when close reports EINTR; never retried.
  if (close(handle) == 0 || errno == EINTR) return kNoFailure;
  return CodeForErrno(errno, Direction::kWriting);
}

uint16_t TryLockCurrentFolder(FolderLock* lock) {
  if (folder_lock < 0) {
    folder_lock = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_lock < 0) {
      int error = errno;
      *lock = FolderLock::kNotOffered;
      if (error == ENOENT) return kPathNotFound;
      // A folder that may be searched but not read still holds a board.
      return error == EACCES ? kNoFailure
                             : CodeForErrno(error, Direction::kReading);
    }
  }
  int result;
  do {
    result = flock(folder_lock, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result == 0) {
    *lock = FolderLock::kTaken;
  } else if (errno == EWOULDBLOCK) {
    *lock = FolderLock::kHeldElsewhere;
  } else {
    // No locks on this file system (some network mounts): as before.
    *lock = FolderLock::kNotOffered;
  }
  return kNoFailure;
}

void Pause(int milliseconds) {
  timespec wait = {milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  nanosleep(&wait, nullptr);
}

}  // namespace streams
