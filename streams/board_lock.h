// The lock that keeps the runs of one board apart, taken before the run
// touches a file and held to its end.
#ifndef STREAMS_BOARD_LOCK_H_
#define STREAMS_BOARD_LOCK_H_

#include "streams/text_stream.h"

namespace streams {

// Nodes of a board may start together: each run waits its turn, long enough
// for any run that is making progress, not for one stalled on a terminal.
constexpr int kLockPollMilliseconds = 20;
// The tests' own build of the program sets a shorter wait, so that a test
// of the bound need not sit through it.
#ifndef DICTUMBOX_LONGEST_LOCK_WAIT_MS
#define DICTUMBOX_LONGEST_LOCK_WAIT_MS 10000
#endif
constexpr int kLongestLockWaitMilliseconds = DICTUMBOX_LONGEST_LOCK_WAIT_MS;

// Tries once to take the board's lock on the pointer file the stream is
// bound to; true when it is taken or none can be had. On the last try a
// lock still held by another run is recorded as refused access (5).
bool TryLockBoard(const TextStream& pointer, bool last_try);
void WaitBriefly(int milliseconds);

}  // namespace streams

#endif  // STREAMS_BOARD_LOCK_H_
