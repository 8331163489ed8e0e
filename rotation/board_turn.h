// The board's turn: the lock that keeps the runs of one board apart, taken
// before the run touches a file and held to its end.
#ifndef ROTATION_BOARD_TURN_H_
#define ROTATION_BOARD_TURN_H_

#include "streams/text_stream.h"

namespace rotation {

// A wait hands back this often, so that the break key is answered at once;
// a lock let go meanwhile is taken the moment it is free.
constexpr int kLockSliceMilliseconds = 10;
// Where the wait is made of tries, the first pause between them; each
// pause doubles, up to a slice.
constexpr int kFirstPauseMilliseconds = 1;

// One step of the wait for the board: true once the run has its turn, or
// where no lock can be had at all (then said on standard error). A pointer
// or display file that another program holds open without the sharing the
// run needs holds the board up as another run does. The wait began at the
// first call and is measured by the clock, one bound for all of it; past
// longest_wait milliseconds, a board still held is recorded as refused
// access (5), as is any failure of the lock itself with its own code. Once
// the run has its turn, the pointer stream reads and writes the very file
// the run holds locked, whatever the name now leads to.
// A run that only reads (a check of the board, which writes no display
// file: nullptr) takes the shared hold at once, and is never given the
// pointer for writing.
bool TakeBoardTurn(streams::TextStream& pointer, const char* display_name,
                   int longest_wait, bool reading_only = false);

// Sets the turn back as a process starts with it: nothing decided, held or
// waited for. A run never calls it; a test process that makes run after
// run inside itself does, between them.
void ResetBoardTurn();

}  // namespace rotation

#endif  // ROTATION_BOARD_TURN_H_
