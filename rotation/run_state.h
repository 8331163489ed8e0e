// The run's four files, its state and its steps, shared by the run sequence
// and the steps it calls.
#ifndef ROTATION_RUN_STATE_H_
#define ROTATION_RUN_STATE_H_

#include <cstdint>

#include "streams/check_points.h"
#include "streams/text_stream.h"

namespace rotation {

using streams::kDisplayFileFile;
using streams::kPointerAdvanceFile;
using streams::kQuoteCopyFile;
using streams::kRunSequenceFile;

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
  // The quote file ran out before an asterisk ended the quote (a last quote
  // without its separator, or lines ending in LF alone): the copy stops
  // there rather than repeat the end-of-file mark for ever.
  bool QuoteFileRanOut;
};

// The one instance of each, owned by the run sequence.
extern RunFiles Files;
extern RunState Run;

// The spacer line of two spaces and its line end, as one statement on the
// display file; the caller checks it.
void WriteSpacerLine();

// The four streams bound to the board's names, none opened.
void BindFiles();
void WriteHeader();
// The header line and spacer line into the display file, and the prefix
// code, from a configuration file already open.
void CopyHeader();
void LocateQuote();
// The counted line a run starts at for a pointer: LocateQuote passes the
// lines before it.
int32_t StartLineFor(int16_t line_number);
// One counted line passed over, as the skip to the pointer's line does;
// the caller checks it.
void SkipCountedLine(streams::TextStream& quotes);
// The quote the located line starts, or the fallback where the quote file
// is at its end (then true), into the display file and onto the screen.
bool PostQuote();
void CopyQuote();
void ShowFallbackQuote();
// LineNumber becomes the line the next run starts at; nothing is written.
void NextStartLine();
void AdvancePointer();

}  // namespace rotation

#endif  // ROTATION_RUN_STATE_H_
