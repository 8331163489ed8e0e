// The case-insensitive look-up of a board's names: the current folder read
// once for every name the run expects, and read again only once it changes.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "host/descriptor-posix.h"
#include "host/files-posix.h"
#include "host/files.h"
#include "host/platform.h"
#include "host/retrying-posix.h"

namespace host::platform {
namespace {

constexpr int kDirectoryChunk = 4096;
constexpr int kMostExpectedNames = 8;

// Boards moved from other systems carry names such as QUOTES.BBS: when the
// exact name is absent and exactly one entry of the current folder differs
// from it only in case, that entry is the file. The folder is read once for
// every name the run expects, through a buffer on the stack, so that
// opening allocates nothing and a folder that is also a files area of
// thousands of entries costs one pass.
struct ExpectedName {
  char name[kLongestName + 1];
  int matches;
  char found[kLongestName + 1];
};
struct {
  ExpectedName names[kMostExpectedNames];
  int count = 0;
  // The folder as it stood when it was read: another folder, or an entry
  // added or removed since, reads it again.
  bool read = false;
  dev_t device;
  ino_t inode;
  timespec changed;
} expected;

void CopyName(char* to, const char* from) {
  size_t length = strnlen(from, kLongestName);
  std::memcpy(to, from, length);
  to[length] = '\0';
}

void ReadFolderForExpectedNames(const struct stat& before) {
  for (int i = 0; i < expected.count; ++i) expected.names[i].matches = 0;
  expected.read = false;
  Descriptor folder(
      Retrying([] { return open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
  if (!folder) return;
  alignas(dirent64) char chunk[kDirectoryChunk];
  for (;;) {
    ssize_t got =
        Retrying([&] { return getdents64(folder.get(), chunk, sizeof chunk); });
    if (got <= 0) break;
    for (ssize_t at = 0; at < got;) {
      auto* entry = reinterpret_cast<dirent64*>(chunk + at);
      at += entry->d_reclen;
      for (int i = 0; i < expected.count; ++i) {
        ExpectedName& wanted = expected.names[i];
        if (strcasecmp(entry->d_name, wanted.name) != 0) continue;
        if (++wanted.matches == 1) CopyName(wanted.found, entry->d_name);
      }
    }
  }
  expected.read = true;
  expected.device = before.st_dev;
  expected.inode = before.st_ino;
  expected.changed = before.st_mtim;
}

}  // namespace

bool SameFolderAsRead(const struct stat& folder) {
  return expected.read && folder.st_dev == expected.device &&
         folder.st_ino == expected.inode &&
         folder.st_mtim.tv_sec == expected.changed.tv_sec &&
         folder.st_mtim.tv_nsec == expected.changed.tv_nsec;
}

const char* MatchIgnoringCase(const char* name) {
  if (std::strchr(name, '/') != nullptr) return name;
  struct stat info;
  if (Retrying([&] { return lstat(name, &info); }) == 0 || errno != ENOENT)
    return name;
  int slot = 0;
  while (slot < expected.count &&
         std::strcmp(expected.names[slot].name, name) != 0)
    ++slot;
  if (slot == expected.count) {
    // A name nobody announced takes a slot of its own, the last one when
    // the table is full, and a read of its own.
    if (expected.count < kMostExpectedNames) ++expected.count;
    slot = expected.count - 1;
    CopyName(expected.names[slot].name, name);
    expected.read = false;
  }
  struct stat folder;
  if (Retrying([&] { return stat(".", &folder); }) != 0) return name;
  if (!SameFolderAsRead(folder)) ReadFolderForExpectedNames(folder);
  const ExpectedName& wanted = expected.names[slot];
  return wanted.matches == 1 ? wanted.found : name;
}

void KeepFolderAsRead(const struct stat& folder) {
  expected.changed = folder.st_mtim;
}

void ExpectName(const char* name) {
  for (int i = 0; i < expected.count; ++i)
    if (std::strcmp(expected.names[i].name, name) == 0) return;
  if (expected.count == kMostExpectedNames) return;
  CopyName(expected.names[expected.count++].name, name);
  expected.read = false;
}

}  // namespace host::platform
