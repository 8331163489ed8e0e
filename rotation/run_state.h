// The run's four files, its state and its steps, shared by the run sequence
// and the steps it calls.
#ifndef ROTATION_RUN_STATE_H_
#define ROTATION_RUN_STATE_H_

#include <cstdint>

#include "streams/text_stream.h"

namespace rotation {

constexpr uint8_t kAsterisk = '*';
constexpr uint8_t kCaret = '^';
constexpr char kSpacerLine[] = "  ";
constexpr char kFallbackQuote[] = "The SysOp always has the last laugh!";

struct RunFiles {
  streams::TextStream PointerFile;
  streams::TextStream ConfigFile;
  streams::TextStream QuoteFile;
  streams::TextStream DisplayFile;
};

struct RunState {
  // The quote file's counted line; wraps in 16 bits like the pointer file.
  int16_t LineNumber;
  uint8_t CurrentChar;
  uint8_t PrefixCode;
};

// The one instance of each, owned by the run sequence.
extern RunFiles Files;
extern RunState Run;

void WriteHeader();
void LocateQuote();
void CopyQuote();
void ShowFallbackQuote();
void AdvancePointer();

// The whole run, from start-up to the exit; does not return.
[[noreturn]] void RunSequence();

}  // namespace rotation

#endif  // ROTATION_RUN_STATE_H_
