// The board's check: what the next run will post and every trap in the
// board, found by the run's own steps with nothing written.
#ifndef CHECK_BOARD_CHECK_H_
#define CHECK_BOARD_CHECK_H_

namespace check {

// Does not return: the process ends with the check's status.
[[noreturn]] void CheckBoard();

}  // namespace check

#endif  // CHECK_BOARD_CHECK_H_
