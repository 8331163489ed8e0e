// The walk of a name a part at a time under the kernel's ownership rules
// against planted links, hard links and files, held by the program itself,
// and the open of the file the walk reaches or the create of a new one.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <utility>

#include "host/descriptor-posix.h"
#include "host/failure_codes.h"
#include "host/files-posix.h"
#include "host/files.h"
#include "host/retrying-posix.h"

namespace host::platform {
namespace {

constexpr mode_t kNewFileMode = 0666;  // narrowed by the user's umask
// What a new file has until its model's bits are given: nobody else's.
constexpr mode_t kUnmodelledMode = 0600;
// The owner, the run's user, may always read and rewrite what it made (it
// could give itself the bits anyway); the group's and others' bits are
// the model's.
constexpr mode_t kOwnersBits = 0600;
constexpr mode_t kOthersReadAndWriteBits = 0066;
constexpr mode_t kGroupBits = 0070;
// As many links as the kernel itself follows before it calls it a loop.
constexpr int kMostLinks = 40;
// A handle that names a file without opening it: nothing can block on it,
// and nothing is followed.
constexpr int kLookFlags = O_PATH | O_NOFOLLOW | O_CLOEXEC;
constexpr int kOpenFlags = O_CLOEXEC | O_NOCTTY;

// A folder removed while the run stands in it still answers, with no links.
bool FolderIsGone(int folder) {
  struct stat info;
  return Retrying([&] { return fstatat(folder, ".", &info, 0); }) == 0 &&
         info.st_nlink == 0;
}

// A new name is only on disk once its folder is. A folder that may be
// searched but not read cannot be flushed by its users (no handle, and no
// failure); every other failure is the run's.
uint16_t OpenFolderToFlush(int folder, Descriptor* handle) {
  handle->reset(Retrying(
      [&] { return openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
  if (*handle || errno == EACCES) return kNoFailure;
  return CodeForErrno(errno, Direction::kWriting);
}

uint16_t PutFolderOnDisk(Descriptor handle) {
  if (!handle) return kNoFailure;
  if (Retrying([&] { return fsync(handle.get()); }) == 0 || errno == EINVAL)
    return kNoFailure;
  return CodeForErrno(errno, Direction::kWriting);
}

int FlagsFor(Access access) {
  switch (access) {
    case Access::kRead:
      return O_RDONLY;
    case Access::kEmpty:
      return O_WRONLY;  // emptied once the file has passed every check
    case Access::kInPlace:
      return O_RDWR;  // the old bytes are read back if a commit falls short
  }
  return O_RDONLY;
}

// The kernel's own rules against files planted in a folder that others may
// write (fs.protected_symlinks, protected_hardlinks, protected_regular),
// applied by the program itself whatever the machine's settings are, since
// containers and older kernels have them off.
bool OthersMayWrite(const struct stat& folder) {
  return (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

// A link is followed only when the user running the program or root made
// it: another user's link could point a root run at any file at all.
bool LinkIsTrusted(const struct stat& link) {
  return link.st_uid == geteuid() || link.st_uid == 0;
}

// What decides whether someone other than the run's user, root or the
// folder's owner could have given a file its name in its folder.
struct Placement {
  bool second_name;
  bool others_may_write;  // a group or other write bit on the folder
  bool shared_sticky;     // sticky, and others may write
  // The folder is the running user's or root's: nobody else adds names.
  bool folder_trusted;
  bool runs_own;       // the file is the running user's
  bool folder_owners;  // the file is the folder owner's
  // The running user, not root, owns the folder: what is in it is theirs
  // to have put there.
  bool run_owns_folder;
};

Placement PlacementOf(const struct stat& file, const struct stat& folder) {
  uid_t user = geteuid();
  bool others = OthersMayWrite(folder);
  return {file.st_nlink > 1,
          others,
          others && (folder.st_mode & S_ISVTX) != 0,
          folder.st_uid == user || folder.st_uid == 0,
          file.st_uid == user,
          file.st_uid == folder.st_uid,
          folder.st_uid == user && user != 0};
}

enum Kind : uint8_t {
  kLink = 1,
  kRegularFile = 2,
  // A device, a FIFO or a socket: the board's account can make none, but
  // it can give a second name to root's, or move one in from a /dev of
  // its own; a root run would write the display into a disk, the kernel's
  // log or a terminal.
  kNode = 4,
};

uint8_t KindOf(const struct stat& file) {
  if (S_ISLNK(file.st_mode)) return kLink;
  return S_ISREG(file.st_mode) ? kRegularFile : kNode;
}

// Each row refuses the kinds it names where its test holds.
const struct {
  uint8_t kinds;
  bool (*refuses)(const Placement&);
} kOwnershipRules[] = {
    // Another name given to a file in a folder others may write could be a
    // link to any file of yours or root's.
    {kLink | kRegularFile,
     [](const Placement& p) { return p.second_name && p.others_may_write; }},
    // Where only the folder's owner adds names, the owner must be the run's
    // user or root, or the file the owner's own.
    {kLink | kRegularFile,
     [](const Placement& p) {
       return p.second_name && !p.folder_trusted && !p.folder_owners;
     }},
    // In a shared sticky folder (/tmp, a drop folder), a name another user
    // added under a board's name (QUOTES.BBS beside quotes.bbs).
    {kRegularFile,
     [](const Placement& p) {
       return p.shared_sticky && !p.runs_own && !p.folder_owners;
     }},
    // A node is written only where nobody but its folder's owner could have
    // put it: one name, a folder only its owner may write, and the node the
    // owner's own where the owner is neither root nor the run's user. The
    // SysOp's own devices (auto.asc -> /dev/null) pass; a run in its own
    // folder keeps what it put there.
    {kNode,
     [](const Placement& p) { return !p.run_owns_folder && p.second_name; }},
    {kNode,
     [](const Placement& p) {
       return !p.run_owns_folder && p.others_may_write;
     }},
    {kNode,
     [](const Placement& p) {
       return !p.run_owns_folder && !p.folder_trusted && !p.folder_owners;
     }},
};

bool PlacedByAnother(const struct stat& file, const struct stat& folder) {
  Placement placement = PlacementOf(file, folder);
  uint8_t kind = KindOf(file);
  for (const auto& rule : kOwnershipRules) {
    if ((rule.kinds & kind) != 0 && rule.refuses(placement)) return true;
  }
  return false;
}

// Where the walk along a name stands: an O_PATH handle of the folder the
// next part is looked up in, and what is left of the name.
struct Walk {
  Descriptor folder;
  char path[PATH_MAX] = {};
  // Links followed and looks taken again, bounded together.
  int links = 0;
  // The part taken off the name to be looked up next, what follows it, and
  // whether it is the name's last.
  char part[kLongestName + 1];
  char left[PATH_MAX];
  bool last = false;
  // What the walk is asked for.
  Access access = Access::kRead;
  bool may_create = false;
  Descriptor* handle = nullptr;
};

// A link's target takes the place of the link in what is left of the name.
uint16_t FollowLink(Walk& walk, int link, const struct stat& info,
                    const char* rest) {
  struct stat folder;
  if (Retrying([&] { return fstat(walk.folder.get(), &folder); }) != 0)
    return CodeForErrno(errno, Direction::kReading);
  if (!LinkIsTrusted(info) || PlacedByAnother(info, folder))
    return kAccessDenied;
  if (++walk.links > kMostLinks) return kGeneralFailure;  // a loop of links
  char target[PATH_MAX];
  ssize_t length = readlinkat(link, "", target, sizeof target - 1);
  if (length <= 0) return CodeForErrno(errno, Direction::kReading);
  size_t rest_length = std::strlen(rest);
  if (static_cast<size_t>(length) + 1 + rest_length + 1 > sizeof walk.path)
    return kGeneralFailure;
  std::memcpy(walk.path, target, static_cast<size_t>(length));
  walk.path[length] = '\0';
  if (rest_length > 0) {
    walk.path[length] = '/';
    std::memcpy(walk.path + length + 1, rest, rest_length + 1);
  }
  return kNoFailure;
}

// What the walk keeps for the whole run: the proc file system, opened once
// and known by its type (a folder named /proc that is anything else, a
// chroot's plain folder or a tmpfs over it, holds whatever its owner put
// there, links to root's files included); and the model a new file takes
// its bits and group from (ModelNewFilesOn).
struct PosixWalk {
  bool proc_tried = false;
  int proc = -1;
  bool model_given = false;
  mode_t model_mode = 0;
  gid_t model_group = 0;
};
PosixWalk state;

// Gives a file the run has just made its model's group, then its bits.
uint16_t TakeModel(int file) {
  mode_t mode = state.model_mode;
  if (Retrying([&] {
        return fchown(file, static_cast<uid_t>(-1), state.model_group);
      }) != 0)
    mode &= ~kGroupBits;
  if (Retrying([&] { return fchmod(file, mode); }) != 0)
    return CodeForErrno(errno, Direction::kWriting);
  return kNoFailure;
}

// Makes a file that is not there yet; the name is taken by this open alone.
uint16_t Create(Walk& walk, const char* name, Access access, Descriptor* handle,
                bool* taken_meanwhile) {
  int at = walk.folder.get();
  // The run's own new name changes nothing the folder's one read found.
  struct stat folder;
  bool as_read = Retrying([&] { return fstat(at, &folder); }) == 0 &&
                 SameFolderAsRead(folder);
  // Taken before the name is made, so that a run out of handles stops with
  // the folder as it was rather than with a new empty file in it.
  Descriptor folder_to_flush;
  uint16_t code = OpenFolderToFlush(at, &folder_to_flush);
  if (code != kNoFailure) return code;
  Descriptor file(Retrying([&] {
    return openat(at, name,
                  FlagsFor(access) | kOpenFlags | O_CREAT | O_EXCL | O_NOFOLLOW,
                  state.model_given ? kUnmodelledMode : kNewFileMode);
  }));
  if (!file) {
    int error = errno;
    *taken_meanwhile = error == EEXIST;
    if (error == ENOENT && FolderIsGone(at)) return kPathNotFound;
    return CodeForErrno(error, Direction::kWriting);
  }
  if (as_read && Retrying([&] { return fstat(at, &folder); }) == 0)
    KeepFolderAsRead(folder);
  if (state.model_given) code = TakeModel(file.get());
  if (code != kNoFailure) return code;
  code = PutFolderOnDisk(std::move(folder_to_flush));
  if (code != kNoFailure) return code;
  *handle = std::move(file);
  return kNoFailure;
}

// False, with errno set, where the handle could not be made to wait.
bool Block(int fd) {
  int flags = Retrying([&] { return fcntl(fd, F_GETFL); });
  return flags >= 0 &&
         Retrying([&] { return fcntl(fd, F_SETFL, flags & ~O_NONBLOCK); }) == 0;
}

int ProcHandle() {
  if (state.proc_tried) return state.proc;
  state.proc_tried = true;
  Descriptor handle(Retrying([] {
    return open("/proc", O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  }));
  struct statfs kind;
  if (handle && (Retrying([&] { return fstatfs(handle.get(), &kind); }) != 0 ||
                 kind.f_type != PROC_SUPER_MAGIC))
    handle.reset();
  // Kept for the whole run.
  state.proc = handle.release();
  return state.proc;
}

// Opens the very file a look-up handle names, through the process's own
// view of its handles: an ordinary open that waits for a lease or an oplock
// to be let go, where the name could meanwhile lead elsewhere.
int Reopen(int look, int flags) {
  if (ProcHandle() < 0) {
    errno = ENOENT;
    return -1;
  }
  char path[sizeof "self/fd/" + 12];
  std::snprintf(path, sizeof path, "self/fd/%d", look);
  return Retrying([&] { return openat(ProcHandle(), path, flags); });
}

// The last part of the name, which the walk has reached.
uint16_t OpenLast(Walk& walk, const char* name, int look,
                  const struct stat& info, Access access, Descriptor* handle) {
  // A stream reads neither a folder nor a FIFO, socket or device, which
  // could hold the run for ever or feed it without end; only a character
  // device (a null device, a terminal) takes a display file.
  bool regular = S_ISREG(info.st_mode);
  bool device = S_ISCHR(info.st_mode) && access != Access::kRead;
  if (!regular && !device) return kAccessDenied;
  struct stat folder;
  if (Retrying([&] { return fstat(walk.folder.get(), &folder); }) != 0)
    return CodeForErrno(errno, Direction::kReading);
  if (PlacedByAnother(info, folder)) return kAccessDenied;
  // Opening a device must not wait on a modem line.
  int flags = FlagsFor(access) | kOpenFlags | (device ? O_NONBLOCK : 0);
  Descriptor file(Reopen(look, flags));
  if (!file && errno == ENOENT) {
    // No proc file system (a bare chroot): the name itself, not waiting on
    // it, where it still leads to the file walked.
    flags |= O_NONBLOCK;
    file.reset(Retrying(
        [&] { return openat(walk.folder.get(), name, flags | O_NOFOLLOW); }));
  }
  int fd = file.get();
  // Whichever way it was opened, it is the file that passed the checks.
  struct stat opened;
  if (file && (Retrying([&] { return fstat(fd, &opened); }) != 0 ||
               !SameFile(opened, info)))
    return kAccessDenied;
  if (!file) return CodeForErrno(errno, DirectionOf(access));
  // Every stream waits when its file or device is busy, as an ordinary
  // open does: for a lease's holder, or a device that cannot take more.
  if ((flags & O_NONBLOCK) != 0 && !Block(fd))
    return CodeForErrno(errno, DirectionOf(access));
  if (access == Access::kEmpty && regular &&
      Retrying([&] { return ftruncate(fd, 0); }) != 0)
    return CodeForErrno(errno, Direction::kWriting);
  *handle = std::move(file);
  return kNoFailure;
}

// The process's own root, named through the proc file system where there
// is one: an emulator that maps "/" onto a library folder maps nothing
// there.
uint16_t StartAtRoot(Walk& walk) {
  Descriptor root;
  if (ProcHandle() >= 0)
    root.reset(Retrying([] {
      return openat(ProcHandle(), "self/root",
                    O_PATH | O_DIRECTORY | O_CLOEXEC);
    }));
  if (!root)
    root.reset(Retrying([] { return open("/", kLookFlags | O_DIRECTORY); }));
  if (!root) return CodeForErrno(errno, DirectionOf(walk.access));
  walk.folder = std::move(root);
  return kNoFailure;
}

uint16_t TakeNextPart(Walk& walk) {
  char* part = walk.path;
  while (*part == '/') ++part;
  char* rest = std::strchr(part, '/');
  if (rest != nullptr) *rest++ = '\0';
  while (rest != nullptr && *rest == '/') ++rest;
  walk.last = rest == nullptr || *rest == '\0';
  const char* name = *part == '\0' ? "." : part;  // "/" itself, or "dir/"
  size_t length = std::strlen(name);
  if (length > kLongestName) return kGeneralFailure;
  std::memcpy(walk.part, name, length + 1);
  std::strcpy(walk.left, walk.last ? "" : rest);
  return kNoFailure;
}

// Each step below says whether the walk goes on from what is left of the
// name; where it does not, *code is how it ended.

bool CreateLast(Walk& walk, uint16_t* code) {
  bool taken_meanwhile = false;
  *code = Create(walk, walk.part, walk.access, walk.handle, &taken_meanwhile);
  if (!taken_meanwhile) return false;
  // Made meanwhile: look again, but not for ever on a file system whose
  // look-ups and creates disagree.
  if (++walk.links > kMostLinks) {
    *code = kGeneralFailure;
    return false;
  }
  std::strcpy(walk.path, walk.part);
  return true;
}

bool PartMissing(Walk& walk, int error, uint16_t* code) {
  if (error == ENOENT && walk.last && walk.may_create)
    return CreateLast(walk, code);
  *code = CodeForErrno(error, DirectionOf(walk.access));
  if (error == ENOENT && (!walk.last || FolderIsGone(walk.folder.get())))
    *code = kPathNotFound;
  return false;
}

bool EnterFolder(Walk& walk, Descriptor look, const struct stat& info,
                 uint16_t* code) {
  if (!S_ISDIR(info.st_mode)) {
    *code = kPathNotFound;
    return false;
  }
  walk.folder = std::move(look);
  std::strcpy(walk.path, walk.left);
  return true;
}

bool TakeStep(Walk& walk, uint16_t* code) {
  if (walk.path[0] == '/') {
    *code = StartAtRoot(walk);
    if (*code != kNoFailure) return false;
  }
  *code = TakeNextPart(walk);
  if (*code != kNoFailure) return false;
  Descriptor look(Retrying(
      [&] { return openat(walk.folder.get(), walk.part, kLookFlags); }));
  if (!look) return PartMissing(walk, errno, code);
  struct stat info;
  if (Retrying([&] { return fstat(look.get(), &info); }) != 0) {
    *code = CodeForErrno(errno, DirectionOf(walk.access));
    return false;
  }
  if (S_ISLNK(info.st_mode)) {
    *code = FollowLink(walk, look.get(), info, walk.left);
    return *code == kNoFailure;
  }
  if (!walk.last) return EnterFolder(walk, std::move(look), info, code);
  *code = OpenLast(walk, walk.part, look.get(), info, walk.access, walk.handle);
  return false;
}

}  // namespace

void ModelNewFilesOn(FileHandle file) {
  struct stat info;
  state.model_given =
      Retrying([&] { return fstat(static_cast<int>(file), &info); }) == 0;
  state.model_mode = kOwnersBits | (info.st_mode & kOthersReadAndWriteBits);
  state.model_group = info.st_gid;
}

// Walks the name a part at a time from the current folder, every part
// looked up without following it: a link met anywhere, in the last part or
// in a folder on the way to its target, is followed only under the rules
// above, read through a handle of the link itself so that what was checked
// is what is followed.
uint16_t OpenRefusingPlantedFiles(const char* name, Access access,
                                  bool may_create, Descriptor* handle) {
  Walk walk;
  walk.access = access;
  walk.may_create = may_create;
  walk.handle = handle;
  walk.folder.reset(
      Retrying([] { return open(".", kLookFlags | O_DIRECTORY); }));
  if (!walk.folder) return CodeForErrno(errno, DirectionOf(access));
  std::strncpy(walk.path, name, sizeof walk.path - 1);
  uint16_t code = kGeneralFailure;
  while (TakeStep(walk, &code)) {
  }
  return code;
}

}  // namespace host::platform
