// The ends of a run, the fatal stop's message and its check locations.
#include "streams/run_end.h"

#include <cstdio>
#include <cstring>

#include "host/failure_codes.h"
#include "host/lock.h"
#include "host/process.h"
#include "streams/text_stream.h"

namespace streams {

void EndNormally() {
  // The files are all closed: the board's next run need not wait while
  // this one's terminal takes its last bytes.
  host::LetGoOfBoardAtOnce();
  CloseDeviceStreams();
  host::HoldOwnWindowOpen(0);
  host::EndProcess(0);
}

void FatalStop(uint16_t code, CheckPoint point) {
  CloseDeviceStreams();
  FlushAllFileStreams();
  char message[sizeof "Runtime error 000 at 0000:0000.\r\n"];
  int length = std::snprintf(message, sizeof message,
                             "Runtime error %03u at %04X:%04X.\r\n",
                             code % 1000u, point.file.number, point.check);
  // Nowhere is left to report a failure of the report itself to.
  host::WriteToStandardOutput(message, static_cast<size_t>(length));
  host::HoldOwnWindowOpen(code);
  host::EndProcess(code);
}

void CheckIo(CheckPoint point) {
  if (PendingError != host::kNoFailure) FatalStop(PendingError, point);
}

void BreakStop() {
  CloseDeviceStreams();
  FlushAllFileStreams();
  host::EndProcess(kBreakStatus);
}

void BreakStopAtOnce() { host::EndProcess(kBreakStatus); }

}  // namespace streams
