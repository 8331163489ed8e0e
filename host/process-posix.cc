// The process's standard output and exit on POSIX.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "host/descriptor-posix.h"
#include "host/failure_codes.h"
#include "host/platform.h"

namespace host::platform {

namespace {

constexpr int kLastStandardHandle = STDERR_FILENO;
// The null device's numbers on Linux: a node with any others under its
// name is something else.
constexpr unsigned kNullDeviceMajor = 1;
constexpr unsigned kNullDeviceMinor = 3;

bool IsClosed(int handle) {
  return fcntl(handle, F_GETFD) < 0 && errno == EBADF;
}

// A folder whose names nobody but root and the running user may change.
bool NamesAreTrusted(int folder) {
  struct stat info;
  return fstat(folder, &info) == 0 && S_ISDIR(info.st_mode) &&
         (info.st_uid == 0 || info.st_uid == geteuid()) &&
         (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool IsNullDevice(const struct stat& info) {
  return S_ISCHR(info.st_mode) && major(info.st_rdev) == kNullDeviceMajor &&
         minor(info.st_rdev) == kNullDeviceMinor;
}

// The system's own null device, or -1: named from the process's root
// through folders no other account may change, no link followed, and
// opened only once the name has been seen to be that device. A chroot's
// /dev that the board's account owns leads nowhere.
int OpenNullDevice() {
  Descriptor root(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!root || !NamesAreTrusted(root.get())) return -1;
  Descriptor devices(
      openat(root.get(), "dev", O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!devices || !NamesAreTrusted(devices.get())) return -1;
  Descriptor look(
      openat(devices.get(), "null", O_PATH | O_NOFOLLOW | O_CLOEXEC));
  struct stat seen, opened;
  if (!look || fstat(look.get(), &seen) != 0 || !IsNullDevice(seen)) return -1;
  Descriptor null(openat(devices.get(), "null",
                         O_RDWR | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
  if (!null || fstat(null.get(), &opened) != 0 || !IsNullDevice(opened) ||
      opened.st_ino != seen.st_ino || opened.st_dev != seen.st_dev)
    return -1;
  return null.release();
}

// Something that is no file at all, for a handle no null device can fill:
// a memory file, or else the reading end of a pipe no one writes. Reads
// end at once; writes go nowhere.
int OpenNoFile() {
  int memory = memfd_create("dictumbox-no-file", MFD_CLOEXEC);
  if (memory >= 0) return memory;
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return -1;
  close(ends[1]);
  return ends[0];
}

// Puts what stands in filler into every standard handle found closed.
bool Fill(int filler, const bool closed[]) {
  for (int handle = STDIN_FILENO; handle <= kLastStandardHandle; ++handle) {
    if (closed[handle] && handle != filler && dup2(filler, handle) != handle)
      return false;
  }
  return true;
}

}  // namespace

void KeepStandardHandlesOpen() {
  bool closed[kLastStandardHandle + 1];
  bool any = false;
  for (int handle = STDIN_FILENO; handle <= kLastStandardHandle; ++handle) {
    closed[handle] = IsClosed(handle);
    any = any || closed[handle];
  }
  if (!any) return;
  // The closed numbers are taken first by what is no file, so that neither
  // the look for the null device nor any later open lands on one of them.
  int no_file = OpenNoFile();
  if (no_file < 0 || !Fill(no_file, closed)) EndProcess(kNoFreeHandle);
  int null = OpenNullDevice();
  if (null >= 0) {
    if (!Fill(null, closed)) EndProcess(kNoFreeHandle);
    close(null);
  }
  if (no_file > kLastStandardHandle) close(no_file);
}

namespace {

sigset_t before_hold;

}  // namespace

void HoldEnds() {
  sigset_t all;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &before_hold);
}

void ReleaseEnds() { sigprocmask(SIG_SETMASK, &before_hold, nullptr); }

FileHandle StandardOutputHandle() { return STDOUT_FILENO; }

FileHandle StandardErrorHandle() { return STDERR_FILENO; }

void HoldOwnWindowOpen(int) {}

void EndProcess(int status) {
  // The board's lock goes with the process, and letting go of it is a
  // lock call that no signal may interrupt on a network file system.
  sigset_t all;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, nullptr);
  _exit(status);
}

}  // namespace host::platform
