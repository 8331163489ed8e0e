// The host's handle of an open file, wide enough for every host's kind.
#ifndef STREAMS_FILE_HANDLE_H_
#define STREAMS_FILE_HANDLE_H_

#include <cstdint>

namespace streams {

using FileHandle = intptr_t;
constexpr FileHandle kNoHandle = -1;

}  // namespace streams

#endif  // STREAMS_FILE_HANDLE_H_
