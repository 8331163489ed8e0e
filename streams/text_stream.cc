// Text stream operations over the host's files, with their byte rules,
// buffering and the pending failure code.
#include "streams/text_stream.h"

#include <cstring>

#include "host/failure_codes.h"
#include "host/files.h"
#include "host/process.h"
#include "streams/number_format.h"

namespace streams {

using host::Access;
using host::FileHandle;
using host::kMalformedNumber;
using host::kNoFailure;
using host::kNoFreeHandle;
using host::kNoHandle;
using host::kNotBound;
using host::kNotOpen;
using host::kNotOpenForReading;
using host::kNotOpenForWriting;

namespace {

// What the streams remember from call to call.
struct StreamsState {
  uint16_t pending_error = kNoFailure;
  // Every stream open for writing, for the early ends to flush: a fixed
  // table, since nothing is allocated while running.
  TextStream* open_writers[kMostOpenWriters] = {};
};
StreamsState state;

}  // namespace

const uint16_t& PendingError = state.pending_error;

uint16_t TakePendingFailure() {
  uint16_t code = state.pending_error;
  state.pending_error = kNoFailure;
  return code;
}

void RecordFailure(uint16_t code) {
  if (state.pending_error == kNoFailure) state.pending_error = code;
}

namespace {

// False when the table is full: a writer the early ends could not reach
// would lose its bytes at a stop, so it is not opened at all.
bool RememberWriter(TextStream* stream) {
  for (TextStream*& slot : state.open_writers) {
    if (slot == nullptr) {
      slot = stream;
      return true;
    }
  }
  return false;
}

void ForgetWriter(TextStream* stream) {
  for (TextStream*& slot : state.open_writers) {
    if (slot == stream) slot = nullptr;
  }
}

void FlushBuffer(TextStream& stream) {
  int count = stream.position;
  stream.position = 0;
  if (count == 0 && stream.device == nullptr) return;
  // A device shows even an empty statement, since showing is also where
  // it acts on a pending break.
  if (stream.device != nullptr) {
    stream.device->show(stream.buffer, count);
    return;
  }
  int taken = 0;
  // A file must take every byte; a device may take a short write.
  uint16_t code =
      stream.kind == StreamKind::kFile
          ? host::WriteAll(stream.handle, stream.buffer, count, &taken)
          : host::WriteBlockToDevice(stream.handle, stream.buffer, count);
  if (code != kNoFailure) RecordFailure(code);
}

// The in-place commit, the same on every host: the new bytes over the old
// from where the file stands, the file cut at their end and put on disk,
// with the process's ends held off meanwhile, so that the file holds its
// old bytes or its new ones, never nothing and never a mix. A write cut
// short puts the old bytes back over whatever part of the new ones the
// file took, and a file that grew is cut back.
uint16_t CommitInPlace(FileHandle handle, const uint8_t* bytes, int count) {
  host::HoldEnds();
  int64_t at = 0, length = 0;
  uint16_t code = host::PlaceAndLength(handle, &at, &length);
  // A commit holds one stream buffer at most.
  uint8_t old_bytes[kBufferSize];
  int old_count = 0;
  if (code == kNoFailure &&
      host::ReadAt(handle, at, old_bytes, count, &old_count) != kNoFailure)
    old_count = 0;
  int taken = 0;
  if (code == kNoFailure) {
    code = host::WriteAll(handle, bytes, count, &taken);
    if (code != kNoFailure) {
      int back = taken < old_count ? taken : old_count;
      int ignored = 0;
      if (back > 0 && host::MoveTo(handle, at) == kNoFailure)
        host::WriteAll(handle, old_bytes, back, &ignored);
      if (at + taken > length) host::CutAt(handle, length);
    }
  }
  if (code == kNoFailure) code = host::CutAt(handle, at + count);
  if (code == kNoFailure) code = host::SyncToDisk(handle);
  host::ReleaseEnds();
  return code;
}

// The last bytes of a written stream, at its close: a file is put on disk
// with them, so that a run that ends well leaves nothing to a power cut.
void FlushAtClose(TextStream& stream) {
  if (!stream.in_place) {
    FlushBuffer(stream);
    if (stream.kind == StreamKind::kFile) {
      uint16_t code = host::SyncToDisk(stream.handle);
      if (code != kNoFailure) RecordFailure(code);
    }
    return;
  }
  uint16_t code = CommitInPlace(stream.handle, stream.buffer, stream.position);
  stream.position = 0;
  if (code != kNoFailure) RecordFailure(code);
}

// True when a byte is waiting at the position; at the physical end every
// look asks the host again.
bool Fill(TextStream& stream) {
  if (stream.position < stream.filled) return true;
  stream.position = 0;
  stream.filled = 0;
  int delivered = 0;
  uint16_t code =
      host::ReadBlock(stream.handle, stream.buffer, kBufferSize, &delivered);
  if (code != kNoFailure) {
    RecordFailure(code);
    return false;
  }
  stream.filled = delivered;
  return delivered > 0;
}

bool ReadyToRead(TextStream& stream) {
  if (state.pending_error != kNoFailure) return false;
  if (stream.state != StreamState::kReading) {
    RecordFailure(kNotOpenForReading);
    return false;
  }
  return true;
}

bool ReadyToWrite(TextStream& stream) {
  if (state.pending_error != kNoFailure) return false;
  if (stream.state != StreamState::kWriting) {
    RecordFailure(kNotOpenForWriting);
    return false;
  }
  return true;
}

void StoreByte(TextStream& stream, uint8_t byte) {
  stream.buffer[stream.position++] = byte;
  if (stream.position == kBufferSize) FlushBuffer(stream);
}

// Stores spaces and then the bytes, stopping at a failure so that nothing
// behind it within the statement takes effect. The bytes go in a buffer's
// room at a time, the buffer flushed each time a piece fills it.
void StorePadded(TextStream& stream, const uint8_t* bytes, int length,
                 int16_t width) {
  for (int pad = width - length; pad > 0 && state.pending_error == kNoFailure;
       --pad)
    StoreByte(stream, kSpace);
  while (length > 0 && state.pending_error == kNoFailure) {
    int room = kBufferSize - stream.position;
    int piece = length < room ? length : room;
    std::memcpy(stream.buffer + stream.position, bytes,
                static_cast<size_t>(piece));
    stream.position += piece;
    bytes += piece;
    length -= piece;
    if (stream.position == kBufferSize) FlushBuffer(stream);
  }
}

// What every open does before the host's own: a stream that is open is
// closed first, and one that is not bound cannot be opened.
bool PrepareToOpen(TextStream& stream) {
  if (stream.state == StreamState::kReading ||
      stream.state == StreamState::kWriting)
    Close(stream);
  if (stream.state == StreamState::kUnbound) {
    RecordFailure(kNotBound);
    return false;
  }
  stream.position = 0;
  stream.filled = 0;
  return true;
}

// A handle of its own on the file held, from its start, emptied where the
// stream is created. Where the name now leads to another file, a read past
// the caches takes the held file's own.
uint16_t OpenHeldFile(TextStream& stream, Access access) {
  if (access != Access::kRead && stream.held_write_code != kNoFailure)
    return stream.held_write_code;
  FileHandle copy = kNoHandle;
  uint16_t code = kNoFailure;
  if (access == Access::kRead && stream.held_past_caches)
    code = host::OpenPastCaches(stream.held, stream.name, &copy);
  if (code == kNoFailure && copy == kNoHandle)
    code = host::ShareOpenFile(stream.held, &copy);
  if (code == kNoFailure) code = host::MoveTo(copy, 0);
  if (code == kNoFailure && access == Access::kEmpty)
    code = host::CutAt(copy, 0);
  if (code == kNoFailure) {
    stream.handle = copy;
  } else if (copy != kNoHandle) {
    host::ReleaseHandle(copy);
  }
  return code;
}

uint16_t OpenFile(TextStream& stream, Access access, bool* is_device) {
  *is_device = false;
  if (stream.held != kNoHandle) return OpenHeldFile(stream, access);
  if (stream.held_write_code != kNoFailure) return stream.held_write_code;
  return host::OpenByName(stream.name, access, &stream.handle, is_device);
}

void OpenForWriting(TextStream& stream, Access access) {
  if (!PrepareToOpen(stream)) return;
  bool is_device = false;
  uint16_t code = OpenFile(stream, access, &is_device);
  if (code != kNoFailure) {
    RecordFailure(code);
    return;
  }
  if (!RememberWriter(&stream)) {
    host::ReleaseHandle(stream.handle);
    stream.handle = kNoHandle;
    RecordFailure(kNoFreeHandle);
    return;
  }
  stream.kind = is_device ? StreamKind::kDevice : StreamKind::kFile;
  stream.in_place = access == Access::kInPlace && !is_device;
  stream.state = StreamState::kWriting;
}

}  // namespace

void Bind(TextStream& stream, const char* name) {
  int length = 0;
  while (length < kLongestStreamName && name[length] != '\0') {
    stream.name[length] = name[length];
    ++length;
  }
  stream.name[length] = '\0';
  host::ExpectName(stream.name);
  stream.state = StreamState::kClosed;
  stream.kind = StreamKind::kFile;
  stream.device = nullptr;
  stream.in_place = false;
  stream.handle = kNoHandle;
  stream.held = kNoHandle;
  stream.held_write_code = kNoFailure;
  stream.held_past_caches = false;
  stream.position = 0;
  stream.filled = 0;
}

void BindToOpenFile(TextStream& stream, FileHandle held, uint16_t write_code,
                    bool past_caches) {
  stream.held = held;
  stream.held_write_code = write_code;
  stream.held_past_caches = past_caches;
}

void OpenForReading(TextStream& stream) {
  if (!PrepareToOpen(stream)) return;
  bool is_device = false;
  uint16_t code = OpenFile(stream, Access::kRead, &is_device);
  if (code != kNoFailure) {
    RecordFailure(code);
    return;
  }
  stream.state = StreamState::kReading;
}

void CreateForWriting(TextStream& stream) {
  OpenForWriting(stream, Access::kEmpty);
}

void ReplaceInPlace(TextStream& stream) {
  OpenForWriting(stream, Access::kInPlace);
}

void OpenDeviceForWriting(TextStream& stream, const Device& device) {
  if (!RememberWriter(&stream)) {
    RecordFailure(kNoFreeHandle);
    return;
  }
  stream.state = StreamState::kWriting;
  stream.kind = StreamKind::kDevice;
  stream.device = &device;
  stream.handle = kNoHandle;
  stream.position = 0;
}

void Close(TextStream& stream) {
  if (stream.state == StreamState::kWriting) {
    FlushAtClose(stream);
    if (stream.device != nullptr) stream.device->close();
    ForgetWriter(&stream);
  } else if (stream.state != StreamState::kReading) {
    RecordFailure(kNotOpen);
    return;
  }
  if (stream.handle != kNoHandle) {
    uint16_t code = host::ReleaseHandle(stream.handle);
    if (code != kNoFailure && stream.state == StreamState::kWriting)
      RecordFailure(code);
  }
  stream.handle = kNoHandle;
  stream.in_place = false;
  stream.position = 0;
  stream.filled = 0;
  stream.state = StreamState::kClosed;
}

uint8_t ReadChar(TextStream& stream) {
  if (!ReadyToRead(stream) || !Fill(stream)) return kEndOfFileMark;
  return stream.buffer[stream.position++];
}

bool AtEndOfFile(TextStream& stream) {
  if (!ReadyToRead(stream)) return false;
  return !Fill(stream) || stream.buffer[stream.position] == kEndOfFileMark;
}

bool AtEndOfLine(TextStream& stream) {
  if (!ReadyToRead(stream)) return false;
  if (!Fill(stream)) return true;
  uint8_t next = stream.buffer[stream.position];
  return next == kEndOfFileMark || next == kCarriageReturn;
}

bool AtPhysicalEnd(TextStream& stream) {
  if (!ReadyToRead(stream)) return false;
  return !Fill(stream);
}

void SkipLine(TextStream& stream) {
  if (!ReadyToRead(stream)) return;
  // A buffer at a time: the far end of a long quote file is reached at the
  // speed of reading it.
  for (;;) {
    int count = 0;
    ReadLineSpan(stream, kBufferSize, &count);
    if (!Fill(stream)) break;
    uint8_t next = stream.buffer[stream.position];
    if (next == kEndOfFileMark) break;
    if (next == kCarriageReturn) {
      ++stream.position;
      if (Fill(stream) && stream.buffer[stream.position] == kLineFeed)
        ++stream.position;
      break;
    }
  }
  EndStatement(stream);
}

const uint8_t* ReadLineSpan(TextStream& stream, int limit, int* count) {
  *count = 0;
  if (!ReadyToRead(stream) || !Fill(stream)) return stream.buffer;
  const uint8_t* from = stream.buffer + stream.position;
  int waiting = stream.filled - stream.position;
  size_t left = static_cast<size_t>(limit < waiting ? limit : waiting);
  auto* line_end =
      static_cast<const uint8_t*>(std::memchr(from, kCarriageReturn, left));
  if (line_end != nullptr) left = static_cast<size_t>(line_end - from);
  auto* mark =
      static_cast<const uint8_t*>(std::memchr(from, kEndOfFileMark, left));
  if (mark != nullptr) left = static_cast<size_t>(mark - from);
  *count = static_cast<int>(left);
  stream.position += *count;
  return from;
}

int64_t ReadingPlace(TextStream& stream) {
  if (!ReadyToRead(stream)) return 0;
  int64_t place = 0, length = 0;
  uint16_t code = host::PlaceAndLength(stream.handle, &place, &length);
  if (code != kNoFailure) RecordFailure(code);
  return place - (stream.filled - stream.position);
}

void MoveReadingTo(TextStream& stream, int64_t place) {
  if (!ReadyToRead(stream)) return;
  uint16_t code = host::MoveTo(stream.handle, place);
  if (code != kNoFailure) RecordFailure(code);
  stream.position = 0;
  stream.filled = 0;
}

int32_t ReadNumber(TextStream& stream) {
  if (!ReadyToRead(stream)) return 0;
  while (Fill(stream)) {
    uint8_t next = stream.buffer[stream.position];
    if (next > kSpace || next == kEndOfFileMark) break;
    ++stream.position;
  }
  uint8_t token[kLongestNumberToken];
  int stored = 0;
  while (Fill(stream)) {
    uint8_t next = stream.buffer[stream.position];
    if (next <= kSpace) break;
    ++stream.position;
    if (stored < kLongestNumberToken) token[stored++] = next;
  }
  if (stored == 0) return 0;
  int32_t value = 0;
  if (!ConvertNumberToken(token, stored, &value)) {
    RecordFailure(kMalformedNumber);
    return 0;
  }
  return value;
}

void WriteChar(TextStream& stream, uint8_t byte, int16_t width) {
  if (!ReadyToWrite(stream)) return;
  StorePadded(stream, &byte, 1, width);
}

void WriteText(TextStream& stream, const char* text, int16_t width) {
  if (!ReadyToWrite(stream)) return;
  int length = 0;
  while (text[length] != '\0') ++length;
  StorePadded(stream, reinterpret_cast<const uint8_t*>(text), length, width);
}

void WriteNumber(TextStream& stream, int32_t value, int16_t width) {
  if (!ReadyToWrite(stream)) return;
  uint8_t form[kLongestDecimalForm];
  int length = FormatDecimal(value, form);
  StorePadded(stream, form, length, width);
}

void WriteBytes(TextStream& stream, const uint8_t* bytes, int count) {
  if (!ReadyToWrite(stream)) return;
  StorePadded(stream, bytes, count, 0);
}

int RoomBeforeFlush(const TextStream& stream) {
  return stream.kind == StreamKind::kDevice ? 1 : kBufferSize - stream.position;
}

void WriteLineEnd(TextStream& stream) {
  if (ReadyToWrite(stream)) {
    StoreByte(stream, kCarriageReturn);
    if (state.pending_error == kNoFailure) StoreByte(stream, kLineFeed);
  }
  EndStatement(stream);
}

void EndStatement(TextStream& stream) {
  if (stream.state == StreamState::kWriting &&
      stream.kind == StreamKind::kDevice && state.pending_error == kNoFailure)
    FlushBuffer(stream);
}

void ResetStreams() { state = StreamsState{}; }

void CloseDeviceStreams() {
  for (TextStream* stream : state.open_writers) {
    if (stream != nullptr && stream->device != nullptr) Close(*stream);
  }
}

void FlushAllFileStreams() {
  for (TextStream* stream : state.open_writers) {
    if (stream != nullptr && stream->kind == StreamKind::kFile &&
        !stream->in_place)
      FlushBuffer(*stream);
  }
}

}  // namespace streams
