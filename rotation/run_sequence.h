// The run sequence: the whole run of the program, from start-up to the exit.
#ifndef ROTATION_RUN_SEQUENCE_H_
#define ROTATION_RUN_SEQUENCE_H_

namespace rotation {

// Does not return: every run ends through one of the run's ends.
[[noreturn]] void RunSequence();

}  // namespace rotation

#endif  // ROTATION_RUN_SEQUENCE_H_
