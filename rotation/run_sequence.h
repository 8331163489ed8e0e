// The run sequence: the whole run of the program, from start-up to the exit.
#ifndef ROTATION_RUN_SEQUENCE_H_
#define ROTATION_RUN_SEQUENCE_H_

namespace rotation {

// Does not return: every run ends through one of the run's ends.
[[noreturn]] void RunSequence();

// Sets the run's files, its state and the board's turn back as a process
// starts with them. A run never calls it; a test process that makes run
// after run inside itself does, between them.
void ResetRotation();

}  // namespace rotation

#endif  // ROTATION_RUN_SEQUENCE_H_
