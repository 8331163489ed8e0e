// The host's handle of an open file, wide enough for every host's kind.
#ifndef HOST_FILE_HANDLE_H_
#define HOST_FILE_HANDLE_H_

#include <cstdint>

namespace host {

using FileHandle = intptr_t;
constexpr FileHandle kNoHandle = -1;

}  // namespace host

#endif  // HOST_FILE_HANDLE_H_
