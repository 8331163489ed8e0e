// What the POSIX host's files share among themselves, behind host_files.h.
#ifndef STREAMS_HOST_FILES_POSIX_H_
#define STREAMS_HOST_FILES_POSIX_H_

#include <sys/stat.h>

namespace streams {

// Longer than any file system's names.
constexpr int kLongestName = 255;

// The folder read (host_folder-posix.cc). Boards moved from other systems
// carry names such as QUOTES.BBS: where a name is not there as written,
// the one entry of the current folder that differs from it only in case,
// or the name itself where there is no such entry or more than one.
const char* MatchIgnoringCase(const char* name);
// Whether the folder stands as it was when it was last read.
bool SameFolderAsRead(const struct stat& folder);
// The run's own new name changes nothing the folder's read found: the
// folder as it now stands is taken for the one read.
void KeepFolderAsRead(const struct stat& folder);

}  // namespace streams

#endif  // STREAMS_HOST_FILES_POSIX_H_
