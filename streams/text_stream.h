// Text streams: a bound file name, a 128-byte buffer and the byte rules by
// which the program reads and writes every file and the screen.
#ifndef STREAMS_TEXT_STREAM_H_
#define STREAMS_TEXT_STREAM_H_

#include <cstdint>

#include "host/file_handle.h"

namespace streams {

constexpr int kBufferSize = 128;
constexpr int kLongestStreamName = 79;
constexpr uint8_t kCarriageReturn = 13;
constexpr uint8_t kLineFeed = 10;
constexpr uint8_t kEndOfFileMark = 26;
constexpr uint8_t kSpace = 32;
// Streams open for writing at once: the run's files and any a test opens.
constexpr int kMostOpenWriters = 16;

enum class StreamState : uint8_t { kUnbound, kClosed, kReading, kWriting };
enum class StreamKind : uint8_t { kFile, kDevice };

// A device a higher room fills in and this one calls (the console's
// screen): the one way the streams reach above themselves.
struct Device {
  // Takes the bytes of each statement as it ends; it may end the run by a
  // break stop.
  void (*show)(const uint8_t* bytes, int count);
  // Puts the device back as the run found it, after its last bytes; the
  // run's ends call it before the process ends. Safe to call again.
  void (*close)();
};

struct TextStream {
  char name[kLongestStreamName + 1] = {};
  StreamState state = StreamState::kUnbound;
  StreamKind kind = StreamKind::kFile;
  host::FileHandle handle = host::kNoHandle;
  // A file already open that the stream opens in place of its name (the
  // board's pointer, which the run holds locked), or kNoHandle; with the
  // code an open for writing fails with where it is held for reading only,
  // or, with no file held, the code every open fails with; and whether a
  // read must pass the client's caches (a file server's file).
  host::FileHandle held = host::kNoHandle;
  uint16_t held_write_code = 0;
  bool held_past_caches = false;
  const Device* device = nullptr;
  // Opened by ReplaceInPlace: the file keeps its old bytes until the close.
  bool in_place = false;
  uint8_t buffer[kBufferSize] = {};
  // Reading: index of the next byte to deliver. Writing: bytes held.
  int position = 0;
  // Reading: how many bytes the last fill delivered.
  int filled = 0;
};

// The one failure code of the process; 0 while nothing has failed. Read
// only: the streams alone change it (RecordFailure), and ResetStreams sets
// it back.
extern const uint16_t& PendingError;
// Records a failure as pending, unless one already is: the first failure
// is the one reported, and the check after the statement ends the run
// before a second can matter.
void RecordFailure(uint16_t code);
// The failure pending, taken back: nothing is pending afterwards. Only a
// reader that says a failure in words and goes on (the board's check) takes
// one; the run ends at every failure.
uint16_t TakePendingFailure();

void Bind(TextStream& stream, const char* name);
// From now on each open of the stream takes a handle of its own on the file
// held, from its start, whatever the name now leads to; an open for writing
// fails with write_code where that is not 0, and an open for reading reads
// past the client's caches where past_caches is set. Bind lets go of it.
// With kNoHandle held, every open fails with write_code without a look at
// the name: the board's pointer, which the run found missing and so could
// not lock, is not read should it appear later.
void BindToOpenFile(TextStream& stream, host::FileHandle held,
                    uint16_t write_code, bool past_caches);
void OpenForReading(TextStream& stream);
void CreateForWriting(TextStream& stream);
// Opens for writing like CreateForWriting but leaves the file as it is: the
// close writes the bytes over it, cuts it to their length and puts it on
// disk in one step, so that a stop at any moment leaves the old content or
// the new one, never an empty file. For the pointer file.
void ReplaceInPlace(TextStream& stream);
// A stream with a device of its own is a device stream, open for writing at
// once; it counts among the open writers.
void OpenDeviceForWriting(TextStream& stream, const Device& device);
// Closing a file that was written puts it on disk; closing a stream with a
// device of its own closes the device.
void Close(TextStream& stream);

uint8_t ReadChar(TextStream& stream);
bool AtEndOfFile(TextStream& stream);
bool AtEndOfLine(TextStream& stream);
// True only where the file holds no further byte; a byte 26 is still a byte.
bool AtPhysicalEnd(TextStream& stream);
void SkipLine(TextStream& stream);
int32_t ReadNumber(TextStream& stream);
// Takes up to limit bytes at once, as many ReadChar calls would, but only
// bytes already in the buffer and none that ends the line (a CR or a byte
// 26): *count of them, at the result, which holds until the next read.
const uint8_t* ReadLineSpan(TextStream& stream, int limit, int* count);
// Where in its file the next byte a stream open for reading delivers
// stands, and a move there, as if the file had been opened and read up to
// it: a reader that surveys a file can come back to a place it passed.
int64_t ReadingPlace(TextStream& stream);
void MoveReadingTo(TextStream& stream, int64_t place);

void WriteChar(TextStream& stream, uint8_t byte, int16_t width = 0);
void WriteText(TextStream& stream, const char* text, int16_t width = 0);
void WriteNumber(TextStream& stream, int32_t value, int16_t width = 0);
void WriteBytes(TextStream& stream, const uint8_t* bytes, int count);
// How many bytes the stream takes before it flushes any of them: the room
// left in a file's buffer; one for a device, which flushes each statement.
int RoomBeforeFlush(const TextStream& stream);
// A line end also ends the statement.
void WriteLineEnd(TextStream& stream);
// Ends a statement, the unit that CheckIo follows: a device stream (the
// screen, a device as the display file) flushes what the statement wrote,
// so that the screen shows each statement as it ends; a file stream keeps
// its buffer until it fills or the file is closed.
void EndStatement(TextStream& stream);

// Sets the streams back as a process starts with them: nothing pending and
// no writer open. A run never calls it; a test process that makes run after
// run inside itself does, between them.
void ResetStreams();

// Closes every stream with a device of its own: the early and the normal
// ends do this first, so that the screen is whole and put back before the
// process ends.
void CloseDeviceStreams();

// Flushes what every open file stream still holds, whatever is pending:
// used by the early ends of a run, so that nothing written is lost. A file
// being replaced in place keeps its old content.
void FlushAllFileStreams();

}  // namespace streams

#endif  // STREAMS_TEXT_STREAM_H_
