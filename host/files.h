// The host's file calls, reduced to what a text stream asks of them; each
// goes to the host installed (host.h).
#ifndef HOST_FILES_H_
#define HOST_FILES_H_

#include <cstdint>

#include "host/file_handle.h"

namespace host {

// How a name is opened. A symbolic link under the name is followed only when
// it belongs to the user running the program or to root, and nothing is
// opened that could block or pour out bytes for ever: a FIFO, a socket, or a
// device under a name that is read.
enum class Access : uint8_t {
  kRead,
  // Created, or emptied at once.
  kEmpty,
  // Created, or kept as it is until the stream's commit writes over it.
  kInPlace,
};

// Every call returns 0 on success or the stream failure code for the host's
// report; none of them ever asks the user anything. A name opened for
// writing may be a character device (a terminal, a null device), which then
// takes writes as a device does.
uint16_t OpenByName(const char* name, Access access, FileHandle* handle,
                    bool* is_device);
// The one loop that writes until every byte is taken, going on after a
// signal cuts a write short; *taken tells how many were, also on a failure.
// A handle that takes nothing more fails with 101.
uint16_t WriteAll(FileHandle handle, const uint8_t* bytes, int count,
                  int* taken);
// Delivers 0 bytes at the physical end.
uint16_t ReadBlock(FileHandle handle, uint8_t* bytes, int capacity,
                   int* delivered);
// A device may take a short write; that is no failure.
uint16_t WriteBlockToDevice(FileHandle handle, const uint8_t* bytes, int count);
// Where the handle stands in its file, and how long the file is.
uint16_t PlaceAndLength(FileHandle handle, int64_t* place, int64_t* length);
// Up to count bytes from a place in the file; the handle stays where it
// stood.
uint16_t ReadAt(FileHandle handle, int64_t place, uint8_t* bytes, int count,
                int* delivered);
uint16_t MoveTo(FileHandle handle, int64_t place);
// Cuts the file at a length, or lengthens it there.
uint16_t CutAt(FileHandle handle, int64_t length);
// Puts what was written on disk, so that a power cut cannot take it back.
uint16_t SyncToDisk(FileHandle handle);
// Some file systems report a failed write only when the file is closed.
uint16_t ReleaseHandle(FileHandle handle);

// Names the run will open: where one of them must be looked up in another
// case, the folder is read once for all of them.
void ExpectName(const char* name);

// Opens a file on disk that must already be there, under the rules above,
// never a device: the board's lock opens the pointer with it, and a run
// that finds none makes none.
uint16_t OpenExisting(const char* name, Access access, FileHandle* handle);
// True while another program has the file open without the sharing the
// run asks for, tried again for about milliseconds at most (none at 0):
// Windows' sharing modes, as a BBS showing auto.asc to a caller through a
// handle that shares reading only. The run waits for such a file as for a
// held board. Never true where files have no sharing modes (POSIX), and
// false for a missing file or any other failure, which the run's own open
// reports.
bool HeldOpenElsewhere(const char* name, Access access, int milliseconds);
// A file the run creates from now on takes this file's read and write bits
// for its group and others, and its group, whatever the umask, and never
// more than it allows (its owner, the run's user, may always rewrite it): the
// pointer, which the SysOp set up by hand for every node's account and
// which has passed the rules against planted files. Where the group cannot
// be given (an account outside it), the new file gets no group bits.
void ModelNewFilesOn(FileHandle file);
uint16_t IsSameFile(FileHandle one, FileHandle other, bool* same);
// A handle of its own on the same open file, which its release leaves
// open (and locked) under the other.
uint16_t ShareOpenFile(FileHandle file, FileHandle* copy);
// A handle of its own on the file, opened afresh by its name, whose reads
// pass the client's caches (O_DIRECT, into a buffer aligned as such reads
// must be) where the file system takes that, and go through them where it
// does not; *fresh is kNoHandle where the name now leads to another file.
uint16_t OpenPastCaches(FileHandle file, const char* name, FileHandle* fresh);

// Who may write an open file by its bits, for a board that several
// accounts share: its permission bits and its group. Not kept where the
// host has no such bits.
struct Sharing {
  bool kept;
  uint32_t mode;
  int64_t group;
};
uint16_t SharingOf(FileHandle handle, Sharing* sharing);

}  // namespace host

#endif  // HOST_FILES_H_
