// The host's file calls, reduced to what a text stream asks of them.
#ifndef STREAMS_POSIX_FILE_H_
#define STREAMS_POSIX_FILE_H_

#include <cstdint>

namespace streams {

// Every call returns 0 on success or the stream failure code for the host's
// report; none of them ever asks the user anything.
uint16_t OpenExistingForReading(const char* name, int* handle);
// Also tells whether the handle is a character device (a terminal, a null
// device), which then takes writes as a device does.
uint16_t CreateOrEmptyForWriting(const char* name, int* handle,
                                 bool* is_device);
// Delivers 0 bytes at the physical end.
uint16_t ReadBlock(int handle, uint8_t* bytes, int capacity, int* delivered);
// Hands over all the bytes; a file that takes fewer fails with 101.
uint16_t WriteBlockToFile(int handle, const uint8_t* bytes, int count);
// A device may take a short write; that is no failure.
uint16_t WriteBlockToDevice(int handle, const uint8_t* bytes, int count);
// Some file systems report a failed write only when the file is closed.
uint16_t ReleaseHandle(int handle);

}  // namespace streams

#endif  // STREAMS_POSIX_FILE_H_
