// Dictumbox: shows and posts the next quote of the board's rotation.
#include "rotation/run_sequence.h"

// Arguments are ignored: the run has no options.
int main() { rotation::RunSequence(); }
