// What the POSIX host's files share among themselves, behind files.h.
#ifndef HOST_FILES_POSIX_H_
#define HOST_FILES_POSIX_H_

#include <sys/stat.h>

#include <cstdint>

#include "host/descriptor-posix.h"
#include "host/files.h"

namespace host::platform {

// The longest name any file system takes.
constexpr int kLongestName = 255;

// The file calls (files-posix.cc): the stream failure code for an
// errno, where a read fault and a write fault differ.
enum class Direction { kReading, kWriting };
uint16_t CodeForErrno(int error, Direction direction);
inline Direction DirectionOf(Access access) {
  return access == Access::kRead ? Direction::kReading : Direction::kWriting;
}
inline bool SameFile(const struct stat& one, const struct stat& other) {
  return one.st_dev == other.st_dev && one.st_ino == other.st_ino &&
         (one.st_mode & S_IFMT) == (other.st_mode & S_IFMT);
}

// The walk (walk-posix.cc): opens a name, or creates it where
// may_create, under the rules of files.h.
uint16_t OpenRefusingPlantedFiles(const char* name, Access access,
                                  bool may_create, Descriptor* handle);

// The folder read (folder-posix.cc). Boards moved from other systems
// carry names such as QUOTES.BBS: where a name is not there as written,
// the one entry of the current folder that differs from it only in case,
// or the name itself where there is no such entry or more than one.
const char* MatchIgnoringCase(const char* name);
// Whether the folder stands as it was when it was last read.
bool SameFolderAsRead(const struct stat& folder);
// The run's own new name changes nothing the folder's read found: the
// folder as it now stands is taken for the one read.
void KeepFolderAsRead(const struct stat& folder);

}  // namespace host::platform

#endif  // HOST_FILES_POSIX_H_
